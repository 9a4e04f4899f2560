# The comparator CAMs of the standard library, written through the helpers of gen_library_cams.py.
#
# Comparator-driven switches: a cell holding a "swapFromComparator" line has its plate switches in the
# swap modes ("1Swap2", "openSwap1", "2SwapOpen" ...), whose swap is driven by the CAB's comparator: the
# first part of the mode holds while the comparator output is low, the part after "Swap" while it is high.
#
# Comparator line words: "comp NAME out in1 clockA w5 hyst ..." (single input) or
# "comp NAME out in1 in2 clockA w6 hyst ..." (dual input). The decision phase is "phase1" or "phase2" in
# the word after the clock; the later words are "invertOut", "synchronous" and "synch2".
from gen_library_cams import (module, netlist, sim_text, limit, triangle_symbol, box_symbol, CAP_OF, CHOOSE_RATIO,
                              CLOCK, NAMES, VIN, ZERO, damping, inverting_input)
import gen_library_ccode

HYST_WORDS = ['hyst0', 'hyst1', 'hyst2', 'hyst3']

# The reference forms of the comparator input: name, the value of the RADIO "inputs".
COMP_INPUTS = [('gnd', 1), ('dual', 2), ('refp', 3), ('refn', 3)]
# The output forms: asynchronous, latched on the decision edge, latched one edge later.
COMP_SYNCH = ['async', 'sync', 'sync2']

# Local names of the scripts, tried for the normalised length.
STATE = ['st', 'state', 'newState', 'stateNow', 'nextState', 'compState', 'outputState', 'comparatorState',
         'stateOfComparator', 'stateOfTheComparator']
REF = ['vr', 'ref', 'refV', 'level', 'refLevel', 'reference', 'threshold', 'referenceLevel', 'referenceVoltage',
       'thresholdVoltage', 'referenceOfComparator']


def comp_hyst_cell(inp, hyst, pol, isp, sy):
    # The decision is taken on phase 1 when isp is 2, on phase 2 otherwise.
    dec = 'phase1' if isp == 2 else 'phase2'
    words = []
    if pol == 2:
        words.append('invertOut')
    if sy != 'async':
        words.append('synchronous')
    if sy == 'sync2':
        words.append('synch2')
    tail = ' '.join([HYST_WORDS[hyst - 1]] + words)
    if inp == 'gnd':
        return ['comp CP Out In clockA %s %s' % (dec, tail)]
    if inp == 'dual':
        return ['comp CP Out In In2 clockA %s %s' % (dec, tail)]
    # Internal reference: C1 takes the input, C2 the reference, both top plates on the comparator
    # input in the decision phase and on SigGnd in the other.
    ref = 'PosRef' if inp == 'refp' else 'NegRef'
    return ['comp CP Out CIn clockA %s %s' % (dec, tail),
            'cap C1 CT1 NB1',
            'dynswitch3 T1 CT1 CIn SigGnd clockA %s' % dec,
            'dynswitch3 B1 NB1 In SigGnd clockA %s' % dec,
            'cap C2 CT2 NB2',
            'dynswitch3 T2 CT2 CIn SigGnd clockA %s' % dec,
            'dynswitch3 B2 NB2 SigGnd %s clockA %s' % (ref, dec),
            'capCompPreCharge']


def comp_hyst_name(inp, hyst, pol, isp, sy):
    return '%s_h%d_%s_p%d_%s' % (inp, hyst - 1, 'inv' if pol == 2 else 'ni', isp, sy)


def comp_hyst(family):
    nets = []
    for inp, _ in COMP_INPUTS:
        for hyst in (1, 2, 3, 4):
            for pol in (1, 2):
                for isp in (1, 2):
                    for sy in COMP_SYNCH:
                        fl = '0 1' if isp == 1 else '1 0'
                        contacts = ['INPUT: In %s left 0 12' % fl]
                        if inp == 'dual':
                            contacts.append('INPUT: In2 %s left 0 28' % fl)
                        contacts.append('OUTPUT: Out 1 1 right 60 20')
                        nets += netlist(comp_hyst_name(inp, hyst, pol, isp, sy), contacts,
                                        [comp_hyst_cell(inp, hyst, pol, isp, sy)])
    items = ['RADIO: "synch" "Output" "Asynchronous" "Synchronous on edge 1" "Synchronous on edge 2"',
             'RADIO: "hyst" "Hysteresis" "0" "10 mV" "20 mV" "40 mV"',
             'RADIO: "pol" "Polarity" "Non-inverting" "Inverting"',
             'RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"',
             'RADIO: "inputs" "Reference" "Ground" "Second input" "Internal reference"',
             'RADIO: "edge" "Edge" "Rising" "Falling"',
             'VALUE: "vref" "Internal reference (V)" 0 "-3 to 3"']
    dialog = ['// The netlist from the options; the internal reference is 3 V times C2/C1.'] + CAP_OF + [
        'string n = "gnd";',
        'if (inputs == 2) n = "dual";',
        'if (inputs == 3) {',
        '  if (vref < 0.0) n = "refn";',
        '  else n = "refp";',
        '}',
        'if (hyst == 1) n = n + "_h0";',
        'if (hyst == 2) n = n + "_h1";',
        'if (hyst == 3) n = n + "_h2";',
        'if (hyst == 4) n = n + "_h3";',
        'if (pol == 2) n = n + "_inv";',
        'else n = n + "_ni";',
        'if (isp == 2) n = n + "_p2";',
        'else n = n + "_p1";',
        '// The output latched on the decision edge, or one edge later.',
        'if (synch == 1) n = n + "_async";',
        'else if ((synch == 2 && edge == 1) || (synch == 3 && edge == 2)) {',
        '  if (isp == 1) n = n + "_sync";',
        '  else n = n + "_sync2";',
        '} else {',
        '  if (isp == 2) n = n + "_sync";',
        '  else n = n + "_sync2";',
        '}',
        'int C1 = 255;',
        'int C2 = CapOf(255.0 * fabs(vref) / 3.0);',
        'double vr = 3.0 * C2 / C1;',
        'if (vref < 0.0) vr = -vr;',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: C1 " + StrMake(C1) + "\\nCAPACITOR: C2 " + StrMake(C2) + "\\n";',
        'r = r + "VALUE: vref " + StrMake(vr) + "\\n";',
        'if (inputs == 3) r = r + "CODEGROUP: Reference\\n";',
        'else r = r + "CODEGROUP: None\\n";',
        'return r;']
    sim = sim_text(['int d = 0;',
                    'if (isp == 2) d = 1;',
                    'double h = 0.04;',
                    'if (hyst == 1) h = 0.0;',
                    'else if (hyst == 2) h = 0.01;',
                    'else if (hyst == 3) h = 0.02;',
                    'double @a = OutState_CLOCKA_1;',
                    'if (CLOCKAPHASE1 == d) {',
                    'double @b = 0.0;',
                    'if (inputs == 2) @b = In2_CLOCKA_1;',
                    'else if (inputs != 1) {',
                    'if (vref < 0.0) @b = (C2 / C1) * -3.0;',
                    'else @b = (C2 / C1) * 3.0;',
                    '}',
                    'if (In_CLOCKA_1 - @b > h) {',
                    'if (pol == 1) @a = 5.0;',
                    'else @a = -5.0;',
                    '} else if (@b - In_CLOCKA_1 > h) {',
                    'if (pol == 1) @a = -5.0;',
                    'else @a = 5.0;',
                    '}',
                    '}',
                    'double @c = 0.0;',
                    'if (synch == 1) @c = @a;',
                    'else if ((synch == 2 && edge == 1) || (synch == 3 && edge == 2)) {',
                    'if (isp == 1) @c = OutState_CLOCKA_1;',
                    'else @c = OutState_CLOCKA_2;',
                    '} else {',
                    'if (isp == 2) @c = OutState_CLOCKA_1;',
                    'else @c = OutState_CLOCKA_2;',
                    '}',
                    'return "Out " + StrMake(@c, 10) + " OutState " + StrMake(@a, 10);'], 819, 2133, 'CompHyst',
                   [STATE, REF, NAMES], 'Clocked comparator with hysteresis and a choice of reference.')
    return module(family, 'CompHyst', 'Comparator with Hysteresis',
                  'a clocked comparator with hysteresis against ground, a second input or an internal reference',
                  triangle_symbol('Comparator', '>'), nets, items, dialog, sim, simvars=['DOUBLENAME: OutState'],
                  notes=['Out is +5 V while In is above the reference and -5 V below it (inverted for',
                         'the inverting polarity); it changes only when the difference passes the',
                         'hysteresis. The internal reference is 3 V times C2/C1 with the sign of vref.'],
                  ccode=gen_library_ccode.comp_hyst())


