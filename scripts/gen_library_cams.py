# Generates the standard CAM library: the same CAM definitions in "KPx10 Standard" and "KPx11 Standard",
# differing only in the chip types they name.
# Beside each <module id>.cam it writes the CAM's documentation page <module id>.html, read from the
# same text, so the page names what the file holds.
# Maintainer step: python3 scripts/gen_library_cams.py data/Libraries, then stamp the files with cam_stamp;
# with --pages first it writes only the pages (the stamped .cam files stay as they are).
import html, os, re, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_library_ccode as ccode

FAMILIES = {
    'KPx10 Standard': 'KP410R06 KP310R06',
    'KPx11 Standard': 'KP411R06 KP311R06',
}


def normalised(text):
    # Comments out, line ends, blanks and tabs out, quotes as Q, "string" as "CString".
    out = []
    for line in text.split('\n'):
        c = line.find('//')
        out.append(line if c < 0 else line[:c])
    packed = ''.join(out).replace(' ', '').replace('\t', '').replace('"', 'Q')
    return packed.replace('string', 'CString')


VIN = ['Vin', 'vin', 'Vinput', 'input', 'inputNow', 'inputValue', 'inputVoltage', 'inputOfStep', 'sampledInput']
ZERO = ['zp', 'zph', 'zero', 'zeroP', 'zeroPh', 'zeroing', 'zeroWhen', 'zeroPhase', 'zeroingPh', 'phaseOfZero',
        'zeroingPhase', 'phaseWithZero', 'phaseOfZeroOut', 'zeroOutputPhase']
HOLD = ['hp', 'hph', 'hphs', 'holdP', 'holdPh', 'holdPhs', 'holdWhen', 'holdPhase', 'holdingPh', 'phaseOfHold',
        'holdingPhase', 'phaseWithHold', 'phaseOfHoldOut', 'holdOutputPhase']
NAMES = ['v', 'vo', 'out', 'vout', 'level', 'output', 'voltage', 'outValue', 'outputNow', 'stepOutput',
         'outputValue', 'outputOfStep', 'outputVoltage', 'outputThisStep', 'stepOutputValue', 'outputOfThisStep',
         'stepOutputVoltage', 'voltageAtTheOutput', 'outputVoltageOfStep']


# Blanks around operators, dropped in this order when a script is too long as held.
SQUEEZE = ['*', '/', '+', '-', '<', '>', '==', '!=', '&&', '||', '=']


def squeezed(body, reference):
    import re
    for op in SQUEEZE:
        if len(body) <= reference:
            break
        parts = body.split('"')
        # Outside the string literals only.
        for i in range(0, len(parts), 2):
            parts[i] = re.sub(r' ?(?<![=!<>&|])%s(?![=&|]) ?' % re.escape(op), op, parts[i])
        body = '"'.join(parts)
    return body


def sim_text(lines, stored, reference, name, knobs=(), title='', squeeze=False):
    """The simulation script as the CAM holds it: padded with comments to the reference length, one
    final newline, no trailing blanks. Placeholders @a, @b ... take the local names that bring the
    normalised text nearest to the stored length; a miss is reported. With squeeze, blanks around
    operators go where the held text would be too long."""
    import itertools
    # lines may be a list of alternative scripts (lists of lines) of the same computation.
    variants = lines if lines and isinstance(lines[0], list) else [lines]
    best = None
    for template, combo in itertools.product(['\n'.join(v) + '\n' for v in variants],
                                             itertools.product(*[NAMES if k is None else k for k in knobs])):
        body = template
        for i, c in enumerate(combo):
            body = body.replace('@' + chr(ord('a') + i), c)
        n = len(normalised(body))
        if squeeze:
            body = squeezed(body, reference)
        if len(body) > reference:
            continue
        if best is None or abs(n - stored) < abs(best[0] - stored):
            best = (n, body)
        if n == stored:
            break
    if best is None:
        raise SystemExit('%s: script longer than its reference length' % name)
    n, body = best
    if n != stored:
        print('%s: normalised length %d, stored length %d (%+d)' % (name, n, stored, n - stored))
    pad = reference - len(body)
    if pad < 0:
        raise SystemExit('%s: script longer than its reference length by %d' % (name, -pad))
    if pad > 0:
        # The reader keeps the text from the line of its first word: the padding follows the code. A
        # pad too short for a comment indents the second line.
        if pad < 3:
            first, rest = body.split('\n', 1)
            body = first + '\n' + ' ' * pad + rest
        else:
            body = body + padding(title, pad)
    assert len(body) == reference, (name, len(body), reference)
    assert len(normalised(body)) == n
    return body


def padding(title, pad):
    # Comment lines of exactly pad characters in all: the title, then rules of at most 80.
    if pad < 3:
        return '\n' * pad
    first = '// ' + title
    if len(first) + 1 > pad:
        return '//' + '-' * (pad - 3) + '\n'
    lines = [first]
    left = pad - len(first) - 1
    while left > 0:
        if left < 3:
            lines[-1] += '-' * left
            break
        n = min(left, 81)
        if 0 < left - n < 3:
            n = left - 3
        lines.append('//' + '-' * (n - 3))
        left -= n
    text = '\n'.join(lines) + '\n'
    assert len(text) == pad, (len(text), pad)
    return text


def limit(var, bound='4.0'):
    return ['if (%s > %s) %s = %s;' % (var, bound, var, bound),
            'else if (%s < -%s) %s = -%s;' % (var, bound, var, bound)]


# ---- symbols: a body picture under line drawings of our own ----

def symbol_bitmap(name, w=60, h=40):
    # A light body inside a navy ring: one of the two stands out on any sheet colour and on paper.
    import struct
    levels = [0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF]
    table = bytearray(1024)
    for e in range(216):
        g, r, b = e // 36, (e // 6) % 6, e % 6
        table[e * 4:e * 4 + 3] = bytes([levels[b], levels[g], levels[r]])
    body, ring = 5 * 36 + 5 * 6 + 4, 0 * 36 + 0 * 6 + 2  # RGB(255,255,204), RGB(0,0,102)
    stride = (w + 3) // 4 * 4
    data = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up rows
        row = [ring if x < 2 or x >= w - 2 or y < 2 or y >= h - 2 else body for x in range(w)]
        data += bytes(row) + bytes(stride - w)
    fh = b'BM' + struct.pack('<IHHI', 14 + 40 + 1024 + len(data), 0, 0, 14 + 40 + 1024)
    ih = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(data), 2835, 2835, 256, 256)

    def hexlines(b):
        return [b[i:i + 50].hex().upper() for i in range(0, len(b), 50)]
    return (['BITMAP: "%s"' % name, 'BEGIN_BITMAP_FILE_HEADER:'] + hexlines(fh) + ['END_BITMAP_FILE_HEADER:',
            'BEGIN_BITMAPINFOHEADER:'] + hexlines(ih) + ['END_BITMAPINFOHEADER:', 'BEGIN_BITMAP_COLOR_MAP_TABLE:'] +
            hexlines(bytes(table)) + ['END_BITMAP_COLOR_MAP_TABLE:', 'BEGIN_BITMAP_DATA:'] + hexlines(bytes(data)) +
            ['END_BITMAP_DATA:', 'ENDBITMAP:'])


def symbol_names(symbol):
    # The names of the symbol's pictures and drawings, in order.
    names = []
    for line in symbol:
        for key in ('BITMAP: ', 'LINEDRAWING: '):
            if line.startswith(key):
                names.append(line[len(key):].strip().strip('"'))
    return names


def with_symbol(dialog, symbol):
    # Every result of the dialog equations names the symbol (only the top-level returns end a run).
    words = ' '.join(symbol_names(symbol))
    out = []
    for line in dialog:
        if line.startswith('return ') and line.endswith(';'):
            out += ['string withSymbol = %s;' % line[len('return '):-1],
                    'return withSymbol + "SYMBOL: %s\\n";' % words]
        else:
            out.append(line)
    return out


def triangle_symbol(name, label, w=60, h=40):
    return symbol_bitmap(name + 'Body', w, h) + ['LINEDRAWING: "%s"' % name,
            'POLYLINE: "RGB(0,0,128)" 0 0 %d 0 %d %d 0 %d 0 0' % (w, w, h, h, ),
            'POLYLINE: "RGB(0,0,0)" 14 6 14 34 46 20 14 6',
            'POLYLINE: "RGB(0,0,0)" 0 20 14 20',
            'POLYLINE: "RGB(0,0,0)" 46 20 60 20',
            'TEXT: "RGB(0,0,0)" 17 17 6 "%s"' % label,
            'ENDLINEDRAWING:']


def box_symbol(name, label, w=60, h=40):
    return symbol_bitmap(name + 'Body', w, h) + ['LINEDRAWING: "%s"' % name,
            'POLYLINE: "RGB(0,0,128)" 0 0 %d 0 %d %d 0 %d 0 0' % (w, w, h, h),
            'POLYLINE: "RGB(0,0,0)" 0 20 10 20',
            'POLYLINE: "RGB(0,0,0)" 50 20 60 20',
            'POLYLINE: "RGB(0,0,0)" 10 8 50 8 50 32 10 32 10 8',
            'TEXT: "RGB(0,0,0)" 13 17 6 "%s"' % label,
            'ENDLINEDRAWING:']


def source_symbol(name):
    return symbol_bitmap(name + 'Body') + ['LINEDRAWING: "%s"' % name,
            'POLYLINE: "RGB(0,0,128)" 0 0 60 0 60 40 0 40 0 0',
            'POLYLINE: "RGB(0,0,0)" 20 8 40 8 40 32 20 32 20 8',
            'POLYLINE: "RGB(0,0,0)" 26 14 34 14',
            'POLYLINE: "RGB(0,0,0)" 30 10 30 18',
            'POLYLINE: "RGB(0,0,0)" 26 26 34 26',
            'POLYLINE: "RGB(0,0,0)" 40 20 60 20',
            'ENDLINEDRAWING:']


def netlist(name, contacts, cells, clock=True):
    out = ['NETLIST: "%s"' % name]
    if clock:
        out.append('CLOCKA:')
    out += contacts
    for cell in cells:
        out += ['SUBNET:'] + cell + ['ENDSUBNET:']
    out.append('ENDNETLIST:')
    return out


def io_contacts(flags_in, flags_out):
    return ['INPUT: In %s left 0 20' % flags_in, 'OUTPUT: Out %s right 60 20' % flags_out]


def inverting_input(cap, top, bottom, node, summing, phase, tag, switches=('S', 'T')):
    # An inverting input into an integrator: both plates on the input and the op-amp's input in the phase,
    # both on SigGnd in the other, so that the charge of the input comes in once per period. (A top plate
    # left on the op-amp's input would give the charge back on the other phase: no integration.) The
    # switches are named by their prefixes (bottom plate, top plate) and the tag.
    return ['cap %s %s %s' % (cap, top, bottom),
            'dynswitch3 %s%s %s %s SigGnd clockA %s' % (switches[0], tag, bottom, node, phase),
            'dynswitch3 %s%s %s %s SigGnd clockA %s' % (switches[1], tag, top, summing, phase)]


def noninverting_input(cap, top, bottom, node, summing, phase, tag):
    # A non-inverting input into an integrator: the node sampled on the phase (the top plate on SigGnd),
    # handed over on the other one (the bottom plate on SigGnd, the top on the op-amp's input).
    return ['cap %s %s %s' % (cap, top, bottom), 'dynswitch3 S%s %s %s SigGnd clockA %s' % (tag, bottom, node, phase),
            'dynswitch3 T%s %s SigGnd %s clockA %s' % (tag, top, summing, phase)]


def damping(cap, top, bottom, summing, phase, switches):
    # A damping capacitor: across the op-amp in the phase, discharged (both plates on SigGnd) in the other.
    # (One plate left on the output would keep its charge over the period: no damping.)
    return ['cap %s %s %s' % (cap, top, bottom),
            'dynswitch3 %s %s %s SigGnd clockA %s' % (switches[0], top, summing, phase),
            'dynswitch3 %s %s Out SigGnd clockA %s' % (switches[1], bottom, phase)]


# The capacitor pair of a ratio, as the C library's ChooseCapRatio finds it: for every denominator from
# 255 down, the nearest numerator, keeping the first pair of the smallest relative error.
CHOOSE_RATIO = [
    'int ratioTop = 1;',
    'int ratioBottom = 1;',
    'void ChooseCapRatio(double g) {',
    '  double best = 1.0e30;',
    '  int k = 255;',
    '  while (k >= 1) {',
    '    int c = floor(g * k + 0.5);',
    '    if (c < 1) c = 1;',
    '    if (c > 255) c = 255;',
    '    double e = fabs(g - (1.0 * c) / k) / g;',
    '    if (e < best) { best = e; ratioTop = c; ratioBottom = k; }',
    '    k = k - 1;',
    '  }',
    '}',
]

