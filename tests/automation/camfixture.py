"""A test CAM written from the library's GainInv: two dialog item lists chosen by the option "mode"
(one choice greyed), two netlists with different contacts, and realized texts of each kind."""
import re

SWITCHER_ITEMS = '''DIALOGITEMS:
DIALOGITEMLIST: "default"
RADIO: "mode" "Mode" "Single" "Split" GRAY: "Locked"
VALUE: "G" "Gain" 1 "0.01 to 100"
ENDDIALOGITEMLIST:
DIALOGITEMLIST: "split"
RADIO: "mode" "Mode" "Single" "Split" GRAY: "Locked"
RADIO: "route" "Route" "A" "B"
VALUE: "G" "Gain" 1 "0.01 to 100"
VALUE: "H" "Second gain" 1 "0.01 to 100"
VALUE: "K" "Third gain" 1 "0.01 to 100"
ENDDIALOGITEMLIST:
ENDDIALOGITEMS:

DIALOGEQUATIONS:
string r = "DIALOGITEMS: default\\nCIRCUIT: main\\n";
if (mode == 2) r = "DIALOGITEMS: split\\nCIRCUIT: split\\n";
r = r + "CAPACITOR: Cin 1\\nCAPACITOR: Cout 1\\n";
r = r + "VALUE: G " + StrMake(G * 2.0) + "\\n";
r = r + "VALUE: H 12abc\\nVALUE: K abc\\n";
r = r + "PLIMITS: G 0.5 50\\n";
return r + "SYMBOL: GainBody Gain\\n";
ENDDIALOGEQUATIONS:
'''

SWITCHER_CIRCUIT = '''CIRCUIT:
NETLIST: "main"
CLOCKA:
INPUT: In 1 1 left 0 20
OUTPUT: Out 1 1 right 60 20
SUBNET:
opamp OA Out N1 clockA
cap Cin N1 In
cap Cout N1 Out
ENDSUBNET:
ENDNETLIST:
NETLIST: "split"
CLOCKA:
INPUT: In 1 1 left 0 10
INPUT: Aux 1 1 left 0 30
OUTPUT: Out 1 1 right 60 20
SUBNET:
opamp OA Out N1 clockA
cap Cin N1 In
cap Cout N1 Out
ENDSUBNET:
ENDNETLIST:
ENDCIRCUIT:
'''


def switcher_from(gaininv_text):
    text = re.sub(r"(?m)^(APPROVAL_LVL|IPCHECKSUM):.*\n", "", gaininv_text)
    text = text.replace("MODULE_ID: GainInv", "MODULE_ID: Switcher")
    text = re.sub(r"(?s)CIRCUIT:\nNETLIST:.*?ENDCIRCUIT:\n", lambda m: SWITCHER_CIRCUIT, text, count=1)
    text = re.sub(r"(?s)DIALOGITEMS:\n.*?ENDDIALOGEQUATIONS:\n", lambda m: SWITCHER_ITEMS, text, count=1)
    return text