# ---- RectifierGain ----

RECT_FORMS = [('full', 1), ('hpos', 2), ('hneg', 3)]


def rect_input_mode(rect, pol, pz, pv):
    # The input plate's mode: on the zero phase it samples for the delayed non-inverting value, on the
    # valid phase it transfers the inverted one; the comparator (high for a positive input) swaps.
    passed, inverted = str(pz), str(pv)
    if rect == 1:
        return '%sSwap%s' % (inverted, passed) if pol == 1 else '%sSwap%s' % (passed, inverted)
    if rect == 2:
        return 'openSwap%s' % (passed if pol == 1 else inverted)
    return '%sSwapOpen' % (passed if pol == 1 else inverted)


def rectifier_gain_cell(rect, pol, outp):
    pz = 1 if outp == 2 else 2
    pv = 3 - pz
    return ['opamp OA Out N1',
            'comp CR Sgn In clockA phase%d hyst0' % pz,
            'cap Cin NT NB',
            'dynswitch3 SB NB In SigGnd clockA %s' % rect_input_mode(rect, pol, pz, pv),
            'dynswitch3 ST NT N1 SigGnd clockA phase%d' % pv,
            'swapFromComparator',
            'cap Cout N1 Out',
            'dynswitch2 RZ N1 Out clockA phase%d' % pz]


def rectifier_gain(family):
    nets = []
    for pol, pname in ((1, 'pos'), (2, 'neg')):
        for rname, rect in RECT_FORMS:
            for outp in (1, 2):
                fl_out = '1 0' if outp == 1 else '0 1'
                nets += netlist('%s_%s_p%d' % (pname, rname, outp),
                                ['INPUT: In 1 1 left 0 20', 'OUTPUT: Out %s right 60 20' % fl_out],
                                [rectifier_gain_cell(rect, pol, outp)])
    items = ['RADIO: "outp" "Output phase" "Phase 1" "Phase 2"',
             'RADIO: "pol" "Polarity" "Positive" "Negative"',
             'RADIO: "rect" "Rectifier" "Full wave" "Half wave positive" "Half wave negative"',
             'VALUE: "G" "Gain" 1 "0.01 to 100"']
    dialog = ['// The netlist from the options; the capacitor ratio nearest the gain.'] + CHOOSE_RATIO + [
        'string n = "pos";',
        'if (pol == 2) n = "neg";',
        'if (rect == 1) n = n + "_full";',
        'if (rect == 2) n = n + "_hpos";',
        'if (rect == 3) n = n + "_hneg";',
        'if (outp == 2) n = n + "_p2";',
        'else n = n + "_p1";',
        'ChooseCapRatio(G);',
        'double g = (1.0 * ratioTop) / ratioBottom;',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(ratioTop) + "\\nCAPACITOR: Cout " + StrMake(ratioBottom) + "\\n";',
        'r = r + "VALUE: G " + StrMake(g) + "\\nCODEGROUP: Gain\\n";',
        'return r;']
    sim = sim_text(['double @a = 0.0;',
                    'int @b = 0;',
                    'if (outp == 2) @b = 1;',
                    'if (CLOCKAPHASE1 != @b) {',
                    'double k = Cin / Cout;',
                    'double @c = k * In_CLOCKA_1;',
                    'double @d = -(k * In_CLOCKA_0);',
                    'if (rect == 1) {',
                    'if ((pol == 1 && In_CLOCKA_2 > 0.0) || (pol == 2 && In_CLOCKA_2 < 0.0)) @a = @c;',
                    'else @a = @d;',
                    '} else if (rect == 2) {',
                    'if (In_CLOCKA_2 < 0.0) @a = 0.0;',
                    'else if (pol == 1) @a = @c;',
                    'else @a = @d;',
                    '} else {',
                    'if (In_CLOCKA_2 > 0.0) @a = 0.0;',
                    'else if (pol == 1) @a = @c;',
                    'else @a = @d;',
                    '}'] + limit('@a') +
                   ['}',
                    'return "Out " + StrMake(@a, 10);'], 553, 711, 'RectifierGain',
                   [NAMES, ['z', 'zp', 'zero', 'zeroPh', 'zeroPhase', 'phaseOfZero', 'zeroOutputPhase'],
                    ['vp', 'pass', 'passed', 'passedValue', 'valuePassed', 'passedInput'],
                    ['vi', 'inv', 'inverted', 'invertedValue', 'valueInverted', 'invertedInput']],
                   'Rectifying gain stage: the comparator on the input chooses the sign.')
    return module(family, 'RectifierGain', 'Rectifying Gain',
                  'a full-wave or half-wave rectifier with gain, valid on one clock phase',
                  triangle_symbol('Rectifier', '|G|'), nets, items, dialog, sim,
                  notes=['Full wave: Out = G |In| (positive) or -G |In| (negative). Half wave: the',
                         'positive or the negative half-waves pass with gain G, the others give 0.',
                         'A comparator on In decides the sign; the output is zero on the other phase.'],
                  ccode=gen_library_ccode.gain())