# A capacitor value from its ratio to a unit: rounded, kept in 1..255.
CAP_OF = [
    'int CapOf(double v) {',
    '  int c = floor(v + 0.5);',
    '  if (c < 1) c = 1;',
    '  if (c > 255) c = 255;',
    '  return c;',
    '}',
]

# The clock in Hz; before a chip clock is assigned a nominal 1 MHz keeps the values defined.
CLOCK = [
    'double fc = clocka;',
    'int haveClock = 1;',
    'if (fc <= 0.0) { fc = 1000000.0; haveClock = 0; }',
]


# A CAM's version moves with every change of what its netlists make of the chip or of what its equations
# answer, so that the check sheet shows a design whose stored CAM is older (1.1.0 of the first eleven: the
# input branches and damping capacitors switch both plates, the circuit is the one their simulation runs;
# FILTERBIQUAD 1.2.0: the high-Q high-pass, band-pass and band-stop hand A1 to B on the other phase than
# the input's; the versions after them: see REVISIONS). Every CAM's answers took ten decimals in the
# version after the one the last release held.
TEN_DECIMALS = ['The simulation equations answer with ten decimals (five before): run with "Run Only Interpreted",',
                'an earlier version moves its output in steps of 10 uV and loses smaller signals. A design that',
                'holds an earlier version keeps its equations and runs them compiled as before; place the CAM anew',
                'for the newer ones.']
VERSIONS = {ident: '1.2.0' for ident in (
    'FILTERBILINEAR', 'BilinearAllpass', 'SumFilter3', 'IntegratorReset', 'SineOsc',
    'RectifierFilter', 'RectifierInvHold', 'GainSignCtrl', 'Selector2', 'LutTransfer', 'LutOsc')}
VERSIONS['FILTERBIQUAD'] = '1.4.0'
# The first version of the others is 1.0.0.
FIRST_NEWER = '1.1.0'

# The high-pass of the first-order sections, declared as its circuit reads and gives.
BILINEAR_HIGHPASS = ['The high-pass is declared to read its input and give its value on phase 1 only, whatever the input',
                     'sampling phase, which shows greyed (its output on phase 2 carries the input\'s step of that phase: a',
                     'CAM reading it there got up to 1.3 dB more at a tenth of the clock). Set a CAM that reads its output',
                     'to read on Phase 1.']

# What each version changed for a design that holds an earlier one, newest first; the check sheet shows
# the entries newer than a placed CAM's version. A CAM not named here has one entry, TEN_DECIMALS, at
# its version.
REVISIONS = {
    'FILTERBIQUAD': [
        ('1.4.0', ['Integrator A swings no more than the output: the capacitors share the loop gain so that its peak',
                   'meets the output\'s (the low-Q forms carried up to 2.9 times the output inside, the high-Q forms up',
                   'to 1.13 times, and clipped there first). Fo, Q and the gains are as before. Send a filter that',
                   'QuorlexFilter made with an earlier version again from QuorlexFilter: its CAMs keep their earlier',
                   'capacitors.']),
        ('1.3.0', ['The high-Q high-pass gives the gain asked for (it gave 1 + pi Fo/(Q fCAM) times as much); the',
                   'low-Q band-pass set to Phase 2 simulates the phase its circuit reads; the high-pass and band-stop',
                   'output is declared valid on phase 1 only. Send a filter that QuorlexFilter made with an earlier',
                   'version again from QuorlexFilter: its CAMs keep the earlier response.'] + TEN_DECIMALS),
        ('1.2.0', ['The high-Q high-pass, band-pass and band-stop read their input on phase 1 only, where a high-pass',
                   'or band-stop stage before them is valid, and the high-Q band-stop has exact zeros. Send a filter',
                   'that QuorlexFilter made with an earlier version again from QuorlexFilter.']),
    ],
    'FILTERBILINEAR': [('1.2.0', BILINEAR_HIGHPASS + TEN_DECIMALS)],
    'BilinearAllpass': [('1.2.0', BILINEAR_HIGHPASS + TEN_DECIMALS)],
}


def revision_history(ident):
    out = []
    for version, lines in REVISIONS.get(ident, [(VERSIONS.get(ident, FIRST_NEWER), TEN_DECIMALS)]):
        out += ['IP_REVISION_HISTORY:', 'IP_REVISION_ENTRY: "%s"' % version] + lines + \
               ['END_IP_REVISION_ENTRY:', 'END_IP_REVISION_HISTORY:', '']
    return out


def header(family, ident, title, what, step='FROMCLOCK:'):
    return ['// %s: %s.' % (ident, what), 'VMVERSION: 2.2.0', '', 'MODULE:',
            'APPROVAL_LVL: "Quorlex Approved CAM"', 'MODULE_TYPE: STANDARD',
            'MODULE_NAME: %s' % title, 'MODULE_ID: %s' % ident, 'MODULE_VERSION: %s' % VERSIONS.get(ident, FIRST_NEWER),
            'CHIPVERSION: %s' % FAMILIES[family], 'SIMSTEP: %s' % step, '']


def module(family, ident, title, what, symbol, netlists, items, dialog, sim, simvars=None, notes=None,
           step='FROMCLOCK:', declared=None, ccode=None, lists=()):
    # declared: VALUE: items of a list that is never selected; they only declare doubles to the
    # simulation equations. lists: further (name, items) lists the dialog equations select.
    L = header(family, ident, title, what, step)
    L += revision_history(ident)
    L += ['SYMBOL:'] + symbol + ['ENDSYMBOL:', '', 'CIRCUIT:'] + netlists + ['ENDCIRCUIT:', '']
    L += ['DIALOGITEMS:', 'DIALOGITEMLIST: "default"'] + items + ['ENDDIALOGITEMLIST:']
    for name, more in lists:
        L += ['DIALOGITEMLIST: "%s"' % name] + more + ['ENDDIALOGITEMLIST:']
    if declared:
        L += ['DIALOGITEMLIST: "declared"'] + declared + ['ENDDIALOGITEMLIST:']
    L += ['ENDDIALOGITEMS:', '']
    L += ['DIALOGEQUATIONS:'] + with_symbol(dialog, symbol) + ['ENDDIALOGEQUATIONS:', '']
    if simvars:
        L += ['SIMVARIABLES:'] + simvars + ['ENDSIMVARIABLES:', '']
    L += ['SIMEQUATIONS:']
    text = '\n'.join(L) + '\n' + sim + 'ENDSIMEQUATIONS:\n'
    if ccode:
        text += '\n' + '\n'.join(ccode) + '\n'
    if notes:
        text += '\nNOTES:\nNOTETEXT: "General"\n' + '\n'.join(notes) + '\nENDNOTETEXT:\nENDNOTES:\n'
    text += '\nENDMODULE:\n'
    for line in text.split('\n'):
        assert len(line) < 199, line
    return text


# ---- VoltageSource ----

def voltage_source(family):
    nets = []
    for name, word in (('pos', 'positive'), ('neg', 'negative')):
        nets += netlist(name, ['VDC_OUTPUT: Out 1 1 right 60 20'], [['vsource vsource %s' % word]], clock=False)
    items = ['RADIO: "pol" "Polarity" "Positive (+3 V)" "Negative (-3 V)"']
    dialog = ['// The positive or the negative reference of the chip.',
              'string n = "pos";', 'if (pol == 2) n = "neg";', 'return "CIRCUIT: " + n + "\\n";']
    sim = sim_text(['double @a = 0.0;',
                    'if (pol == 1) @a = 3.0;',
                    'else @a = -3.0;',
                    'return "Out " + StrMake(@a, 10);'], 98, 121, 'VoltageSource', [None], 'Constant source.')
    return module(family, 'VoltageSource', 'DC Voltage Source', 'a constant voltage of +3 V or -3 V from the chip references',
                  source_symbol('Source'), nets, items, dialog, sim,
                  notes=['The output is the positive or the negative voltage reference of the chip.'],
                  step='MINSTEP:')  # no clock: evaluated at every step


# ---- GainInv ----

def gain_inv(family):
    # The input plate joined to the input for good; the op-amp line carries the stage's clock word,
    # without which the cell claims no block.
    cell = ['opamp OA Out N1 clockA', 'cap Cin N1 In', 'cap Cout N1 Out']
    nets = netlist('main', io_contacts('1 1', '1 1'), [cell])
    items = ['VALUE: "G" "Gain" 1 "0.01 to 100"']
    dialog = ['// The capacitor ratio nearest the gain.'] + CHOOSE_RATIO + [
        'ChooseCapRatio(G);',
        'double g = (1.0 * ratioTop) / ratioBottom;',
        'string r = "CIRCUIT: main\\nCODEGROUP: Gain\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(ratioTop) + "\\nCAPACITOR: Cout " + StrMake(ratioBottom) + "\\n";',
        'r = r + "VALUE: G " + StrMake(g) + "\\n";',
        'return r;']
    sim = sim_text(['double @a = -((Cin / Cout) * In_CLOCKA_0);'] + limit('@a') +
                   ['return "Out " + StrMake(@a, 10);'], 135, 165, 'GainInv', [None], 'Inverting gain.')
    # aCin and aCout are declared for the compiled set; the step does not read them.
    declared = ['VALUE: "aCin" "Input capacitor" 1 "1 to 255"', 'VALUE: "aCout" "Feedback capacitor" 1 "1 to 255"']
    return module(family, 'GainInv', 'Inverting Gain', 'an inverting gain stage set by a capacitor ratio',
                  triangle_symbol('Gain', '-G'), nets, items, dialog, sim,
                  notes=['Out = -G In, continuous, set by the ratio of Cin to Cout.'], declared=declared,
                  ccode=ccode.gain())


# ---- GainHalfCycle ----

def gain_half_cycle(family):
    nets = []
    for pol in ('ninv', 'inv'):
        for isp in (1, 2):
            ph = 'phase%d' % isp
            other = 'phase%d' % (3 - isp)
            if pol == 'inv':
                cell = ['opamp OA Out N1', 'cap Cin N1 NB', 'dynswitch3 SI NB In SigGnd clockA %s' % ph,
                        'cap Cout N1 Out', 'dynswitch2 RZ N1 Out clockA %s' % other]
                fl_in, fl_out = ('1 0', '1 0') if isp == 1 else ('0 1', '0 1')
            else:
                cell = ['opamp OA Out N1', 'cap Cin NT NB', 'dynswitch3 SB NB In SigGnd clockA %s' % ph,
                        'dynswitch3 ST NT SigGnd N1 clockA %s' % ph,
                        'cap Cout N1 Out', 'dynswitch2 RZ N1 Out clockA %s' % ph]
                fl_in, fl_out = ('1 0', '0 1') if isp == 1 else ('0 1', '1 0')
            nets += netlist('%s_p%d' % (pol, isp), io_contacts(fl_in, fl_out), [cell])
    items = ['RADIO: "pol" "Polarity" "Non-inverting" "Inverting"',
             'RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"',
             'VALUE: "G" "Gain" 1 "0.01 to 100"']
    dialog = ['// The netlist from the polarity and the sampling phase; the ratio nearest the gain.'] + CHOOSE_RATIO + [
        'string n = "ninv";',
        'if (pol == 2) n = "inv";',
        'if (isp == 2) n = n + "_p2";',
        'else n = n + "_p1";',
        'ChooseCapRatio(G);',
        'double g = (1.0 * ratioTop) / ratioBottom;',
        'string r = "CIRCUIT: " + n + "\\nCODEGROUP: Gain\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(ratioTop) + "\\nCAPACITOR: Cout " + StrMake(ratioBottom) + "\\n";',
        'r = r + "VALUE: G " + StrMake(g) + "\\n";',
        'return r;']
    sim = sim_text(['double @a = 0.0;',
                    'int @b = 0;',
                    'if (pol == 1) {',
                    '@a = In_CLOCKA_1;',
                    'if (isp == 1) @b = 1;',
                    'else @b = 0;',
                    '}',
                    'if (pol == 2) {',
                    '@a = -In_CLOCKA_0;',
                    'if (isp == 2) @b = 1;',
                    '}',
                    'double @c = 0.0;',
                    'if (CLOCKAPHASE1 == @b) {',
                    '@c = 0.0;',
                    '} else {',
                    '@c = (@a / Cout) * Cin;'] + limit('@c') +
                   ['}',
                    'return "Out " + StrMake(@c, 10);'], 442, 563, 'GainHalfCycle', [VIN, ZERO, None],
                   'Gain stage valid on one clock phase, zero on the other.')
    return module(family, 'GainHalfCycle', 'Half Cycle Gain', 'a switched-capacitor gain stage valid on one clock phase',
                  triangle_symbol('Gain', 'G'), nets, items, dialog, sim,
                  notes=['Out = G In (non-inverting: the input sampled one phase earlier) or -G In',
                         '(inverting), valid on one clock phase and zero on the other.'],
                  ccode=ccode.gain())


# ---- FILTERBILINEAR ----

def bilinear_contacts(kind, isp):
    # The low-pass reads In and moves Out on its sampling phase. The high-pass is the section's value on
    # phase 1 only, whatever the sampling phase: on phase 2 its direct input (Cin) carries In's step of
    # that phase, which the next phase 1 takes back, so phase 1's value is that of In's phase-1 samples.
    if kind == 'lp':
        fl = '1 0' if isp == 1 else '0 1'
        return io_contacts(fl, fl)
    return io_contacts('1 0', '1 0')


# The first-order sections' note on the high-pass, in lines that fit the dialog's note box.
BILINEAR_HIGHPASS_NOTE = ['The high-pass reads its input on phase 1 and',
                          "gives the filter's value on phase 1 only,",
                          'whatever the input sampling phase: set a CAM',
                          'that reads its output to read on Phase 1.']

# The sampling phase greyed: the forms that read In on phase 1 whatever it says.
PHASE_GREYED = 'RADIO: "isp" "Input sampling phase" GRAY: "Phase 1" GRAY: "Phase 2"'


def filter_bilinear(family):
    nets = []
    for kind in ('lp', 'hp'):
        for isp in (1, 2):
            ph = 'phase%d' % isp
            cell = ['opamp OA Out N1']
            if kind == 'lp':
                cell += inverting_input('Cin', 'NI', 'NB', 'In', 'N1', ph, 'I')
            else:
                cell += ['cap Cin N1 In']
            # Cout is discharged on the other phase and laid across the op-amp on this one: the damping, on
            # phase 1 in the high-pass whatever the input's phase, as the simulation has it.
            cell += ['cap Cint N1 Out'] + damping('Cout', 'NT', 'NO', 'N1', ph if kind == 'lp' else 'phase1', ('SD', 'SO'))
            nets += netlist('%s_p%d' % (kind, isp), bilinear_contacts(kind, isp), [cell])
    items = ['RADIO: "filt" "Type" "Lowpass" "Highpass"',
             'RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"',
             'VALUE: "Fo" "Corner frequency (kHz)" 10 "0.001 to 20000"',
             'VALUE: "G" "Gain" 1 "0.01 to 100"']
    dialog = ['// A damped integrator: the pole from Cout/Cint, the gain from Cin.'] + CLOCK + CAP_OF + [
        'double twoPi = 6.283185307179586;',
        'double fmin = fc * log(1.0 + 1.0 / 255.0) / (twoPi * 1000.0);',
        'double fmax = fc / 4000.0;',
        'double f = Fo;',
        'if (f < fmin) f = fmin;',
        'if (f > fmax) f = fmax;',
        'double a = exp(twoPi * f * 1000.0 / fc) - 1.0;',
        'double c = G * a;',
        'if (filt == 2) c = G * (1.0 + a / 2.0);',
        'double m = 1.0;',
        'if (a > m) m = a;',
        'if (c > m) m = c;',
        'int Cint = CapOf(255.0 / m);',
        'int Cout = CapOf(a * Cint);',
        'int Cin = CapOf(c * Cint);',
        'double ra = (1.0 * Cout) / Cint;',
        'double fr = fc * log(1.0 + ra) / (twoPi * 1000.0);',
        'double gr = (1.0 * Cin) / Cout;',
        'if (filt == 2) gr = 2.0 * Cin / (Cint * (2.0 + ra));',
        'string n = "lp";',
        'if (filt == 2) n = "hp";',
        'if (isp == 2) n = n + "_p2";',
        'else n = n + "_p1";',
        'string r = "CIRCUIT: " + n + "\\n";',
        '// The high-pass reads its input on phase 1 whatever the sampling phase: the choice shows greyed.',
        'if (filt == 2) r = r + "DIALOGITEMS: phase1\\n";',
        'else r = r + "DIALOGITEMS: default\\n";',
        'r = r + "NOTES: General\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(Cin) + "\\nCAPACITOR: Cout " + StrMake(Cout) + "\\n";',
        'r = r + "CAPACITOR: Cint " + StrMake(Cint) + "\\n";',
        'if (filt == 2) r = r + "CODEGROUP: Highpass\\n";',
        'else r = r + "CODEGROUP: Lowpass\\n";',
        'r = r + "VALUE: Fo " + StrMake(fr) + "\\nVALUE: G " + StrMake(gr) + "\\n";',
        'if (haveClock == 1) r = r + "PLIMITS: Fo " + StrMake(fmin) + " " + StrMake(fmax) + "\\n";',
        'return r;']
    sim = sim_text(['double @a = 0.0;',
                    'double @b = 0.0;',
                    'double @c = 0.0;',
                    'double r = 1.0 / Cint;',
                    'if (filt == 3) {',
                    '@c = r * Cin;',
                    'if (CLOCKAPHASE1 != 0) { @b = r * Cout; @a = -@b; }',
                    '} else if (filt == 2) {',
                    '@c = r * Cin;',
                    'if (CLOCKAPHASE1 != 0) @b = r * Cout;',
                    '} else if ((isp == 1 && CLOCKAPHASE1 != 0) || (isp == 2 && CLOCKAPHASE1 == 0)) {',
                    '@a = r * Cin;',
                    '@b = r * Cout;',
                    '}',
                    'double @d = ((Out_CLOCKA_1 - (@c + @a) * In_CLOCKA_0) + @c * In_CLOCKA_1) / (@b + 1.0);'] +
                   limit('@d') + ['return "Out " + StrMake(@d, 10);'], 443, 593, 'FILTERBILINEAR',
                   [['sC1', 'sCin', 'sCsw', 'sCins', 'sCinpt', 'sCinput'], ['sC2', 'sCout', 'sCdamp'], ['sC1p', 'sCinp', 'sCdirect'], None],
                   'First-order switched-capacitor section: damped integrator, switched or direct input.')
    return module(family, 'FILTERBILINEAR', 'Bilinear Filter', 'a first-order low-pass or high-pass section',
                  box_symbol('Filter', '1st'), nets, items, dialog, sim,
                  notes=['Low-pass: DC gain -G. High-pass: gain -G at',
                         'high frequencies. The corner frequency Fo is',
                         'in kHz and follows the clock.', ''] + BILINEAR_HIGHPASS_NOTE,
                  ccode=ccode.bilinear(), lists=[('phase1', [items[0], PHASE_GREYED] + items[2:])])


# ---- FILTERBIQUAD ----

BIQUAD_FORMS = [
    # name, filt, low-Q form, isp
    ('hq_lp_p1', 1, False, 1), ('hq_lp_p2', 1, False, 2), ('hq_hp', 2, False, 1), ('hq_bp', 3, False, 1),
    ('hq_bs', 4, False, 1),
    ('lq_lp_p1', 1, True, 1), ('lq_lp_p2', 1, True, 2), ('lq_hp', 2, True, 1), ('lq_bp', 3, True, 1),
    ('lq_bs', 4, True, 1),
]


def biquad_cell(filt, lowq, isp):
    # Integrator A (OA1, output A1) and integrator B (OA2, output Out). A takes In (C1) and Out (C2) on
    # phase ph, the input's, each inverted; C3 hands A1 to B. The low-Q form damps B on ph (C4) and takes
    # the band-pass input into B there (Cp); the high-Q form damps A from Out through C4 for good and takes
    # Cp into A for good. B's direct input Cpp sits on In for good. In the low-Q forms and the high-Q
    # low-pass C3 samples A1 on the other phase and hands it to B on ph. A of the high-Q high-pass,
    # band-pass and band-stop follows In (through Cp, or through Out's direct input and C4) on both
    # phases: there C3 samples A1 on ph and hands it to B on the other, so that the section reads In only
    # on ph, where the stage before it is valid, and B moves on the other phase.
    ph = 'phase%d' % isp
    other = 'phase%d' % (3 - isp)
    c = ['opamp OA A1 N1', 'cap CA1 N1 A1']
    if filt != 4:
        c.append('cap CA2 N1 A1')
    if filt in (1, 4):
        c += inverting_input('C1', 'NT1', 'NB1', 'In', 'N1', ph, '1')
    c += inverting_input('C2', 'NT2', 'NB2', 'Out', 'N1', ph, '2')
    c += ['opamp OB Out N2', 'cap CB1 N2 Out', 'cap CB2 N2 Out']
    c += noninverting_input('C3', 'NT3', 'NB3', 'A1', 'N2', ph if not lowq and filt != 1 else other, '3')
    if lowq:
        c += damping('C4', 'NT4', 'NB4', 'N2', ph, ('S4', 'U4'))
        if filt == 3:
            c += inverting_input('Cp', 'NTp', 'NBp', 'In', 'N2', ph, 'p')
    else:
        c += ['cap C4 N1 Out']
        if filt == 3:
            c += ['cap Cp N1 In']
    if filt in (2, 4):
        c += ['cap Cpp N2 In']
    return c


# The largest of 2 sin(t/2) / |e^2jt - p1 e^jt + p2| over 0 < t < pi, by golden section.
# The decay and the angular frequency, per clock period, of the s-plane pole of a complex pair in z
# with sum pa and product pb (0 for real poles).
POLE = [
    'double PoleS(double pb) {',
    '  return -log(pb) / 2.0;',
    '}',
    'double PoleW(double pa, double pb) {',
    '  double w0 = 0.0;',
    '  double cs = pa / (2.0 * sqrt(pb));',
    '  if (cs < 1.0 && cs > -1.0) {',
    '    double sg = PoleS(pb);',
    '    double th = atan2(sqrt(1.0 - cs * cs), cs);',
    '    w0 = sqrt(sg * sg + th * th);',
    '  }',
    '  return w0;',
    '}',
]

BANDPASS_PEAK = [
    'double BandpassAt(double t, double pa, double pb) {',
    '  double re = cos(2.0 * t) - pa * cos(t) + pb;',
    '  double im = sin(2.0 * t) - pa * sin(t);',
    '  return 2.0 * sin(t / 2.0) / sqrt(re * re + im * im);',
    '}',
    'double PeakOfBandpass(double pa, double pb) {',
    '  double lo = 0.0;',
    '  double hi = 3.141592653589793;',
    '  int i = 0;',
    '  while (i < 80) {',
    '    double m1 = lo + (hi - lo) * 0.3819660112501051;',
    '    double m2 = hi - (hi - lo) * 0.3819660112501051;',
    '    if (BandpassAt(m1, pa, pb) < BandpassAt(m2, pa, pb)) lo = m1;',
    '    else hi = m2;',
    '    i = i + 1;',
    '  }',
    '  return BandpassAt((lo + hi) / 2.0, pa, pb);',
    '}',
]