# ---- GainSignCtrl ----

# The comparator's reference forms of the sign-controlled CAMs: ground, the Reference input, the
# internal reference of either sign.
CTRL_FORMS = [('gnd', 1), ('refin', 2), ('refp', 3), ('refn', 3)]


def control_lines(ctrl, inv, pc):
    # The comparator on Control, deciding on the comparison phase pc; high while Control is above the
    # reference (inverted for inv 2).
    tail = 'phase%d hyst0' % pc + (' invertOut' if inv == 2 else '')
    if ctrl == 'gnd':
        return ['comp CS Sgn Control clockA ' + tail]
    if ctrl == 'refin':
        return ['comp CS Sgn Control Reference clockA ' + tail]
    ref = 'PosRef' if ctrl == 'refp' else 'NegRef'
    ph = 'phase%d' % pc
    return ['comp CS Sgn CIn clockA ' + tail,
            'cap C1 CT1 NB1', 'dynswitch3 T1 CT1 CIn SigGnd clockA %s' % ph,
            'dynswitch3 B1 NB1 Control SigGnd clockA %s' % ph,
            'cap C2 CT2 NB2', 'dynswitch3 T2 CT2 CIn SigGnd clockA %s' % ph,
            'dynswitch3 B2 NB2 SigGnd %s clockA %s' % (ref, ph),
            'capCompPreCharge']


def output_lines(kind, pc, pa):
    # The gain's feedback: Cout reset on the comparison phase, or the lossy integrator Cint with the
    # switched damping Cout.
    if kind == 1:
        return ['cap Cout N1 Out', 'dynswitch2 RZ N1 Out clockA phase%d' % pc]
    return ['cap Cint N1 Out'] + damping('Cout', 'NTD', 'NBD', 'N1', 'phase%d' % pa, ('SD', 'UD'))


def gain_sign_ctrl_cell(kind, outp, inv, ctrl):
    pc = 1 if outp == 2 else 2
    pa = 3 - pc
    # Comparator low: the delayed non-inverting value; high: the inverted one.
    return (['opamp OA Out N1'] + control_lines(ctrl, inv, pc) +
            ['cap Cin NT NB', 'dynswitch3 SB NB In SigGnd clockA %dSwap%d' % (pc, pa),
             'dynswitch3 ST NT N1 SigGnd clockA phase%d' % pa, 'swapFromComparator'] + output_lines(kind, pc, pa))


def sign_ctrl_contacts(ctrl, inputs, kind, outp):
    out = ['INPUT: %s 1 1 left 0 %d' % (name, 8 + 8 * i) for i, name in enumerate(inputs + ['Control'])]
    if ctrl == 'refin':
        out.append('INPUT: Reference 1 1 left 0 %d' % (8 + 8 * (len(inputs) + 1)))
    # The gain is reset on the comparison phase: valid on the output phase only. The lossy integrator
    # holds its output there.
    flags = '1 1' if kind == 2 else ('1 0' if outp == 1 else '0 1')
    return out + ['OUTPUT: Out %s right 60 20' % flags]


SIGN_CTRL_ITEMS = ['RADIO: "type" "Type" "Gain" "Lossy integrator"',
                   'RADIO: "outp" "Output phase" "Phase 1" "Phase 2"',
                   'RADIO: "inv" "Comparator" "Normal" "Inverted"',
                   'RADIO: "ctrl" "Reference" "Ground" "Reference input" "Internal reference"']

SIGN_CTRL_NAME = [
    'string n = "gain";',
    'if (type == 2) n = "lossy";',
    'if (outp == 2) n = n + "_p2";',
    'else n = n + "_p1";',
    'if (inv == 2) n = n + "_inv";',
    'else n = n + "_ni";',
    'if (ctrl == 1) n = n + "_gnd";',
    'if (ctrl == 2) n = n + "_refin";',
    'if (ctrl == 3) {',
    '  if (vref < 0.0) n = n + "_refn";',
    '  else n = n + "_refp";',
    '}',
]

# The internal reference 3 V times C2/C1, and the damped integrator's pole from Cout/Cint.
SIGN_CTRL_VALUES = [
    'int C1 = 255;',
    'int C2 = CapOf(255.0 * fabs(vref) / 3.0);',
    'double vr = 3.0 * C2 / C1;',
    'if (vref < 0.0) vr = -vr;',
    'double twoPi = 6.283185307179586;',
    'double fmin = fc * log(1.0 + 1.0 / 255.0) / (twoPi * 1000.0);',
    'double fmax = fc / 4000.0;',
    'double f = Fo;',
    'if (f < fmin) f = fmin;',
    'if (f > fmax) f = fmax;',
    'double a = exp(twoPi * f * 1000.0 / fc) - 1.0;',
]