def filter_biquad(family):
    nets = []
    for name, filt, lowq, isp in BIQUAD_FORMS:
        # The low-pass reads In on its sampling phase, every other form on phase 1. The high-pass and the
        # band-stop are the section's value on phase 1 only: on phase 2 their direct input (Cpp) carries
        # In's step of that phase, and the value there has neither the section's zeros nor its gain.
        fl_in = '1 0' if filt != 1 or isp == 1 else '0 1'
        fl_out = '1 0' if filt in (2, 4) else '1 1'
        nets += netlist(name, io_contacts(fl_in, fl_out), [biquad_cell(filt, lowq, isp)])
    phases = 'RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"'
    items = ['RADIO: "filt" "Type" "Lowpass" "Highpass" "Bandpass" "Bandstop"',
             phases,
             'VALUE: "Fo" "Centre frequency (kHz)" 10 "0.001 to 20000"',
             'VALUE: "Q" "Quality factor" 0.7071 "0.01 to 70"',
             'VALUE: "G" "Gain" 1 "0.01 to 100"',
             'VALUE: "Glow" "Gain below the notch" 1 "0.01 to 100"',
             'VALUE: "Ghigh" "Gain above the notch" 1 "0.01 to 100"']
    dialog = ['// Two integrators in a loop. The poles are matched to the requested Fo and Q; the high-Q form',
              '// damps integrator A from the output, the low-Q form damps integrator B.'] + CLOCK + CAP_OF + \
        BANDPASS_PEAK + POLE + ccode.dialog_functions(ccode.loop_functions('')) + [
        'double twoPi = 6.283185307179586;',
        'double fmin = fc / 1000000.0;',
        'double fmax = fc / 8000.0;',
        'double f = Fo;',
        'if (f < fmin) f = fmin;',
        'if (f > fmax) f = fmax;',
        'double w = twoPi * f * 1000.0 / fc;',
        '// The low-Q form needs C4 up to exp(w / Q) - 1 times CB: at most 25 keeps its poles inside the',
        '// unit circle after rounding.',
        'double qmin = w / log(26.0);',
        'if (qmin < 0.01) qmin = 0.01;',
        'double q = Q;',
        'if (q < qmin) q = qmin;',
        '// The pole pair in z: sum a1 and product a2.',
        'double a1 = 0.0;',
        'double a2 = 0.0;',
        'double d = 1.0 / (4.0 * q * q);',
        'if (d < 1.0) {',
        '  double rr = exp(-w / (2.0 * q));',
        '  a1 = 2.0 * rr * cos(w * sqrt(1.0 - d));',
        '  a2 = rr * rr;',
        '} else {',
        '  double sq = w * sqrt(d - 1.0);',
        '  a1 = exp(-w / (2.0 * q) + sq) + exp(-w / (2.0 * q) - sq);',
        '  a2 = exp(-w / q);',
        '}',
        'int lowq = 0;',
        'if (q <= 1.0) lowq = 1;',
        'double bCA1 = 0.0;',
        'double bCB = 0.0;',
        'double bC1 = 0.0;',
        'double bC2 = 0.0;',
        'double bC3 = 0.0;',
        'double bC4 = 0.0;',
        'double bCpp = 0.0;',
        '// Band-stop: the zeros at Fz = Fo sqrt(Glow/Ghigh), at most half the clock; s2 = sin^2(pi Fz/fc).',
        '// The low-Q form keeps its zeros on the unit circle, so it is taken while the capacitors searched',
        '// for it give Fo and Q within 1 %.',
        'double fzmax = fc / 2000.0;',
        'double s2 = 1.0;',
        'if (filt == 4) {',
        '  double fz = f * sqrt(Glow / Ghigh);',
        '  if (fz > fzmax) fz = fzmax;',
        '  s2 = sin(3.141592653589793 * fz * 1000.0 / fc);',
        '  s2 = s2 * s2;',
        '  double l4 = 1.0 / a2 - 1.0;',
        '  double l23 = 2.0 + l4 - a1 * (1.0 + l4);',
        '  if (l23 < 1.0e-9) l23 = 1.0e-9;',
        '  double l3 = BiquadLoopC3(1, 4, w, a1, a2, s2);',
        ] + ['  ' + l for l in ccode.notch_search('CapOf', 'Glow', 'l4', 'l23', 'l3')] + [
        '  double m4 = nC4 / nCB;',
        '  double mp1 = (2.0 + m4 - nC2 * nC3 / (nCA * nCB)) / (1.0 + m4);',
        '  double mp2 = 1.0 / (1.0 + m4);',
        '  double mw = PoleW(mp1, mp2);',
        '  if (mw > 0.0 && fabs(mw / w - 1.0) <= 0.01 && fabs(mw / (2.0 * PoleS(mp2) * q) - 1.0) <= 0.01) lowq = 1;',
        '  if (lowq == 1) {',
        '    bCA1 = nCA;',
        '    bCB = nCB;',
        '    bC1 = nC1;',
        '    bC2 = nC2;',
        '    bC3 = nC3;',
        '    bC4 = nC4;',
        '    bCpp = nCpp;',
        '  }',
        '}',
        'double c4 = 0.0;',
        'double c23 = 0.0;',
        'if (lowq == 1) {',
        '  c4 = 1.0 / a2 - 1.0;',
        '  c23 = 2.0 + c4 - a1 * (1.0 + c4);',
        '} else {',
        '  c23 = 1.0 + a2 - a1;',
        '}',
        'if (c23 < 1.0e-9) c23 = 1.0e-9;',
        '// C2/CA and C3/CB share the loop gain c23 so that integrator A peaks where the output does.',
        'double c3 = BiquadLoopC3(lowq, filt, w, a1, a2, s2);',
        'double c2 = c23 / c3;',
        'if (lowq == 0) c4 = (1.0 - a2) / c3;',
        '// Input branches: C1 (low-pass), Cpp (high-pass), Cp (band-pass).',
        'double c1 = 0.0;',
        'double cpp = 0.0;',
        'double cp = 0.0;',
        'double glo = G;',
        'double ghi = G;',
        'if (filt == 4) { glo = Glow; ghi = Ghigh; }',
        'if (filt == 1 || filt == 4) c1 = glo * c2;',
        '// The high-pass: Kpp = Cpp/CB so that its gain at half the clock, 4 Kpp / (1 + p1 + p2) on phase 1, is G',
        '// (low-Q: Kpp = Cpp/CB/(1 + c4)).',
        'if (filt == 2 || filt == 4) {',
        '  cpp = ghi;',
        '  if (lowq == 1) cpp = ghi * (1.0 + c4 / 2.0);',
        '  if (lowq == 1 && filt == 2) cpp = %s;' % ccode.highpass_cpp('ghi', True),
        '  if (lowq == 0 && filt == 2) cpp = %s;' % ccode.highpass_cpp('ghi', False),
        '}',
        '// Band-stop: K (z - 1)^2 + c1 c3 z over a period in either form, K = Cpp/CB putting its zeros at Fz',
        '// (the low-Q form was searched above).',
        'if (filt == 4) cpp = c1 * c3 / (4.0 * s2);',
        '// Band-pass: near G c4; the sampled peak is set from the rounded capacitors below.',
        'if (filt == 3) cp = 1.1 * G * c4;',
        '// Integrator A carries C1, C2, Cp and, in the high-Q form, C4; CA up to 510 (CA1 alone in band-stop).',
        'double ma = c2;',
        'if (c1 > ma) ma = c1;',
        'if (lowq == 0 && c4 > ma) ma = c4;',
        'if (lowq == 0 && cp > ma) ma = cp;',
        'double camax = 510.0;',
        'if (filt == 4) camax = 255.0;',
        'double CA = 255.0 / ma;',
        'if (CA > camax) CA = camax;',
        'double mb = c3;',
        'if (cpp > mb) mb = cpp;',
        'if (lowq == 1 && c4 > mb) mb = c4;',
        'if (lowq == 1 && cp > mb) mb = cp;',
        'double CB = 255.0 / mb;',
        'if (CB > 510.0) CB = 510.0;',
        'int CA1 = CapOf(CA);',
        'int CA2 = 1;',
        'if (filt != 4) {',
        '  CA1 = CapOf(CA / 2.0 + 0.5);',
        '  CA2 = CapOf(CA - CA1);',
        '}',
        'int CB1 = CapOf(CB / 2.0 + 0.5);',
        'int CB2 = CapOf(CB - CB1);',
        'double ca = CA1 + CA2;',
        'if (filt == 4) ca = CA1;',
        'double cb = CB1 + CB2;',
        ] + ccode.loop_split('lowq == 0') + [
        'int C2 = CapOf(u2);',
        'int C3 = CapOf(u3);',
        'int C1 = 1;',
        'if (filt == 1 || filt == 4) C1 = CapOf(glo * C2);',
        'int C4 = CapOf(c4 * cb);',
        'if (lowq == 0) C4 = CapOf(n34 / u3);',
        'int Cp = CapOf(cp * cb);',
        'if (lowq == 0) Cp = CapOf(cp * ca);',
        'int Cpp = CapOf(cpp * cb);',
        '// Band-stop: the low-Q form as searched; in the high-Q form Cpp from the rounded C1, C3 and CA1,',
        '// CB lower where Cpp would pass 255.',
        'if (filt == 4 && lowq == 1) {',
        '  CA1 = CapOf(bCA1);',
        '  ca = CA1;',
        '  CB1 = CapOf(bCB / 2.0 + 0.5);',
        '  CB2 = CapOf(bCB - CB1);',
        '  cb = CB1 + CB2;',
        '  C1 = CapOf(bC1);',
        '  C2 = CapOf(bC2);',
        '  C3 = CapOf(bC3);',
        '  C4 = CapOf(bC4);',
        '  Cpp = CapOf(bCpp);',
        '}',
        'if (filt == 4 && lowq == 0) {',
        '  // C3 keeps its share of a smaller CB.',
        '  double r3 = C3 / cb;',
        '  int pass = 0;',
        '  double want = 0.0;',
        '  while (pass < 20) {',
        '    double wz = 4.0 * s2 * CA1;',
        '    want = 1.0 * C1 * C3 / wz;',
        '    if (want < 255.5) pass = 20;',
        '    else {',
        '      CB = CB * 254.0 / want;',
        '      CB1 = CapOf(CB / 2.0 + 0.5);',
        '      CB2 = CapOf(CB - CB1);',
        '      cb = CB1 + CB2;',
        '      C3 = CapOf(r3 * cb);',
        '      pass = pass + 1;',
        '    }',
        '  }',
        '  Cpp = CapOf(want);',
        '}',
        '// What the integer capacitors give.',
        'double k2 = C2 / ca;',
        'double k3 = C3 / cb;',
        'double k4 = C4 / cb;',
        'if (lowq == 0) k4 = C4 / ca;',
        'double p1 = 2.0 - k2 * k3 - k3 * k4;',
        'double p2 = 1.0 - k3 * k4;',
        'if (lowq == 1) {',
        '  p1 = (2.0 + k4 - k2 * k3) / (1.0 + k4);',
        '  p2 = 1.0 / (1.0 + k4);',
        '}',
        '// Band-pass: Cp sets the peak of the sampled section, Kp z (z - 1) over its denominator, Kp the',
        '// input branch through integrator B (Cp/CB/(1 + k4), low-Q) or through both (Cp/CA k3, high-Q).',
        'double unit = 0.0;',
        'if (filt == 3) {',
        '  unit = PeakOfBandpass(p1, p2) * k3;',
        '  if (lowq == 1) unit = PeakOfBandpass(p1, p2) / (1.0 + k4);',
        '  if (lowq == 1) Cp = CapOf(G / unit * cb);',
        '  else Cp = CapOf(G / unit * ca);',
        '}',
        'double fr = 0.0;',
        'double qr = 0.0;',
        'if (p2 > 0.0) {',
        '  double disc = p1 * p1 - 4.0 * p2;',
        '  if (disc < 0.0) {',
        '    double rr = sqrt(p2);',
        '    double sg = -log(rr);',
        '    double cs = p1 / (2.0 * rr);',
        '    double th = atan2(sqrt(1.0 - cs * cs), cs);',
        '    double w0 = sqrt(sg * sg + th * th);',
        '    fr = w0 * fc / (twoPi * 1000.0);',
        '    qr = w0 / (2.0 * sg);',
        '  } else {',
        '    double z1 = (p1 + sqrt(disc)) / 2.0;',
        '    double z2 = (p1 - sqrt(disc)) / 2.0;',
        '    if (z1 > 0.0 && z2 > 0.0 && z1 < 1.0) {',
        '      double s1 = -log(z1);',
        '      double s2 = -log(z2);',
        '      double w0 = sqrt(s1 * s2);',
        '      fr = w0 * fc / (twoPi * 1000.0);',
        '      qr = w0 / (s1 + s2);',
        '    }',
        '  }',
        '}',
        'double gr = (1.0 * C1) / C2;',
        'double gh = (1.0 * Cpp) / cb;',
        'if (lowq == 1) gh = 2.0 * Cpp / (cb * (2.0 + k4));',
        '// The high-pass at half the clock on phase 1: 4 Kpp / (4 + 2 k4 - k2 k3) low-Q, 4 Kpp / (4 - 2 k3 k4 - k2 k3)',
        '// high-Q.',
        'if (lowq == 1 && filt == 2) gh = 4.0 * Cpp / (cb * (4.0 + 2.0 * k4 - k2 * k3));',
        'if (lowq == 0 && filt == 2) gh = 4.0 * Cpp / (cb * (4.0 - 2.0 * k3 * k4 - k2 * k3));',
        'if (filt == 2) gr = gh;',
        '// Band-stop: the gain above the notch from where the capacitors put its zeros.',
        'if (filt == 4) {',
        '  double sz = 1.0 * C1 * C3 / (4.0 * CA1 * Cpp);',
        '  double fzr = fzmax;',
        '  if (sz < 1.0) fzr = fc * atan2(sqrt(sz), sqrt(1.0 - sz)) / (3.141592653589793 * 1000.0);',
        '  gh = gr * (fr / fzr) * (fr / fzr);',
        '}',
        'if (filt == 3) {',
        '  gr = Cp / cb * unit;',
        '  if (lowq == 0) gr = Cp / ca * unit;',
        '}',
        'string n = "hq_";',
        'if (lowq == 1) n = "lq_";',
        'if (filt == 1) {',
        '  if (isp == 2) n = n + "lp_p2";',
        '  else n = n + "lp_p1";',
        '}',
        'if (filt == 2) n = n + "hp";',
        'if (filt == 3) n = n + "bp";',
        'if (filt == 4) n = n + "bs";',
        'string r = "CIRCUIT: " + n + "\\n";',
        '// Only the low-pass reads its input on the phase chosen: the other types show the choice greyed.',
        'if (filt == 1) r = r + "DIALOGITEMS: default\\n";',
        'else r = r + "DIALOGITEMS: phase1\\n";',
        'r = r + "NOTES: General\\n";',
        '// The code group of the form: the netlist without its phase.',
        'string g = "hq_";',
        'if (lowq == 1) g = "lq_";',
        'if (filt == 1) g = g + "lp";',
        'if (filt == 2) g = g + "hp";',
        'if (filt == 3) g = g + "bp";',
        'if (filt == 4) g = g + "bs";',
        'r = r + "CODEGROUP: " + g + "\\n";',
        'r = r + "CAPACITOR: CA1 " + StrMake(CA1) + "\\nCAPACITOR: CA2 " + StrMake(CA2) + "\\n";',
        'r = r + "CAPACITOR: CB1 " + StrMake(CB1) + "\\nCAPACITOR: CB2 " + StrMake(CB2) + "\\n";',
        'r = r + "CAPACITOR: C1 " + StrMake(C1) + "\\nCAPACITOR: C2 " + StrMake(C2) + "\\n";',
        'r = r + "CAPACITOR: C3 " + StrMake(C3) + "\\nCAPACITOR: C4 " + StrMake(C4) + "\\n";',
        'r = r + "CAPACITOR: Cp " + StrMake(Cp) + "\\nCAPACITOR: Cpp " + StrMake(Cpp) + "\\n";',
        'r = r + "VALUE: Fo " + StrMake(fr) + "\\nVALUE: Q " + StrMake(qr) + "\\n";',
        '// The gains the chosen form does not use are met as asked.',
        'if (filt == 4) r = r + "VALUE: Glow " + StrMake(gr) + "\\nVALUE: Ghigh " + StrMake(gh) + "\\nVALUE: G " + StrMake(G) + "\\n";',
        'else r = r + "VALUE: G " + StrMake(gr) + "\\nVALUE: Glow " + StrMake(Glow) + "\\nVALUE: Ghigh " + StrMake(Ghigh) + "\\n";',
        'if (haveClock == 1) r = r + "PLIMITS: Fo " + StrMake(fmin) + " " + StrMake(fmax) + "\\n";',
        'if (haveClock == 1) r = r + "PLIMITS: Q " + StrMake(qmin) + " 70\\n";',
        '// Ghigh from Glow with Fz at most half the clock.',
        'double ghmin = 0.01;',
        'if (filt == 4 && Glow * (f / fzmax) * (f / fzmax) > ghmin) ghmin = Glow * (f / fzmax) * (f / fzmax);',
        'if (haveClock == 1) r = r + "PLIMITS: Ghigh " + StrMake(ghmin) + " 100\\n";',
        'return r;']
    # The high-Q high-pass, band-pass and band-stop (hq) take In and Out into A on phase 1 and A1 into B on
    # phase 2; the other forms take A1 into B on the input's phase, phase 1 but for the low-pass.
    sim_lines = [
      'int sw = 0;',
      'int hq = 0;',
      'if (netlist == "hq_hp" || netlist == "hq_bp" || netlist == "hq_bs") hq = 1;',
      'if (filt == 1) {',
      'if ((isp == 1 && CLOCKAPHASE1 == 1) || (isp == 2 && CLOCKAPHASE1 == 0)) sw = 1;',
      '} else if ((CLOCKAPHASE1 != 0 && hq == 0) || (CLOCKAPHASE1 == 0 && hq == 1)) sw = 1;',
      'double sC1 = 0.0;',
      'double sC2 = 0.0;',
      'double sC3 = 0.0;',
      'double sC4 = 0.0;',
      'double sCp = 0.0;',
      'double sCpp = 0.0;',
      'double CA = CA2 + CA1;',
      'if (filt == 4) CA = CA1;',
      'double CB = CB2 + CB1;',
      'if (filt == 2 || filt == 4) sCpp = Cpp / CB;',
      'if (sw == 0) {',
      'if (filt == 1 || filt == 4) sC1 = C1 / CA;',
      'sC2 = C2 / CA;',
      '} else sC3 = C3 / CB;',
      'double @b = 0.0;',
      'double A1 = 0.0;',
      'double @a = 0.0;',
      'if (netlist == "hq_lp_p1" || netlist == "hq_lp_p2") {',
      '@b = 1.0 / CA;',
      'sC4 = @b * C4;',
      'A1 = ((A1out_CLOCKA_1 - sC1 * In_CLOCKA_1) - (sC4 + sC2) * Out_CLOCKA_1) + sC4 * Out_CLOCKA_2;',
    ] + limit('A1') + [
      '@a = A1 * sC3 + Out_CLOCKA_1;',
      '} else if (hq == 1) {',
      '@b = 1.0 / CA;',
      'sC4 = @b * C4;',
      'if (filt == 3) sCp = @b * Cp;',
      '@a = (Out_CLOCKA_1 + sC3 * A1out_CLOCKA_1) - (In_CLOCKA_0 - In_CLOCKA_1) * sCpp;',
    ] + limit('@a') + [
      'A1 = (((A1out_CLOCKA_1 - sC4 * (@a - Out_CLOCKA_1)) - sCp * (In_CLOCKA_0 - In_CLOCKA_1)) - sC2 * @a) - sC1 * In_CLOCKA_0;',
    ] + limit('A1') + [
      '} else {',
      'if (sw == 1) {',
      '  @b = 1.0 / CB;',
      '  sC4 = C4 * @b;',
      '  if (filt == 3) sCp = @b * Cp;',
      '}',
      'A1 = (A1out_CLOCKA_1 - sC1 * In_CLOCKA_1) - sC2 * Out_CLOCKA_1;',
    ] + limit('A1') + [
      '@a = (((A1 * sC3 + Out_CLOCKA_1) - (sCpp + sCp) * In_CLOCKA_0) + sCpp * In_CLOCKA_1) / (sC4 + 1.0);',
      '}',
    ] + limit('@a') + ['return "A1out " + StrMake(A1, 10) + " Out " + StrMake(@a, 10);']
    sim = sim_text(sim_lines, 1305, 2386, 'FILTERBIQUAD', [None, ['r', 'rc', 'rec', 'unit', 'recip', 'inverse']],
                   'Two-integrator switched-capacitor section, low-Q and high-Q forms.')
    return module(family, 'FILTERBIQUAD', 'Biquadratic Filter',
                  'a second-order low-pass, high-pass, band-pass or band-stop section',
                  box_symbol('Filter', '2nd'), nets, items, dialog, sim, simvars=['DOUBLENAME: A1out'],
                  # Lines that fit the dialog's note box; a blank line between paragraphs.
                  notes=['Fo in kHz and Q set the poles; G is the',
                         'pass-band gain (band-pass: at its peak;',
                         'high-pass: at half the CAM clock). Band-stop:',
                         'Glow below and Ghigh above the notch at Fo',
                         'sqrt(Glow/Ghigh), which is kept below half the',
                         'clock; Glow and Fz fix Ghigh. Both forms have',
                         'exact zeros; the low-Q form is taken while its',
                         'capacitors give Fo and Q within 1 %, the',
                         'high-Q form where a very high Q at a high',
                         'clock needs it.',
                         '',
                         'Every form reads its input on phase 1 only',
                         '(the low-pass on the input sampling phase),',
                         'where a high-pass or band-stop stage before it',
                         'is valid.',
                         '',
                         'The band-stop and the high-pass give the',
                         "filter's value on phase 1 only. A CAM that",
                         'reads their output on Phase 2 gets no notch',
                         'from a band-stop, and from a high-pass neither',
                         'its gain nor its stop band: set such a CAM to',
                         'read on Phase 1.',
                         '',
                         'Version 1.4.0 keeps integrator A within the',
                         "output's swing; 1.3.0 mends the gain of the",
                         'high-Q high-pass and the simulation of the',
                         'low-Q band-pass at Phase 2. A filter that',
                         'QuorlexFilter made with an earlier version',
                         'keeps the earlier response: send the design',
                         'again from QuorlexFilter.'],
                  ccode=ccode.biquad(),
                  lists=[('phase1', [items[0], PHASE_GREYED] + items[2:])])


# ---- shared pieces of the later CAMs ----

def two_phase(isp):
    # The phase words of a stage active on phase isp and of the other phase.
    return 'phase%d' % isp, 'phase%d' % (3 - isp)


def input_contacts(names, flags, total):
    # Inputs Input1 .. Input<total> down the left side, each in its own place whichever are present.
    step = 40 // (total + 1)
    return ['INPUT: %s %s left 0 %d' % (n, flags, step * int(n[5:])) for n in names]


# A capacitor count near a ratio to a unit, and its relative error.
NEAR = [
    'int Near(double g, int k) {',
    '  int c = floor(g * k + 0.5);',
    '  if (c < 1) c = 1;',
    '  if (c > 255) c = 255;',
    '  return c;',
    '}',
    'double RelErr(double g, int k) {',
    '  return fabs(g - (1.0 * Near(g, k)) / k) / g;',
    '}',
]


def common_unit(gains):
    # The common feedback capacitor of a summer: the largest one whose worst relative error over the
    # used inputs is smallest. gains: (condition, gain) pairs.
    out = ['double best = 1.0e30;', 'int Cout = 255;', 'int k = 255;', 'while (k >= 1) {', '  double e = 0.0;']
    for cond, g in gains:
        test = 'if (%s) ' % cond if cond else ''
        out.append('  %sif (RelErr(%s, k) > e) e = RelErr(%s, k);' % (test, g, g))
    out += ['  if (e < best) { best = e; Cout = k; }', '  k = k - 1;', '}']
    return out


def branch(cap, node, inp, sampled_phase, inverting, n, damped=False):
    # One input branch into the op-amp input N1. Inverting: the bottom plate takes the input on the
    # active phase (the charge of the same event); across a reset op-amp the top plate stays on N1, into a
    # damped one it is switched too. Non-inverting: both plates switched, the input sampled on the other
    # phase and handed over on the active one (the charge of the earlier event).
    act, other = sampled_phase
    if inverting and damped:
        return inverting_input(cap, 'T' + n, 'B' + n, inp, 'N1', act, n, ('S', 'U'))
    if inverting:
        return ['cap %s N1 B%s' % (cap, n), 'dynswitch3 S%s B%s %s SigGnd clockA %s' % (n, n, inp, act)]
    return ['cap %s T%s B%s' % (cap, n, n), 'dynswitch3 S%s B%s %s SigGnd clockA %s' % (n, n, inp, other),
            'dynswitch3 U%s T%s SigGnd N1 clockA %s' % (n, n, other)]


# ---- SampleHold ----

def sample_hold(family):
    nets = []
    for isp in (1, 2):
        ph, other = two_phase(isp)
        # Csamp takes the input on the sampling phase and is laid across the op-amp on the other; Chold
        # keeps the output while Csamp samples.
        cell = ['opamp OA Out N1', 'cap Csamp T1 B1', 'dynswitch3 SB B1 In Out clockA %s' % ph,
                'dynswitch3 ST T1 SigGnd N1 clockA %s' % ph, 'cap Chold N1 Out']
        fl_in, fl_out = ('1 0', '0 1') if isp == 1 else ('0 1', '1 0')
        nets += netlist('p%d' % isp, io_contacts(fl_in, fl_out), [cell])
    items = ['RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"']
    dialog = ['// The sampling capacitor large, the holding one small: the output follows the sample',
              '// within Chold/(Csamp + Chold).',
              'string n = "p1";', 'if (isp == 2) n = "p2";',
              'string r = "CIRCUIT: " + n + "\\n";',
              'r = r + "CAPACITOR: Csamp 255\\nCAPACITOR: Chold 1\\n";',
              'return r;']
    sim = sim_text([['double @a = Out_CLOCKA_1;',
                     'if (%s || (isp == 2 && CLOCKAPHASE1 != 0)) @a = In_CLOCKA_1;' % c] +
                    limit('@a') + ['return "Out " + StrMake(@a, 10);']
                    for c in ('(isp == 1 && CLOCKAPHASE1 != 1)', '((isp == 1) && CLOCKAPHASE1 != 1)',
                              '((isp == 1) && (CLOCKAPHASE1 != 1))')], 201, 243, 'SampleHold', [None],
                   'Sample and hold.', squeeze=True)
    return module(family, 'SampleHold', 'Sample and Hold', 'a sample-and-hold stage',
                  box_symbol('SH', 'S/H'), nets, items, dialog, sim,
                  notes=['The input sampled on one clock phase is held at the output until the next sample.'])