def gain_sign_ctrl(family):
    nets = []
    for kind, kname in ((1, 'gain'), (2, 'lossy')):
        for outp in (1, 2):
            for inv, iname in ((1, 'ni'), (2, 'inv')):
                for ctrl, _ in CTRL_FORMS:
                    nets += netlist('%s_p%d_%s_%s' % (kname, outp, iname, ctrl),
                                    sign_ctrl_contacts(ctrl, ['In'], kind, outp),
                                    [gain_sign_ctrl_cell(kind, outp, inv, ctrl)])
    items = SIGN_CTRL_ITEMS + ['VALUE: "G" "Gain" 1 "0.01 to 100"',
                               'VALUE: "vref" "Internal reference (V)" 0 "-3 to 3"',
                               'VALUE: "Fo" "Corner frequency (kHz)" 1 "0.001 to 20000"']
    dialog = ['// The netlist from the options. Gain: the ratio Cin/Cout nearest G. Lossy integrator: the pole',
              '// from Cout/Cint, the DC gain Cin/Cout.'] + CLOCK + CAP_OF + CHOOSE_RATIO + SIGN_CTRL_NAME + \
        SIGN_CTRL_VALUES + [
        'int Cint = 255;',
        'int Cin = 1;',
        'int Cout = 1;',
        'if (type == 1) {',
        '  ChooseCapRatio(G);',
        '  Cin = ratioTop;',
        '  Cout = ratioBottom;',
        '} else {',
        '  double c = G * a;',
        '  double m = 1.0;',
        '  if (a > m) m = a;',
        '  if (c > m) m = c;',
        '  Cint = CapOf(255.0 / m);',
        '  Cout = CapOf(a * Cint);',
        '  Cin = CapOf(c * Cint);',
        '}',
        'double fr = fc * log(1.0 + (1.0 * Cout) / Cint) / (twoPi * 1000.0);',
        'double gr = (1.0 * Cin) / Cout;',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(Cin) + "\\nCAPACITOR: Cout " + StrMake(Cout) + "\\n";',
        'r = r + "CAPACITOR: Cint " + StrMake(Cint) + "\\n";',
        'r = r + "CAPACITOR: C1 " + StrMake(C1) + "\\nCAPACITOR: C2 " + StrMake(C2) + "\\n";',
        'r = r + "VALUE: G " + StrMake(gr) + "\\nVALUE: vref " + StrMake(vr) + "\\n";',
        'r = r + "VALUE: Fo " + StrMake(fr) + "\\n";',
        'if (haveClock == 1 && type == 2) r = r + "PLIMITS: Fo " + StrMake(fmin) + " " + StrMake(fmax) + "\\n";',
        'return r;']
    sim = sim_text(['int cp = 0;',
                    'if (outp == 2) cp = 1;',
                    'double @a = 0.0;',
                    'double @b = Invert_CLOCKA_1;',
                    'if (CLOCKAPHASE1 == cp) {',
                    'if (type != 1) @a = Out_CLOCKA_1;',
                    'double @c = 0.0;',
                    'if (ctrl == 2) @c = Reference_CLOCKA_1;',
                    'else if (ctrl != 1) {',
                    'if (vref < 0.0) @c = (C2 / C1) * -3.0;',
                    'else @c = (C2 / C1) * 3.0;',
                    '}',
                    'if (Control_CLOCKA_1 > @c) {',
                    'if (inv == 1) @b = 5.0;',
                    'else @b = -5.0;',
                    '} else {',
                    'if (inv == 1) @b = -5.0;',
                    'else @b = 5.0;',
                    '}',
                    '} else {',
                    'double @d = In_CLOCKA_1;',
                    'if (@b > 0.0) @d = -In_CLOCKA_0;',
                    'if (type == 1) @a = (@d / Cout) * Cin;',
                    'else @a = (@d * Cin + Cint * Out_CLOCKA_1) / (Cint + Cout);'] + limit('@a') +
                   ['}',
                    'return "Out " + StrMake(@a, 10) + " Invert " + StrMake(@b, 10);'], 671, 1164, 'GainSignCtrl',
                   [NAMES, ['vi', 'inv', 'sgn', 'sign', 'invert', 'decision', 'signOfGain', 'invertNow',
                            'comparatorDecision', 'decisionOfComparator'], REF, VIN],
                   'Gain or lossy integrator whose sign a comparator on Control chooses.')
    return module(family, 'GainSignCtrl', 'Sign-Controlled Gain',
                  'a gain or lossy integrator whose sign follows a comparator on a control input',
                  triangle_symbol('Gain', '+-G'), nets, items, dialog, sim, simvars=['DOUBLENAME: Invert'],
                  notes=['Out = G In while Control is below the reference and -G In while it is above',
                         '(the other way round for the inverted comparator). The reference is ground,',
                         'the Reference input or 3 V times C2/C1 with the sign of vref.'])


# ---- Selector2 ----

def selector_cell(kind, outp, inv, ctrl, s1, s2):
    pc = 1 if outp == 2 else 2
    pa = 3 - pc
    # Input1 while the comparator is high, Input2 while it is low; a positive gain takes the delayed
    # non-inverting value, a negative one the inverted value. The input capacitors' nodes are named apart
    # from the internal reference's (CT1/NB1, CT2/NB2).
    m1 = 'openSwap%d' % (pc if s1 > 0 else pa)
    m2 = '%dSwapOpen' % (pc if s2 > 0 else pa)
    return (['opamp OA Out N1'] + control_lines(ctrl, inv, pc) +
            ['cap Cin1 NTA NBA', 'dynswitch3 SB1 NBA Input1 SigGnd clockA %s' % m1,
             'dynswitch3 ST1 NTA N1 SigGnd clockA phase%d' % pa,
             'cap Cin2 NTB NBB', 'dynswitch3 SB2 NBB Input2 SigGnd clockA %s' % m2,
             'dynswitch3 ST2 NTB N1 SigGnd clockA phase%d' % pa,
             'swapFromComparator'] + output_lines(kind, pc, pa))


def selector2(family):
    nets = []
    for kind, kname in ((1, 'gain'), (2, 'lossy')):
        for outp in (1, 2):
            for inv, iname in ((1, 'ni'), (2, 'inv')):
                for ctrl, _ in CTRL_FORMS:
                    for s1 in (1, -1):
                        for s2 in (1, -1):
                            name = '%s_p%d_%s_%s_%s_%s' % (kname, outp, iname, ctrl, 'g1p' if s1 > 0 else 'g1n',
                                                           'g2p' if s2 > 0 else 'g2n')
                            nets += netlist(name, sign_ctrl_contacts(ctrl, ['Input1', 'Input2'], kind, outp),
                                            [selector_cell(kind, outp, inv, ctrl, s1, s2)])
    items = SIGN_CTRL_ITEMS + ['VALUE: "G1" "Gain of Input1" 1 "-100 to 100"',
                               'VALUE: "G2" "Gain of Input2" 1 "-100 to 100"',
                               'VALUE: "vref" "Internal reference (V)" 0 "-3 to 3"',
                               'VALUE: "Fo" "Corner frequency (kHz)" 1 "0.001 to 20000"']
    dialog = ['// The netlist from the options and the signs of the gains. Gain: one Cout for both inputs.',
              '// Lossy integrator: the pole from Cout/Cint, the DC gains Cin1/Cout and Cin2/Cout.'] + CLOCK + CAP_OF + \
        SIGN_CTRL_NAME + [
        'if (G1 < 0.0) n = n + "_g1n";',
        'else n = n + "_g1p";',
        'if (G2 < 0.0) n = n + "_g2n";',
        'else n = n + "_g2p";'] + SIGN_CTRL_VALUES + [
        'double g1 = fabs(G1);',
        'double g2 = fabs(G2);',
        'double gm = g1;',
        'if (g2 > gm) gm = g2;',
        'if (gm < 0.01) gm = 0.01;',
        'int Cint = 255;',
        'int Cout = 255;',
        'if (type == 1) {',
        '  if (gm > 1.0) Cout = CapOf(255.0 / gm);',
        '} else {',
        '  double m = 1.0;',
        '  if (a > m) m = a;',
        '  if (gm * a > m) m = gm * a;',
        '  Cint = CapOf(255.0 / m);',
        '  Cout = CapOf(a * Cint);',
        '}',
        'int Cin1 = CapOf(g1 * Cout);',
        'int Cin2 = CapOf(g2 * Cout);',
        'double r1 = (1.0 * Cin1) / Cout;',
        'if (G1 < 0.0) r1 = -r1;',
        'double r2 = (1.0 * Cin2) / Cout;',
        'if (G2 < 0.0) r2 = -r2;',
        'double fr = fc * log(1.0 + (1.0 * Cout) / Cint) / (twoPi * 1000.0);',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: Cin1 " + StrMake(Cin1) + "\\nCAPACITOR: Cin2 " + StrMake(Cin2) + "\\n";',
        'r = r + "CAPACITOR: Cout " + StrMake(Cout) + "\\nCAPACITOR: Cint " + StrMake(Cint) + "\\n";',
        'r = r + "CAPACITOR: C1 " + StrMake(C1) + "\\nCAPACITOR: C2 " + StrMake(C2) + "\\n";',
        'r = r + "VALUE: G1 " + StrMake(r1) + "\\nVALUE: G2 " + StrMake(r2) + "\\n";',
        'r = r + "VALUE: vref " + StrMake(vr) + "\\nVALUE: Fo " + StrMake(fr) + "\\n";',
        'if (haveClock == 1 && type == 2) r = r + "PLIMITS: Fo " + StrMake(fmin) + " " + StrMake(fmax) + "\\n";',
        'return r;']
    sim = sim_text(['int cp = 0;',
                    'if (outp == 2) cp = 1;',
                    'double @a = 0.0;',
                    'double @b = Select_CLOCKA_1;',
                    'if (CLOCKAPHASE1 == cp) {',
                    'if (type != 1) @a = Out_CLOCKA_1;',
                    'double @c = 0.0;',
                    'if (ctrl == 2) @c = Reference_CLOCKA_1;',
                    'else if (ctrl != 1) {',
                    'if (vref < 0.0) @c = (C2 / C1) * -3.0;',
                    'else @c = (C2 / C1) * 3.0;',
                    '}',
                    'if (Control_CLOCKA_1 > @c) {',
                    'if (inv == 1) @b = 5.0;',
                    'else @b = -5.0;',
                    '} else {',
                    'if (inv == 1) @b = -5.0;',
                    'else @b = 5.0;',
                    '}',
                    '} else {',
                    'double v1 = 0.0;',
                    'double v2 = 0.0;',
                    'if (@b > 0.0) {',
                    'if (G1 > 0.0) v1 = Input1_CLOCKA_1;',
                    'else v1 = -Input1_CLOCKA_0;',
                    '} else {',
                    'if (G2 > 0.0) v2 = Input2_CLOCKA_1;',
                    'else v2 = -Input2_CLOCKA_0;',
                    '}',
                    'double @d = v2 * Cin2 + v1 * Cin1;',
                    'if (type == 1) @a = @d / Cout;',
                    'else @a = (@d + Cint * Out_CLOCKA_1) / (Cint + Cout);'] + limit('@a') +
                   ['}',
                    'return "Out " + StrMake(@a, 10) + " Select " + StrMake(@b, 10);'], 774, 1272, 'Selector2',
                   [NAMES, ['vs', 'sel', 'pick', 'select', 'chosen', 'decision', 'selection', 'selectNow',
                            'inputSelection', 'selectedInputNow', 'decisionOfComparator'], REF,
                    ['s', 'q', 'sum', 'charge', 'charges', 'inputSum', 'sumOfInputs', 'chargeOfInputs']],
                   'Two-input selector: a comparator on Control chooses the input.')
    return module(family, 'Selector2', 'Two-Input Selector',
                  'a gain or lossy integrator of one of two inputs, chosen by a comparator on a control input',
                  box_symbol('Selector', 'SEL'), nets, items, dialog, sim, simvars=['DOUBLENAME: Select'],
                  notes=['Out = G1 Input1 while Control is above the reference and G2 Input2 while it',
                         'is below (the other way round for the inverted comparator). The reference is',
                         'ground, the Reference input or 3 V times C2/C1 with the sign of vref.'])


# ---- RectifierFilter ----

def rectifier_filter_cell(rect, pol, isp):
    # The damped integrator of the first-order low-pass, its input plate swapped by the comparator.
    pv = isp
    pz = 3 - pv
    return ['opamp OA Out N1',
            'comp CR Sgn In clockA phase%d hyst0' % pz,
            'cap Cin NT NB',
            'dynswitch3 SB NB In SigGnd clockA %s' % rect_input_mode(rect, pol, pz, pv),
            'dynswitch3 ST NT N1 SigGnd clockA phase%d' % pv,
            'swapFromComparator',
            'cap Cint N1 Out'] + damping('Cout', 'NTD', 'NBD', 'N1', 'phase%d' % pv, ('SD', 'UD'))


def rectifier_filter(family):
    nets = []
    for pol, pname in ((1, 'pos'), (2, 'neg')):
        for rname, rect in RECT_FORMS:
            for isp in (1, 2):
                nets += netlist('%s_%s_p%d' % (pname, rname, isp),
                                ['INPUT: In 1 1 left 0 20', 'OUTPUT: Out 1 1 right 60 20'],
                                [rectifier_filter_cell(rect, pol, isp)])
    items = ['RADIO: "pol" "Polarity" "Positive" "Negative"',
             'RADIO: "rect" "Rectifier" "Full wave" "Half wave positive" "Half wave negative"',
             'RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"',
             'VALUE: "G" "Gain" 1 "0.01 to 100"',
             'VALUE: "Fo" "Corner frequency (kHz)" 10 "0.001 to 20000"']
    dialog = ['// The rectified input into a damped integrator: the pole from Cout/Cint, the DC gain Cin/Cout.'] + \
        CLOCK + CAP_OF + [
        'double twoPi = 6.283185307179586;',
        'double fmin = fc * log(1.0 + 1.0 / 255.0) / (twoPi * 1000.0);',
        'double fmax = fc / 4000.0;',
        'double f = Fo;',
        'if (f < fmin) f = fmin;',
        'if (f > fmax) f = fmax;',
        'double a = exp(twoPi * f * 1000.0 / fc) - 1.0;',
        'double c = G * a;',
        'double m = 1.0;',
        'if (a > m) m = a;',
        'if (c > m) m = c;',
        'int Cint = CapOf(255.0 / m);',
        'int Cout = CapOf(a * Cint);',
        'int Cin = CapOf(c * Cint);',
        'double fr = fc * log(1.0 + (1.0 * Cout) / Cint) / (twoPi * 1000.0);',
        'double gr = (1.0 * Cin) / Cout;',
        'string n = "pos";',
        'if (pol == 2) n = "neg";',
        'if (rect == 1) n = n + "_full";',
        'if (rect == 2) n = n + "_hpos";',
        'if (rect == 3) n = n + "_hneg";',
        'if (isp == 2) n = n + "_p2";',
        'else n = n + "_p1";',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(Cin) + "\\nCAPACITOR: Cout " + StrMake(Cout) + "\\n";',
        'r = r + "CAPACITOR: Cint " + StrMake(Cint) + "\\n";',
        'r = r + "VALUE: Fo " + StrMake(fr) + "\\nVALUE: G " + StrMake(gr) + "\\n";',
        'if (haveClock == 1) r = r + "PLIMITS: Fo " + StrMake(fmin) + " " + StrMake(fmax) + "\\n";',
        'return r;']
    sim = sim_text(['int @b = 0;',
                    'if (rect != 1 && pol == isp) @b = 1;',
                    'double @a = 0.0;',
                    'if (CLOCKAPHASE1 == @b) {',
                    '@a = Out_CLOCKA_1;',
                    '} else {',
                    'double @c = 0.0;',
                    'if (rect == 1) {',
                    'if ((pol == 1 && In_CLOCKA_2 > 0.0) || (pol == 2 && In_CLOCKA_2 < 0.0)) @c = In_CLOCKA_1;',
                    'else @c = -In_CLOCKA_0;',
                    '} else if (rect == 2) {',
                    'if (In_CLOCKA_2 < 0.0) @c = 0.0;',
                    'else if (pol == 1) @c = In_CLOCKA_1;',
                    'else @c = -In_CLOCKA_0;',
                    '} else {',
                    'if (In_CLOCKA_2 > 0.0) @c = 0.0;',
                    'else if (pol == 1) @c = In_CLOCKA_1;',
                    'else @c = -In_CLOCKA_0;',
                    '}',
                    'double r = 1.0 / Cint;',
                    'double sC1 = Cin * r;',
                    'double sC2 = r * Cout;',
                    '@a = (sC1 * @c + Out_CLOCKA_1) / (sC2 + 1.0);',
                    '}'] + limit('@a') +
                   ['return "Out " + StrMake(@a, 10);'], 593, 771, 'RectifierFilter',
                   [NAMES, ['hp', 'hold', 'holdPh', 'heldPhase', 'holdPhase', 'phaseOfHold', 'holdingPhase'], VIN],
                   'Rectifier into a first-order low-pass: the comparator on the input chooses the sign.')
    return module(family, 'RectifierFilter', 'Rectifier with Filter',
                  'a full-wave or half-wave rectifier followed by a first-order low-pass',
                  box_symbol('Rectifier', '|x|'), nets, items, dialog, sim,
                  notes=['The rectified input (full wave, or the positive or the negative half-waves)',
                         'through a low-pass of corner Fo (kHz) and DC gain G; the negative polarity',
                         'inverts. A comparator on In decides the sign.'])