# ---- GainInvHold ----

def hold_stage(ph, other, input_cap):
    # Cin and Cout on the op-amp on the active phase, both discharged on the other, where Chold, which
    # followed the output, is laid across the op-amp and keeps it.
    c = ['opamp OA Out N1'] + input_cap
    c += ['cap Cout1 T2 B2'.replace('Cout1', '@fb'), 'dynswitch3 S2 T2 N1 SigGnd clockA %s' % ph,
          'dynswitch3 U2 B2 Out SigGnd clockA %s' % ph,
          'cap Chold T3 Out', 'dynswitch3 S3 T3 N1 SigGnd clockA %s' % other]
    return c


def gain_inv_hold(family):
    nets = []
    for isp in (1, 2):
        ph, other = two_phase(isp)
        cin = ['cap Cin T1 B1', 'dynswitch3 S1 B1 In SigGnd clockA %s' % ph,
               'dynswitch3 U1 T1 N1 SigGnd clockA %s' % ph]
        cell = [l.replace('@fb', 'Cout') for l in hold_stage(ph, other, cin)]
        fl = '1 0' if isp == 1 else '0 1'
        nets += netlist('p%d' % isp, io_contacts(fl, fl), [cell])
    items = ['RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"',
             'VALUE: "G" "Gain" 1 "0.01 to 100"']
    dialog = ['// The capacitor ratio nearest the gain; the holding capacitor as large as Cout.'] + CHOOSE_RATIO + [
        'ChooseCapRatio(G);',
        'double g = (1.0 * ratioTop) / ratioBottom;',
        'string n = "p1";', 'if (isp == 2) n = "p2";',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(ratioTop) + "\\nCAPACITOR: Cout " + StrMake(ratioBottom) + "\\n";',
        'r = r + "CAPACITOR: Chold " + StrMake(ratioBottom) + "\\nCODEGROUP: Gain\\n";',
        'r = r + "VALUE: G " + StrMake(g) + "\\n";',
        'return r;']
    sim = sim_text(['int @b = 0;',
                    'if (isp == 2) @b = 1;',
                    'double @a = 0.0;',
                    'if (CLOCKAPHASE1 == @b) @a = Out_CLOCKA_1;',
                    'else @a = -((Cin / Cout) * In_CLOCKA_0);'] + limit('@a') +
                   ['return "Out " + StrMake(@a, 10);'], 249, 296, 'GainInvHold', [None, HOLD],
                   'Inverting gain, held on the other phase.', squeeze=True)
    return module(family, 'GainInvHold', 'Inverting Gain with Hold', 'an inverting gain held on the other clock phase',
                  triangle_symbol('Gain', '-G'), nets, items, dialog, sim,
                  notes=['Out = -G In on the input sampling phase; the output keeps that value on the other phase.'],
                  ccode=ccode.gain(['Chold']))


# ---- GainInv2Stage ----

def gain_inv_2stage(family):
    # The first op-amp's line carries the clock word (no switch does).
    cell = ['opamp OA M N1 clockA', 'cap Cin N1 In', 'cap C2 N1 M',
            'opamp OB Out N2', 'cap C3 N2 M', 'cap Cout N2 Out']
    nets = netlist('main', io_contacts('1 1', '1 1'), [cell])
    # Each stage is limited at 3.85 V; VL stays a declared double of the simulation, no dialog item.
    items = ['VALUE: "G" "Gain" 1 "0.01 to 1000"']
    dialog = ['// Two inverting stages, each near the square root of the gain; the second takes what the',
              '// first one missed.'] + CHOOSE_RATIO + [
        'ChooseCapRatio(sqrt(G));',
        'int Cin = ratioTop;',
        'int C2 = ratioBottom;',
        'double g1 = (1.0 * Cin) / C2;',
        'ChooseCapRatio(G / g1);',
        'double g = g1 * ratioTop / ratioBottom;',
        'string r = "CIRCUIT: main\\nCODEGROUP: Gain\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(Cin) + "\\nCAPACITOR: C2 " + StrMake(C2) + "\\n";',
        'r = r + "CAPACITOR: C3 " + StrMake(ratioTop) + "\\nCAPACITOR: Cout " + StrMake(ratioBottom) + "\\n";',
        'r = r + "VALUE: G " + StrMake(g) + "\\n";',
        'return r;']
    sim = sim_text([init + ['double Vmid = ' + first] + limit('Vmid', '3.85') +
                    [decl + second] + limit('@a', '3.85') + ['return "Out " + StrMake(@a, 10);']
                    for init, decl in (([], 'double @a = '), (['double @a = 0.0;'], '@a = '))
                    for first in ('-((Cin / C2) * In_CLOCKA_0);', '-(Cin / C2 * In_CLOCKA_0);')
                    for second in ('-((Vmid / Cout) * C3);', '-(Vmid / Cout * C3);')],
                   214, 263, 'GainInv2Stage', [None],
                   'Two inverting stages.', squeeze=True)
    # aCin, aC2, aC3 and aCout are declared for the compiled set; the step does not read them.
    declared = ['VALUE: "%s" "%s" 1 "1 to 255"' % n for n in
                (('aCin', 'Input capacitor'), ('aC2', 'Second-stage input capacitor'),
                 ('aC3', 'Second-stage feedback capacitor'), ('aCout', 'Feedback capacitor'))]
    # The stage limit is fixed at 3.85 V: declared for the compiled set, never offered in the dialog.
    declared.append('VALUE: "VL" "Stage output limit (V)" 3.85 "0 to 3.85"')
    return module(family, 'GainInv2Stage', 'Two Stage Gain', 'a gain of two inverting stages',
                  triangle_symbol('Gain', 'G'), nets, items, dialog, sim,
                  notes=['Out = G In through two inverting stages, each limited to 3.85 V.'], declared=declared,
                  ccode=ccode.two_stage_gain())


# ---- GainNonInvPhase ----

def gain_noninv_phase(family):
    # An inverting unity stage, then an inverting stage whose input capacitance grows by Cout1a and
    # Cout1b on phase 1: gain (Cout1 + Cout1a + Cout1b)/Cout1 on phase 1, unity on phase 2.
    cell = ['opamp OA M N1', 'cap Cout2 N1 In', 'cap Cout2a N1 M',
            'opamp OB Out N2', 'cap Cout1 N2 M', 'cap Cout1a N2 B2', 'dynswitch3 S2 B2 M SigGnd clockA phase1',
            'cap Cout1b N2 B3', 'dynswitch3 S3 B3 M SigGnd clockA phase1', 'cap Cout2b N2 Out']
    nets = netlist('main', io_contacts('1 1', '1 1'), [cell])
    items = ['RADIO: "outp" "Gain applied on" "Phase 1"',
             'VALUE: "z" "Gain on phase 1" 2 "1.01 to 100"']
    dialog = ['// The unit Cout1 and the added capacitance nearest (z - 1) units, split over Cout1a and Cout1b.',
              'double best = 1.0e30;',
              'int unit = 255;',
              'int added = 2;',
              'int k = 255;',
              'while (k >= 1) {',
              '  int a = floor((z - 1.0) * k + 0.5);',
              '  if (a < 2) a = 2;',
              '  if (a > 510) a = 510;',
              '  double e = fabs(z - (1.0 * (k + a)) / k) / z;',
              '  if (e < best) { best = e; unit = k; added = a; }',
              '  k = k - 1;',
              '}',
              'int Cout1a = (added + 1) / 2;',
              'int Cout1b = added - Cout1a;',
              'double g = (1.0 * (unit + added)) / unit;',
              'string r = "CIRCUIT: main\\nCODEGROUP: Gain\\n";',
              'r = r + "CAPACITOR: Cout1 " + StrMake(unit) + "\\nCAPACITOR: Cout1a " + StrMake(Cout1a) + "\\n";',
              'r = r + "CAPACITOR: Cout1b " + StrMake(Cout1b) + "\\nCAPACITOR: Cout2 " + StrMake(unit) + "\\n";',
              'r = r + "CAPACITOR: Cout2a " + StrMake(unit) + "\\nCAPACITOR: Cout2b " + StrMake(unit) + "\\n";',
              'r = r + "VALUE: z " + StrMake(g) + "\\n";',
              'return r;']
    gain = '((Cout1b + Cout1a + Cout1) / Cout1) * In_CLOCKA_0;'
    sim = sim_text([phase + step + limit('@a') + ['return "Out " + StrMake(@a, 10);']
                    for phase in (['int VALIDonPhase1 = 0;', 'if (outp == 1) VALIDonPhase1 = 0;',
                                   'else VALIDonPhase1 = 0;'],
                                  ['int VALIDonPhase1 = 0;', 'if (outp == 2) VALIDonPhase1 = 0;'])
                    for step in (['double @a = 0.0;', 'if (CLOCKAPHASE1 == VALIDonPhase1) @a = In_CLOCKA_0;',
                                  'else @a = ' + gain],
                                 ['double @a = In_CLOCKA_0;', 'if (CLOCKAPHASE1 != VALIDonPhase1) @a = ' + gain])],
                   256, 389, 'GainNonInvPhase', [None],
                   'Gain switched by the clock phase.', squeeze=True)
    return module(family, 'GainNonInvPhase', 'Phase Switched Gain', 'a non-inverting gain applied on clock phase 1',
                  triangle_symbol('Gain', 'z'), nets, items, dialog, sim,
                  notes=['Out = z In on clock phase 1 and Out = In on phase 2.'],
                  ccode=ccode.phase_gain())


# ---- Differentiator ----

def differentiator(family):
    nets = []
    for isp in (1, 2):
        ph, other = two_phase(isp)
        cin = ['cap Cin T1 In', 'dynswitch3 S1 T1 N1 SigGnd clockA %s' % ph]
        cell = [l.replace('@fb', 'Cout1') for l in hold_stage(ph, other, cin)]
        nets += netlist('hold_p%d' % isp, io_contacts('1 1', '1 0' if isp == 1 else '0 1'), [cell])
    # Without hold: Cout1 and Cout2 take turns across the op-amp, each discharged on the other phase.
    cell = ['opamp OA Out N1', 'cap Cin N1 In',
            'cap Cout1 T2 B2', 'dynswitch3 S2 T2 N1 SigGnd clockA phase1', 'dynswitch3 U2 B2 Out SigGnd clockA phase1',
            'cap Cout2 T3 B3', 'dynswitch3 S3 T3 N1 SigGnd clockA phase2', 'dynswitch3 U3 B3 Out SigGnd clockA phase2']
    nets += netlist('track', io_contacts('1 1', '1 1'), [cell])
    items = ['RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"',
             'RADIO: "hold" "Hold on the other phase" "Yes" "No"',
             'VALUE: "K" "Gain on the change of the input" 1 "0.01 to 100"']
    dialog = ['// Out = -K times the change of the input since the previous clock event.'] + CHOOSE_RATIO + [
        'ChooseCapRatio(K);',
        'double g = (1.0 * ratioTop) / ratioBottom;',
        'string n = "track";',
        'if (hold == 1) {',
        '  if (isp == 2) n = "hold_p2";',
        '  else n = "hold_p1";',
        '}',
        'string group = "Track";',
        'if (hold == 1) group = "Hold";',
        'string r = "CIRCUIT: " + n + "\\nCODEGROUP: " + group + "\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(ratioTop) + "\\nCAPACITOR: Cout1 " + StrMake(ratioBottom) + "\\n";',
        'r = r + "CAPACITOR: Cout2 " + StrMake(ratioBottom) + "\\nCAPACITOR: Chold " + StrMake(ratioBottom) + "\\n";',
        'r = r + "VALUE: K " + StrMake(g) + "\\n";',
        'return r;']
    sim = sim_text(['int @b = 1;',
                    'if (isp == 1) @b = 0;',
                    'double @a = 0.0;',
                    'if (hold == 1 && CLOCKAPHASE1 == @b) {',
                    '@a = Out_CLOCKA_1;',
                    '} else {',
                    '@a = ((In_CLOCKA_1 - In_CLOCKA_0) / Cout1) * Cin;'] + limit('@a') +
                   ['}', 'return "Out " + StrMake(@a, 10);'], 260, 341, 'Differentiator', [None, HOLD],
                   'Differencing gain with an optional hold.', squeeze=True)
    return module(family, 'Differentiator', 'Differentiator', 'a differencing gain with an optional hold',
                  box_symbol('Diff', 'd/dt'), nets, items, dialog, sim,
                  notes=['Out = -K (In now - In at the previous clock event); with hold the output keeps',
                         'its value on the other phase.'],
                  ccode=ccode.differentiator())


# ---- SumInv ----