# ---- RectifierInvHold ----

def rectifier_inv_hold_cell(rect, isp):
    # Active on the sampling phase: Cin into Cout, Chold samples the output. On the hold phase Cout is
    # discharged (both plates on SigGnd) while Chold, across the op-amp, holds the output; the comparator
    # opens the input plate for the rejected half-waves.
    pa = isp
    mode = 'openSwap%d' % pa if rect == 1 else '%dSwapOpen' % pa
    return ['opamp OA Out N1',
            'comp CR Sgn In clockA phase%d hyst0' % (3 - pa),
            'cap Cin NTI NBI',
            'dynswitch3 SBI NBI In SigGnd clockA %s' % mode,
            'dynswitch3 STI NTI N1 SigGnd clockA phase%d' % pa,
            'swapFromComparator',
            'cap Cout NTO NBO',
            'dynswitch3 SBO NBO Out SigGnd clockA phase%d' % pa,
            'dynswitch3 STO NTO N1 SigGnd clockA phase%d' % pa,
            'cap Chold NTH Out',
            'dynswitch3 STH NTH SigGnd N1 clockA phase%d' % pa]


def rectifier_inv_hold(family):
    nets = []
    for rect, rname in ((1, 'pos'), (2, 'neg')):
        for isp in (1, 2):
            fl_in = '1 0' if isp == 1 else '0 1'
            nets += netlist('%s_p%d' % (rname, isp), ['INPUT: In %s left 0 20' % fl_in, 'OUTPUT: Out 1 1 right 60 20'],
                            [rectifier_inv_hold_cell(rect, isp)])
    items = ['RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"',
             'RADIO: "rect" "Rectifier" "Pass positive" "Pass negative"',
             'VALUE: "G" "Gain" 1 "0.01 to 100"']
    dialog = ['// The netlist from the options; the capacitor ratio nearest the gain, the hold as Cout.'] + \
        CHOOSE_RATIO + [
        'string n = "pos";',
        'if (rect == 2) n = "neg";',
        'if (isp == 2) n = n + "_p2";',
        'else n = n + "_p1";',
        'ChooseCapRatio(G);',
        'double g = (1.0 * ratioTop) / ratioBottom;',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(ratioTop) + "\\nCAPACITOR: Cout " + StrMake(ratioBottom) + "\\n";',
        'r = r + "CAPACITOR: Chold " + StrMake(ratioBottom) + "\\n";',
        'r = r + "VALUE: G " + StrMake(g) + "\\n";',
        'return r;']
    sim = sim_text(['int @b = 0;',
                    'if (isp == 2) @b = 1;',
                    'double @a = 0.0;',
                    'if (CLOCKAPHASE1 == @b) {',
                    '@a = Out_CLOCKA_1;'] + limit('@a') +
                   ['} else if ((rect == 1 && In_CLOCKA_2 < 0.0) || (rect != 1 && In_CLOCKA_2 > 0.0)) {',
                    '@a = 0.0;',
                    '} else {',
                    '@a = -((Cin / Cout) * In_CLOCKA_0);'] + limit('@a') +
                   ['}',
                    'return "Out " + StrMake(@a, 10);'], 353, 454, 'RectifierInvHold',
                   [NAMES, ['h', 'hp', 'hold', 'holdPh', 'holdPhase', 'phaseOfHold', 'holdingPhase']],
                   'Half-wave inverting rectifier, held on the other phase.')
    return module(family, 'RectifierInvHold', 'Rectifying Inverting Gain with Hold',
                  'a half-wave inverting rectifier with gain, held over the other clock phase',
                  triangle_symbol('Rectifier', '-|G|'), nets, items, dialog, sim,
                  notes=['Out = -G In for the half-waves that pass (positive or negative) and 0 for the',
                         'others, taken on the sampling phase and held over the other phase.'])


# ---- IntegratorReset ----

# Clock A runs at twice clock B: the reset comparator decides once per two clock-A periods.
INTEGRATOR_CLOCK_RATIO = 2


def integrator_reset_cell(pol, isp, reset):
    # Free running, Cin hands its charge over once per period of clock A, on its phase isp (inverting) or
    # on the other one (non-inverting). With a reset it does so once per period of clock B, on clock B's
    # phase 1, on which the reset switch closes.
    if reset == 1:
        clock, p = 'clockA', 'phase%d' % isp
    else:
        clock, p = 'clockB', 'phase1' if pol == 2 else 'phase2'
    c = ['opamp OA Out N1']
    if pol == 2:
        c += ['cap Cin NT NB', 'dynswitch3 SI NB In SigGnd %s %s' % (clock, p),
              'dynswitch3 TI NT N1 SigGnd %s %s' % (clock, p)]
    else:
        c += ['cap Cin NT NB', 'dynswitch3 SB NB In SigGnd %s %s' % (clock, p),
              'dynswitch3 ST NT SigGnd N1 %s %s' % (clock, p)]
    c.append('cap Cint N1 Out')
    if reset != 1:
        # The comparator on Rin, high while Rin is past zero the chosen way, closes the switch across
        # the integrator on clock B's phase 1.
        c += ['comp CR Rst Rin clockB phase1 hyst0' + (' invertOut' if reset == 3 else ''),
              'dynswitch2 RS N1 Out clockB openSwap1',
              'swapFromComparator']
    return c


def integrator_reset(family):
    nets = []
    for pol, pname in ((1, 'ninv'), (2, 'inv')):
        for isp in (1, 2):
            for reset, rname in ((1, 'free'), (2, 'rpos'), (3, 'rneg')):
                fl = '1 0' if isp == 1 else '0 1'
                body = netlist('%s_p%d_%s' % (pname, isp, rname),
                               ['CLOCKB:', 'CLOCKRATIO: CLOCKA: CLOCKB: %d' % INTEGRATOR_CLOCK_RATIO,
                                'INPUT: In %s left 0 12' % fl, 'INPUT: Rin 1 1 left 0 28',
                                'OUTPUT: Out 1 1 right 60 20'],
                               [integrator_reset_cell(pol, isp, reset)])
                nets += body
    items = ['RADIO: "pol" "Polarity" "Non-inverting" "Inverting"',
             'RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"',
             'RADIO: "reset" "Reset" "None" "Reset when Rin > 0" "Reset when Rin < 0"',
             'VALUE: "K" "Integration constant (1/s)" 100000 "1 to 1000000000"']
    dialog = ['// The capacitor ratio Cin/Cint nearest K over the integration rate: the output grows K volts',
              '// per second per volt of input. With a reset the step runs on clock B, at half clock A.'] + \
        CLOCK + CHOOSE_RATIO + [
        'double fi = fc;',
        'if (reset != 1) fi = fc / %d.0;' % INTEGRATOR_CLOCK_RATIO,
        'double kmin = fi / 255.0;',
        'double kmax = fi * 255.0;',
        'double k = K;',
        'if (k < kmin) k = kmin;',
        'if (k > kmax) k = kmax;',
        'ChooseCapRatio(k / fi);',
        'double kr = fi * ratioTop / ratioBottom;',
        'string n = "ninv";',
        'if (pol == 2) n = "inv";',
        'if (isp == 2) n = n + "_p2";',
        'else n = n + "_p1";',
        'if (reset == 1) n = n + "_free";',
        'if (reset == 2) n = n + "_rpos";',
        'if (reset == 3) n = n + "_rneg";',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(ratioTop) + "\\nCAPACITOR: Cint " + StrMake(ratioBottom) + "\\n";',
        'r = r + "VALUE: K " + StrMake(kr) + "\\n";',
        'if (haveClock == 1) r = r + "PLIMITS: K " + StrMake(kmin) + " " + StrMake(kmax) + "\\n";',
        'return r;']
    sim = sim_text(['double @a = 0.0;',
                    'int @b = 0;',
                    'if (pol == 1) {',
                    '@a = In_CLOCKA_1;',
                    'if (isp == 1) @b = 1;',
                    '} else {',
                    '@a = -In_CLOCKA_0;',
                    'if (isp == 2) @b = 1;',
                    '}',
                    'double @c = 0.0;',
                    'int lim = 1;',
                    'if (reset != 1 && CLOCKBPHASE1 == 0) @c = Out_CLOCKB_1;',
                    'else if (CLOCKAPHASE1 == @b) @c = Out_CLOCKA_1;',
                    'else if ((reset == 2 && Rin_CLOCKB_2 > 0.0) || (reset == 3 && Rin_CLOCKB_2 < 0.0)) {',
                    '@c = 0.0;',
                    'lim = 0;',
                    '} else @c = (@a / Cint) * Cin + Out_CLOCKA_1;',
                    'if (lim == 1) {'] + limit('@c') +
                   ['}',
                    'return "Out " + StrMake(@c, 10);'], 552, 746, 'IntegratorReset',
                   [VIN, ['hp', 'hold', 'holdPh', 'holdPhase', 'phaseOfHold', 'holdingPhase', 'phaseWithHold'], NAMES],
                   'Switched-capacitor integrator, reset by a comparator on Rin.')
    return module(family, 'IntegratorReset', 'Integrator with Reset',
                  'a switched-capacitor integrator that a comparator on a second input can reset',
                  box_symbol('Integrator', 'Int'), nets, items, dialog, sim,
                  notes=['Out grows K volts per second per volt of In (inverted for the inverting',
                         'polarity). With a reset chosen, a comparator on Rin, clocked by clock B,',
                         'resets the output to 0 while Rin is above (or below) zero. Clock A must run',
                         'at twice clock B.'])


# ---- SineOsc ----

SINE_OSC_CELL = [
    # Integrator A (output A1) and the damped integrator B (output Out) in a loop, both stepping on phase 1:
    # C3 takes A1 on phase 2 and hands it to B on phase 1, where C4 damps B and C2 takes Out into A. A
    # comparator on A1 chooses the phase on which C1's bottom plate sits on PosRef: on phase 1 (A1 below
    # zero) C1 drives A down by 3 V times C1/CA, on phase 2 (A1 above zero) up by as much, which keeps the
    # loop oscillating.
    'opamp OA A1 N1', 'cap CA1 N1 A1', 'cap CA2 N1 A1',
    'cap C1 NT1 NB1', 'dynswitch3 S1 NB1 PosRef SigGnd clockA 1Swap2', 'dynswitch3 T1 NT1 N1 SigGnd clockA phase1',
    'comp CS Sgn A1 clockA phase1 hyst0', 'swapFromComparator'] + \
    inverting_input('C2', 'NT2', 'NB2', 'Out', 'N1', 'phase1', '2') + [
    'opamp OB Out N2', 'cap CB1 N2 Out', 'cap CB2 N2 Out',
    'cap C3 NT3 NB3', 'dynswitch3 S3 NB3 A1 SigGnd clockA phase2', 'dynswitch3 T3 NT3 SigGnd N2 clockA phase2'] + \
    damping('C4', 'NT4', 'NB4', 'N2', 'phase1', ('S4', 'U4'))