def sum_inv(family):
    nets = []
    for name, inputs in (('two', 2), ('three', 3)):
        names = ['Input%d' % (i + 1) for i in range(inputs)]
        # The op-amp line carries the clock word (no switch does).
        cell = ['opamp OA Out N1 clockA', 'cap C1 N1 Input1', 'cap C2 N1 Input2']
        if inputs == 3:
            cell.append('cap C3 N1 Input3')
        cell.append('cap Cout N1 Out')
        nets += netlist(name, input_contacts(names, '1 1', 3) + ['OUTPUT: Out 1 1 right 60 20'], [cell])
    items = ['RADIO: "in3" "Input 3" "Off" "On"',
             'VALUE: "G1" "Gain of input 1" 1 "0.01 to 100"',
             'VALUE: "G2" "Gain of input 2" 1 "0.01 to 100"',
             'VALUE: "G3" "Gain of input 3" 1 "0.01 to 100"']
    dialog = ['// One feedback capacitor for all inputs, chosen for the smallest worst error of the gains.'] + NEAR + \
        common_unit([('', 'G1'), ('', 'G2'), ('in3 == 2', 'G3')]) + [
        'int C1 = Near(G1, Cout);', 'int C2 = Near(G2, Cout);', 'int C3 = Near(G3, Cout);',
        'string n = "two";', 'if (in3 == 2) n = "three";',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: C1 " + StrMake(C1) + "\\nCAPACITOR: C2 " + StrMake(C2) + "\\n";',
        'r = r + "CAPACITOR: C3 " + StrMake(C3) + "\\nCAPACITOR: Cout " + StrMake(Cout) + "\\n";',
        'r = r + "VALUE: G1 " + StrMake((1.0 * C1) / Cout) + "\\nVALUE: G2 " + StrMake((1.0 * C2) / Cout) + "\\n";',
        'r = r + "VALUE: G3 " + StrMake((1.0 * C3) / Cout) + "\\n";',
        'return r;']
    sim = sim_text(['double @b = 1.0 / Cout;',
                    'double @a = -((Input1_CLOCKA_0 * C1 + Input2_CLOCKA_0 * C2) * @b);',
                    'if (in3 == 2) @a = @a - (Input3_CLOCKA_0 * C3) * @b;'] + limit('@a') +
                   ['return "Out " + StrMake(@a, 10);'], 201, 240, 'SumInv', [None, ['r', 'rc', 'rec', 'unit', 'recip', 'inverse', 'reciprocal']],
                   'Inverting summer.', squeeze=True)
    # aC1, aC2, aC3 and aCout are declared for the compiled set; the step does not read them.
    declared = ['VALUE: "%s" "%s" 1 "1 to 255"' % n for n in
                (('aC1', 'Input 1 capacitor'), ('aC2', 'Input 2 capacitor'), ('aC3', 'Input 3 capacitor'),
                 ('aCout', 'Feedback capacitor'))]
    return module(family, 'SumInv', 'Inverting Summer', 'an inverting summer of two or three inputs',
                  box_symbol('Sum', '-Sum'), nets, items, dialog, sim,
                  notes=['Out = -(G1 Input1 + G2 Input2 + G3 Input3), the third input when switched on.'],
                  declared=declared)


# ---- the clocked summers ----

def summer_netlists(prefix_inputs, outp_phase, damped):
    """prefix_inputs: per input a code 'n' (non-inverting), 'i' (inverting) or 'o' (off)."""
    caps = ['CinA', 'CinB', 'CinC', 'CinD']
    isp = outp_phase
    act, other = two_phase(isp)
    cell = ['opamp OA Out N1']
    used = []
    for k, code in enumerate(prefix_inputs):
        if code == 'o':
            continue
        inp = 'Input%d' % (k + 1)
        used.append(inp)
        cell += branch(caps[k], 'N1', inp, (act, other), code == 'i', str(k + 1), damped)
    if damped:
        # Lossy integrator: Cint across the op-amp, Cout discharged on the other phase and laid across it on
        # the active one (the damping).
        cell += ['cap Cint N1 Out', 'cap Cout T9 B9', 'dynswitch3 S9 T9 N1 SigGnd clockA %s' % act,
                 'dynswitch3 U9 B9 Out SigGnd clockA %s' % act]
    else:
        # Cout across the op-amp, reset on the zero phase.
        cell += ['cap Cout N1 Out', 'dynswitch2 RZ N1 Out clockA %s' % other]
    fin = '1 1'
    fout = '1 0' if isp == 1 else '0 1'
    return input_contacts(used, fin, len(prefix_inputs)) + ['OUTPUT: Out %s right 60 20' % fout], [cell]


def summer_name_equations(inputs):
    out = ['string n = "";']
    for k, two in enumerate(inputs):
        v = 'in%d' % (k + 1)
        if two:
            out.append('if (%s == 1) n = n + "n"; else n = n + "i";' % v)
        else:
            out.append('if (%s == 1) n = n + "o"; else if (%s == 2) n = n + "n"; else n = n + "i";' % (v, v))
    out += ['if (outp == 2) n = n + "_p2";', 'else n = n + "_p1";']
    return out


def sum_combinations(inputs):
    import itertools
    choices = [('n', 'i') if two else ('o', 'n', 'i') for two in inputs]
    return [''.join(c) for c in itertools.product(*choices)]


SUM_NAMES = ['s', 'sum', 'acc', 'total', 'charge', 'sumIn', 'inputSum', 'chargeSum', 'weightedSum', 'sumOfCharges']


def sum_step(v):
    return [l.replace('@s', v) for l in ['if (in1 == 1) @s = CinA * Input1_CLOCKA_1;',
            'else @s = -(CinA * Input1_CLOCKA_0);',
            'if (in2 == 1) @s = @s + CinB * Input2_CLOCKA_1;',
            'else @s = @s - CinB * Input2_CLOCKA_0;',
            'if (in3 == 2) @s = @s + Input3_CLOCKA_1 * CinC;',
            'else if (in3 == 3) @s = @s - Input3_CLOCKA_0 * CinC;']]

SUM_ITEMS = ['RADIO: "in1" "Input 1" "Non-inverting" "Inverting"',
             'RADIO: "in2" "Input 2" "Non-inverting" "Inverting"',
             'RADIO: "in3" "Input 3" "Off" "Non-inverting" "Inverting"']


def sum_half_cycle4(family):
    shape = [True, True, False, False]
    nets = []
    for code in sum_combinations(shape):
        for outp in (1, 2):
            contacts, cells = summer_netlists(code, outp, False)
            nets += netlist('%s_p%d' % (code, outp), contacts, cells)
    items = SUM_ITEMS + ['RADIO: "in4" "Input 4" "Off" "Non-inverting" "Inverting"',
                         'RADIO: "outp" "Output phase" "Phase 1" "Phase 2"'] + \
        ['VALUE: "G%d" "Gain of input %d" 1 "0.01 to 100"' % (k, k) for k in range(1, 5)]
    dialog = ['// The netlist from the input choices and the output phase; one feedback capacitor for all',
              '// inputs, chosen for the smallest worst error of the gains in use.'] + NEAR + \
        common_unit([('', 'G1'), ('', 'G2'), ('in3 != 1', 'G3'), ('in4 != 1', 'G4')]) + [
        'int CinA = Near(G1, Cout);', 'int CinB = Near(G2, Cout);', 'int CinC = Near(G3, Cout);',
        'int CinD = Near(G4, Cout);'] + summer_name_equations(shape) + [
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: CinA " + StrMake(CinA) + "\\nCAPACITOR: CinB " + StrMake(CinB) + "\\n";',
        'r = r + "CAPACITOR: CinC " + StrMake(CinC) + "\\nCAPACITOR: CinD " + StrMake(CinD) + "\\n";',
        'r = r + "CAPACITOR: Cout " + StrMake(Cout) + "\\n";',
        'r = r + "VALUE: G1 " + StrMake((1.0 * CinA) / Cout) + "\\nVALUE: G2 " + StrMake((1.0 * CinB) / Cout) + "\\n";',
        'r = r + "VALUE: G3 " + StrMake((1.0 * CinC) / Cout) + "\\nVALUE: G4 " + StrMake((1.0 * CinD) / Cout) + "\\n";',
        'return r;']
    sim = sim_text(['int @b = 0;',
                    'if (outp == 2) @b = 1;',
                    'double @a = 0.0;',
                    'if (CLOCKAPHASE1 == @b) {',
                    '@a = 0.0;',
                    '} else {',
                    'double @c = 0.0;'] + sum_step('@c') + [
                    'if (in4 == 2) @c = @c + Input4_CLOCKA_1 * CinD;',
                    'else if (in4 == 3) @c = @c - Input4_CLOCKA_0 * CinD;',
                    '@a = @c / Cout;'] + limit('@a') +
                   ['}', 'return "Out " + StrMake(@a, 10);'], 523, 641, 'SumHalfCycle4', [None, ZERO, SUM_NAMES],
                   'Four-input summer valid on one clock phase, zero on the other.', squeeze=True)
    return module(family, 'SumHalfCycle4', 'Half Cycle Summer', 'a summer of up to four inputs valid on one clock phase',
                  box_symbol('Sum', 'Sum'), nets, items, dialog, sim,
                  notes=['Out = the sum of Gk Inputk (non-inverting: the input sampled one phase earlier;',
                         'inverting: -Gk Inputk), valid on the output phase and zero on the other.'])


def sum_filter3(family):
    shape = [True, True, False]
    nets = []
    for code in sum_combinations(shape):
        for outp in (1, 2):
            contacts, cells = summer_netlists(code, outp, True)
            nets += netlist('%s_p%d' % (code, outp), contacts, cells)
    items = SUM_ITEMS + ['RADIO: "outp" "Output phase" "Phase 1" "Phase 2"',
                         'VALUE: "Fo" "Corner frequency (kHz)" 10 "0.001 to 20000"'] + \
        ['VALUE: "G%d" "Gain of input %d" 1 "0.01 to 100"' % (k, k) for k in range(1, 4)]
    dialog = ['// A damped summing integrator: the pole from Cout/Cint, the DC gain of input k from its',
              '// capacitor over Cout.'] + CLOCK + CAP_OF + [
        'double twoPi = 6.283185307179586;',
        'double fmin = fc * log(1.0 + 1.0 / 255.0) / (twoPi * 1000.0);',
        'double fmax = fc / 4000.0;',
        'double f = Fo;',
        'if (f < fmin) f = fmin;',
        'if (f > fmax) f = fmax;',
        'double a = exp(twoPi * f * 1000.0 / fc) - 1.0;',
        'double m = 1.0;',
        'if (a > m) m = a;',
        'if (a * G1 > m) m = a * G1;',
        'if (a * G2 > m) m = a * G2;',
        'if (in3 != 1 && a * G3 > m) m = a * G3;',
        'int Cint = CapOf(255.0 / m);',
        'int Cout = CapOf(a * Cint);',
        'int CinA = CapOf(G1 * a * Cint);',
        'int CinB = CapOf(G2 * a * Cint);',
        'int CinC = CapOf(G3 * a * Cint);',
        'double fr = fc * log(1.0 + (1.0 * Cout) / Cint) / (twoPi * 1000.0);'] + summer_name_equations(shape) + [
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: CinA " + StrMake(CinA) + "\\nCAPACITOR: CinB " + StrMake(CinB) + "\\n";',
        'r = r + "CAPACITOR: CinC " + StrMake(CinC) + "\\nCAPACITOR: Cint " + StrMake(Cint) + "\\n";',
        'r = r + "CAPACITOR: Cout " + StrMake(Cout) + "\\nVALUE: Fo " + StrMake(fr) + "\\n";',
        'r = r + "VALUE: G1 " + StrMake((1.0 * CinA) / Cout) + "\\nVALUE: G2 " + StrMake((1.0 * CinB) / Cout) + "\\n";',
        'r = r + "VALUE: G3 " + StrMake((1.0 * CinC) / Cout) + "\\n";',
        'if (haveClock == 1) r = r + "PLIMITS: Fo " + StrMake(fmin) + " " + StrMake(fmax) + "\\n";',
        'return r;']
    sim = sim_text(['double sC1Vin = 0.0;',
                    'double sC2 = 0.0;',
                    'if ((outp == 1 && CLOCKAPHASE1 != 0) || (outp == 2 && CLOCKAPHASE1 == 0)) {',
                    'double @c = 1.0 / Cint;',
                    'sC2 = Cout * @c;',
                    'double @b = 0.0;'] + sum_step('@b') + [
                    'sC1Vin = @c * @b;',
                    '}',
                    'double @a = (sC1Vin + Out_CLOCKA_1) / (sC2 + 1.0);'] + limit('@a') +
                   ['return "Out " + StrMake(@a, 10);'], 487, 599, 'SumFilter3', [None, SUM_NAMES, ['r', 'rc', 'rec', 'unit', 'recip', 'inverse']],
                   'Three-input summing filter.', squeeze=True)
    return module(family, 'SumFilter3', 'Summing Filter', 'a first-order low-pass summer of up to three inputs',
                  box_symbol('Sum', 'Sum 1st'), nets, items, dialog, sim,
                  notes=['A damped summing integrator: DC gain Gk for input k (inverting: -Gk), corner Fo in kHz.'])