def sine_osc(family):
    nets = netlist('main', ['OUTPUT: Out 1 0 right 60 20'], [SINE_OSC_CELL])
    items = ['VALUE: "A" "Amplitude (V)" 1 "0.1 to 3.5"',
             'VALUE: "Fo" "Frequency (kHz)" 10 "0.001 to 20000"']
    dialog = ['// The loop\'s poles at Fo with a damping of a fifth of the loop gain; the drive through C1 keeps',
              '// the amplitude where it makes up the damping: A = 12 c1 / (pi c4).'] + CLOCK + CAP_OF + [
        'double twoPi = 6.283185307179586;',
        'double fmin = fc / (twoPi * 1000.0 * 102.0);',
        'double fmax = fc / 8000.0;',
        'double f = Fo;',
        'if (f < fmin) f = fmin;',
        'if (f > fmax) f = fmax;',
        'double th = twoPi * f * 1000.0 / fc;',
        'double c4 = th / 5.0;',
        'double rr = 1.0 / sqrt(1.0 + c4);',
        'double c23 = 2.0 + c4 - 2.0 * rr * cos(th) * (1.0 + c4);',
        'double c = sqrt(c23);',
        'double c1 = 3.14159265358979 * A * c4 / 12.0;',
        'double ma = c;',
        'if (c1 > ma) ma = c1;',
        'double CA = 255.0 / ma;',
        'if (CA > 510.0) CA = 510.0;',
        'double mb = c;',
        'if (c4 > mb) mb = c4;',
        'double CB = 255.0 / mb;',
        'if (CB > 510.0) CB = 510.0;',
        'int CA1 = CapOf(CA / 2.0 + 0.5);',
        'int CA2 = CapOf(CA - CA1);',
        'int CB1 = CapOf(CB / 2.0 + 0.5);',
        'int CB2 = CapOf(CB - CB1);',
        'double ca = CA1 + CA2;',
        'double cb = CB1 + CB2;',
        'int C1 = CapOf(c1 * ca);',
        'int C2 = CapOf(c * ca);',
        'int C3 = CapOf(c * cb);',
        'int C4 = CapOf(c4 * cb);',
        '// What the integer capacitors give: the simulation\'s step of the loop, comparator included, run',
        '// from its start (the first integrator at A) for twelve periods to settle; then the mean period',
        '// of the output\'s upward zero crossings and its peak over the next sixteen.',
        'double k1 = C1 / ca;',
        'double k2 = C2 / ca;',
        'double k3 = C3 / cb;',
        'double k4 = C4 / cb;',
        'double n0 = fc / (f * 1000.0);',
        'int settle = floor(12.0 * n0);',
        'int last = floor(29.0 * n0) + 2;',
        'double o = 0.0;',
        'double a1 = 0.0;',
        'double t0 = 0.0;',
        'double t1 = 0.0;',
        'int ups = 0;',
        'double peak = 0.0;',
        'int i = 0;',
        'while (i < last) {',
        '  double b = -3.0;',
        '  if (a1 < 0.0) b = 3.0;',
        '  double cc = a1;',
        '  if (i == 0) cc = A;',
        '  double on = (k3 * cc + o) / (k4 + 1.0);',
        '  if (on > 4.0) on = 4.0;',
        '  if (on < -4.0) on = -4.0;',
        '  a1 = (cc - b * k1) - k2 * on;',
        '  if (a1 > 4.0) a1 = 4.0;',
        '  if (a1 < -4.0) a1 = -4.0;',
        '  if (i > settle) {',
        '    if (o < 0.0 && on >= 0.0) {',
        '      t1 = i - 1 + o / (o - on);',
        '      if (ups == 0) t0 = t1;',
        '      ups = ups + 1;',
        '    }',
        '    if (fabs(on) > peak) peak = fabs(on);',
        '  }',
        '  o = on;',
        '  i = i + 1;',
        '}',
        'double fr = 0.0;',
        'if (ups > 1) fr = (ups - 1) * fc / ((t1 - t0) * 1000.0);',
        'double ar = peak;',
        'string r = "CIRCUIT: main\\n";',
        'r = r + "CAPACITOR: CA1 " + StrMake(CA1) + "\\nCAPACITOR: CA2 " + StrMake(CA2) + "\\n";',
        'r = r + "CAPACITOR: CB1 " + StrMake(CB1) + "\\nCAPACITOR: CB2 " + StrMake(CB2) + "\\n";',
        'r = r + "CAPACITOR: C1 " + StrMake(C1) + "\\nCAPACITOR: C2 " + StrMake(C2) + "\\n";',
        'r = r + "CAPACITOR: C3 " + StrMake(C3) + "\\nCAPACITOR: C4 " + StrMake(C4) + "\\n";',
        'r = r + "VALUE: Fo " + StrMake(fr) + "\\nVALUE: A " + StrMake(ar) + "\\n";',
        'if (haveClock == 1) r = r + "PLIMITS: Fo " + StrMake(fmin) + " " + StrMake(fmax) + "\\n";',
        'return r;']
    sim = sim_text(['double @a = Out_CLOCKA_1;',
                    'double A1 = A1out_CLOCKA_1;',
                    'if (CLOCKAPHASE1 != 0) {',
                    'double CA = CA2 + CA1;',
                    'double CB = CB2 + CB1;',
                    'double rA = 1.0 / CA;',
                    'double sC1 = C1 * rA;',
                    'double sC2 = rA * C2;',
                    'double rB = 1.0 / CB;',
                    'double sC3 = C3 * rB;',
                    'double sC4 = rB * C4;',
                    'double @b = -3.0;',
                    'if (A1out_CLOCKA_2 < 0.0) @b = 3.0;',
                    'double @c = A1out_CLOCKA_1;',
                    'if (TZERO != 0) @c = A;',
                    '@a = (sC3 * @c + Out_CLOCKA_1) / (sC4 + 1.0);'] + limit('@a') +
                   ['A1 = (@c - @b * sC1) - sC2 * @a;'] + limit('A1') +
                   ['}',
                    'return "A1out " + StrMake(A1, 10) + " Out " + StrMake(@a, 10);'], 556, 820, 'SineOsc',
                   [NAMES, ['vr', 'ref', 'vdps', 'Vdps', 'refV', 'reference', 'drive', 'driveLevel', 'referenceLevel',
                            'referenceVoltage', 'driveReference'],
                    ['a1', 'a1p', 'prevA1', 'a1Prev', 'a1Before', 'previousA1', 'a1LastStep', 'integratorA',
                     'firstIntegrator', 'integratorABefore']],
                   'Two-integrator oscillator kept going by a comparator-driven reference.')
    return module(family, 'SineOsc', 'Sine Oscillator', 'a sine oscillator of frequency Fo and amplitude A',
                  box_symbol('Oscillator', '~'), nets, items, dialog, sim, simvars=['DOUBLENAME: A1out'],
                  notes=['A sine of frequency Fo (kHz) and about amplitude A at Out; the first',
                         'integrator starts at A. A comparator on the first integrator switches',
                         'the reference injected through C1.'])


CAMS = [('CompHyst', comp_hyst), ('RectifierGain', rectifier_gain), ('RectifierFilter', rectifier_filter),
        ('RectifierInvHold', rectifier_inv_hold),
        ('IntegratorReset', integrator_reset), ('SineOsc', sine_osc), ('GainSignCtrl', gain_sign_ctrl),
        ('Selector2', selector2)]