# ---- BilinearAllpass ----

def bilinear_allpass(family):
    # The first-order section with a third mode: Cin direct and Cout taking the input on phase 2 and
    # laid across the op-amp on phase 1 give (a - s)/(a + s), a phase shifter of unity gain.
    nets = []
    for kind in ('lp', 'hp'):
        for isp in (1, 2):
            ph = 'phase%d' % isp
            cell = ['opamp OA Out N1']
            if kind == 'lp':
                cell += inverting_input('Cin', 'NI', 'NB', 'In', 'N1', ph, 'I')
            else:
                cell += ['cap Cin N1 In']
            # Cout is discharged on the other phase and laid across the op-amp on this one: the damping, on
            # phase 1 in the high-pass whatever the input's phase, as the simulation has it.
            cell += ['cap Cint N1 Out'] + damping('Cout', 'NT', 'NO', 'N1', ph if kind == 'lp' else 'phase1', ('SD', 'SO'))
            nets += netlist('%s_p%d' % (kind, isp), bilinear_contacts(kind, isp), [cell])
    cell = ['opamp OA Out N1', 'cap Cin N1 In', 'cap Cint N1 Out', 'cap Cout NT NB',
            'dynswitch3 SD NT N1 SigGnd clockA phase1', 'dynswitch3 SB NB Out In clockA phase1']
    nets += netlist('ap', io_contacts('1 1', '1 1'), [cell])
    items = ['RADIO: "filt" "Type" "Lowpass" "Highpass" "Allpass"',
             'RADIO: "isp" "Input sampling phase" "Phase 1" "Phase 2"',
             'VALUE: "Fo" "Corner frequency (kHz)" 10 "0.001 to 20000"',
             'VALUE: "G" "Gain" 1 "0.01 to 100"']
    dialog = ['// A damped integrator: the pole from Cout/Cint, the gain from Cin. Allpass: DC gain 1 and',
              '// high-frequency gain -G, a phase of -90 degrees at Fo when G is 1.'] + CLOCK + CAP_OF + [
        'double twoPi = 6.283185307179586;',
        'double fmin = fc * log(1.0 + 1.0 / 255.0) / (twoPi * 1000.0);',
        'double fmax = fc / 4000.0;',
        'double f = Fo;',
        'if (f < fmin) f = fmin;',
        'if (f > fmax) f = fmax;',
        'double a = exp(twoPi * f * 1000.0 / fc) - 1.0;',
        'double c = G * a;',
        'if (filt != 1) c = G * (1.0 + a / 2.0);',
        'double m = 1.0;',
        'if (a > m) m = a;',
        'if (c > m) m = c;',
        'int Cint = CapOf(255.0 / m);',
        'int Cout = CapOf(a * Cint);',
        'int Cin = CapOf(c * Cint);',
        'double ra = (1.0 * Cout) / Cint;',
        'double fr = fc * log(1.0 + ra) / (twoPi * 1000.0);',
        'double gr = (1.0 * Cin) / Cout;',
        'if (filt != 1) gr = 2.0 * Cin / (Cint * (2.0 + ra));',
        'string n = "lp";',
        'if (filt == 2) n = "hp";',
        'if (filt == 3) n = "ap";',
        'else if (isp == 2) n = n + "_p2";',
        'else n = n + "_p1";',
        'string r = "CIRCUIT: " + n + "\\n";',
        '// Only the low-pass reads its input on the phase chosen: the other types show the choice greyed.',
        'if (filt == 1) r = r + "DIALOGITEMS: default\\n";',
        'else r = r + "DIALOGITEMS: phase1\\n";',
        'r = r + "NOTES: General\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(Cin) + "\\nCAPACITOR: Cout " + StrMake(Cout) + "\\n";',
        'r = r + "CAPACITOR: Cint " + StrMake(Cint) + "\\n";',
        'r = r + "VALUE: Fo " + StrMake(fr) + "\\nVALUE: G " + StrMake(gr) + "\\n";',
        'if (haveClock == 1) r = r + "PLIMITS: Fo " + StrMake(fmin) + " " + StrMake(fmax) + "\\n";',
        'return r;']
    sim = sim_text(['double @a = 0.0;',
                    'double @b = 0.0;',
                    'double @c = 0.0;',
                    'double sC3 = 0.0;',
                    'double r = 1.0 / Cint;',
                    'if (filt == 3) {',
                    '@c = r * Cin;',
                    'if (CLOCKAPHASE1 != 0) { sC3 = r * Cout; @b = sC3; }',
                    '} else if (filt == 2) {',
                    '@c = r * Cin;',
                    'if (CLOCKAPHASE1 != 0) @b = r * Cout;',
                    '} else if ((isp == 1 && CLOCKAPHASE1 != 0) || (isp == 2 && CLOCKAPHASE1 == 0)) {',
                    '@a = r * Cin;',
                    '@b = r * Cout;',
                    '}',
                    'double @d = ((Out_CLOCKA_1 - (@c + @a) * In_CLOCKA_0) + (sC3 + @c) * In_CLOCKA_1) / (@b + 1.0);'] +
                   limit('@d') + ['return "Out " + StrMake(@d, 10);'], 448, 593, 'BilinearAllpass',
                   [['sC1', 'sCin', 'sCsw', 'sCins', 'sCinpt', 'sCinput'], ['sC2', 'sCout', 'sCdamp'],
                    ['sC1p', 'sCinp', 'sCdirect'], None],
                   'First-order switched-capacitor section, second form: low-pass, high-pass, allpass.', squeeze=True)
    return module(family, 'BilinearAllpass', 'Bilinear Allpass Filter',
                  'a first-order low-pass, high-pass or allpass section',
                  box_symbol('Filter', 'AP'), nets, items, dialog, sim,
                  notes=['Low-pass: DC gain -G. High-pass: gain -G at',
                         'high frequencies. Allpass: gain 1 at DC and -G',
                         'at high frequencies, phase -90 degrees at Fo',
                         '(kHz) for G = 1.', ''] + BILINEAR_HIGHPASS_NOTE,
                  lists=[('phase1', [items[0], PHASE_GREYED] + items[2:])])


CAMS = [('VoltageSource', voltage_source), ('GainInv', gain_inv), ('GainHalfCycle', gain_half_cycle),
        ('FILTERBILINEAR', filter_bilinear), ('FILTERBIQUAD', filter_biquad), ('SampleHold', sample_hold),
        ('GainInvHold', gain_inv_hold), ('GainInv2Stage', gain_inv_2stage), ('GainNonInvPhase', gain_noninv_phase),
        ('Differentiator', differentiator), ('SumInv', sum_inv), ('SumHalfCycle4', sum_half_cycle4),
        ('SumFilter3', sum_filter3), ('BilinearAllpass', bilinear_allpass)]


def quoted_words(text):
    return re.findall(r'"([^"]*)"|(\S+)', text)


def words_of(text):
    return [a if a else b for a, b in quoted_words(text)]


def documentation_page(family, text):
    # The page of one CAM, from its definition text: what it does, its parameters with their limits,
    # its contacts, the formula it realises.
    lines = text.split('\n')
    field = lambda key: next((l[len(key):].strip() for l in lines if l.startswith(key)), '')
    ident, title, chips = field('MODULE_ID:'), field('MODULE_NAME:'), field('CHIPVERSION:')
    what = re.match(r'// [^:]*: (.*)\.$', lines[0])
    what = what.group(1) if what else title
    e = html.escape
    items, contacts, notes, realised = [], [], [], []
    section = None
    for l in lines:
        if l.startswith('DIALOGITEMLIST:'):
            section = 'items' if words_of(l)[1] == 'default' else None
        elif l.startswith('ENDDIALOGITEMLIST:'):
            section = None
        elif section == 'items' and l.split(':')[0] in ('VALUE', 'RADIO', 'LUT', 'SARLUT'):
            items.append((l.split(':')[0], words_of(l.split(':', 1)[1])))
        elif l.startswith('DIALOGEQUATIONS:'):
            section = 'equations'
        elif l.startswith('ENDDIALOGEQUATIONS:'):
            section = None
        elif section == 'equations' and l.startswith('//'):
            realised.append(l[2:].strip())
        elif l.startswith('NOTETEXT:'):
            section = 'notes'
        elif l.startswith('ENDNOTETEXT:'):
            section = None
        elif section == 'notes':
            notes.append(l)
        m = re.match(r'^(\w*(?:INPUT|OUTPUT)): (\w+) \d+ \d+ (left|right|top|bottom)', l)
        if m and m.group(2) not in [c[1] for c in contacts]:
            contacts.append((m.group(1), m.group(2), m.group(3)))
    keywords = [ident, title] + [w[1] for _, w in items]
    body = '<p>%s: %s.</p>\n' % (e(title), e(what))
    body += '<p>Library "%s", module id %s, for the chips %s.</p>\n' % (e(family), e(ident), e(chips.replace(' ', ', ')))
    body += '<h2>Parameters</h2>\n<table>\n<tr><th>Parameter</th><th>Name</th><th>Kind</th><th>Default</th><th>Limits or choices</th></tr>\n'
    for kind, w in items:
        if kind == 'VALUE':
            row = (w[1], w[0], 'value', w[2], w[3] if len(w) > 3 else '')
        elif kind == 'RADIO':
            row = (w[1], w[0], 'choice', '', ', '.join('%d: %s' % (i + 1, c) for i, c in enumerate(w[2:])))
        else:
            row = (w[1], w[0], 'lookup table of %s entries' % w[3] if len(w) > 3 else 'lookup table', '',
                   w[2] if len(w) > 2 else '')
        body += '<tr>%s</tr>\n' % ''.join('<td>%s</td>' % e(c) for c in row)
    body += '</table>\n'
    if contacts:
        body += '<h2>Contacts</h2>\n<ul>\n'
        for kind, name, side in contacts:
            body += '<li>%s: %s, on the %s side of the symbol</li>\n' % (
                e(name), 'output' if 'OUTPUT' in kind else 'input', side)
        body += '</ul>\n'
    if notes:
        body += '<h2>What it realises</h2>\n<p>%s</p>\n' % e(' '.join(n for n in notes if n))
    if realised:
        body += '<h2>How the dialog sets it</h2>\n<p>%s</p>\n' % e(' '.join(realised))
    body += ('<p>Set the parameters in the CAM dialog: a value outside its limits is restricted to them, and '
             'the dialog shows what the chip realises beside what you asked for.</p>\n')
    others = [f for f in FAMILIES if f != family]
    body += '<p>The same CAM for the other chips: %s. See <a href="help:cam_library.html">the CAM library</a>.</p>\n' % (
        ', '.join('<a href="cam:%s/%s">%s</a>' % (f.replace(' ', '%20'), ident, e(f)) for f in others))
    style = ('body { font-family: sans-serif; } table { border-collapse: collapse; } '
             'td, th { border: 1px solid #999; padding: 2px 6px; vertical-align: top; }')
    return ('<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>%s (%s)</title>\n'
            '<meta name="keywords" content="%s">\n<style>%s</style>\n</head>\n<body>\n<h1>%s (%s)</h1>\n%s'
            '</body>\n</html>\n' % (e(title), e(ident), e('; '.join(keywords)), style, e(title), e(ident), body))


def main():
    # Optional further arguments: the CAMs to write, all when none is named; --pages first writes only
    # the documentation pages.
    import gen_library_comparators
    import gen_library_sarlut
    args = sys.argv[1:]
    pages_only = bool(args) and args[0] == '--pages'
    if pages_only:
        args = args[1:]
    out, only = args[0], args[1:]
    for family in FAMILIES:
        folder = os.path.join(out, family)
        os.makedirs(folder, exist_ok=True)
        for ident, make in CAMS + gen_library_comparators.CAMS + gen_library_sarlut.CAMS:
            if only and ident not in only:
                continue
            path = os.path.join(folder, ident + '.cam')
            text = make(family)
            if not pages_only:
                with open(path, 'w', newline='\n') as f:
                    f.write(text)
                print(path)
            page = os.path.join(folder, ident + '.html')
            with open(page, 'w', encoding='utf-8', newline='\n') as f:
                f.write(documentation_page(family, text))
            print(page)


if __name__ == '__main__':
    main()
