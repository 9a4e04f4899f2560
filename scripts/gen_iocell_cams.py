# Generates the six input/output-cell CAM definitions of the two chip families.
# Maintainer step: python3 scripts/gen_iocell_cams.py data/VMdata, then stamp them with cam_stamp.
import struct, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_library_cams import sim_text, NAMES
import gen_library_ccode

OUT = sys.argv[1] if __name__ == '__main__' else None

CORNERS = [8, 34, 56, 76, 93, 109, 123, 137, 149, 161, 172, 183, 193, 203, 212, 220, 228, 236, 244, 252,
           260, 268, 275, 282, 288, 294, 300, 306, 312, 318, 324, 329, 334, 340, 345, 350, 355, 361, 366,
           371, 376, 381, 386, 390, 395, 400, 404, 408, 412, 417, 421, 425, 429, 433, 437, 441, 444, 448,
           452, 456, 459, 463, 467, 470]
# thresholds: Faa above t gives the next corner (ascending form of the corner selection)
THRESH = [21, 45, 66, 84.5, 101, 116, 130, 143, 155, 166.5, 177.5, 188, 198, 207.5, 216, 224, 232, 240,
          248, 256, 264, 271.5, 278.5, 285, 291, 297, 303, 309, 315, 321, 326.5, 331.5, 337, 342.5, 347.5,
          352.5, 358, 363.5, 368.5, 373.5, 378.5, 383.5, 388, 392.5, 397.5, 402, 406, 410, 414.5, 419, 423,
          427, 431, 435, 439, 442.5, 446, 450, 454, 457.5, 461, 465, 468.5]
assert len(THRESH) == 63 and len(CORNERS) == 64

def palette_index(r, g, b):
    # 6x6x6 cube, green outermost (as the built-in default symbol's table)
    return g * 36 + r * 6 + b

def palette():
    t = bytearray(1024)
    lv = [0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF]
    e = 0
    for g in range(6):
        for r in range(6):
            for b in range(6):
                t[e*4] = lv[b]; t[e*4+1] = lv[g]; t[e*4+2] = lv[r]
                e += 1
    return bytes(t)

def bitmap(name, w, h, kind):
    bg = palette_index(1, 1, 1)
    frame = palette_index(0, 5, 5)
    body = palette_index(0, 2, 4)
    mark = palette_index(5, 5, 0)
    px = [[bg] * w for _ in range(h)]
    for x in range(w):
        px[0][x] = px[h-1][x] = frame
    for y in range(h):
        px[y][0] = px[y][w-1] = frame
    # a triangle pointing into the chip (input cells) or out of it (output cells)
    cy = h // 2
    for y in range(3, h - 3):
        span = (h // 2 - 3) - abs(y - cy)
        if span < 0:
            continue
        length = int(span * (w - 8) / max(1, h // 2 - 3))
        for x in range(4, 4 + length):
            if kind == 'out':
                xx = w - 1 - x
            else:
                xx = x
            px[y][xx] = body
    if kind == 'inmux':
        for i in range(4):
            y = 4 + i * (h - 8) // 4
            for x in range(2, 6):
                px[y][x] = mark
    stride = (w + 3) // 4 * 4
    data = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up rows
        row = bytes(px[y]) + bytes(stride - w)
        data += row
    fh = b'BM' + struct.pack('<IHHI', 14 + 40 + 1024 + len(data), 0, 0, 14 + 40 + 1024)
    ih = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(data), 2835, 2835, 256, 256)
    def hexlines(b):
        return [b[i:i+50].hex().upper() for i in range(0, len(b), 50)]
    out = ['BITMAP: "%s"' % name, 'BEGIN_BITMAP_FILE_HEADER:'] + hexlines(fh) + ['END_BITMAP_FILE_HEADER:', '',
           'BEGIN_BITMAPINFOHEADER:'] + hexlines(ih) + ['END_BITMAPINFOHEADER:', '',
           'BEGIN_BITMAP_COLOR_MAP_TABLE:'] + hexlines(palette()) + ['END_BITMAP_COLOR_MAP_TABLE:',
           'BEGIN_BITMAP_DATA:'] + hexlines(bytes(data)) + ['END_BITMAP_DATA:', 'ENDBITMAP:']
    return out

CHOPS = [(1, 'bypass', ''), (2, 'chopper', 'chopper'), (3, 'amp', 'amp'), (4, 'buffer', 'buffer')]
FILTS = [(1, 'direct', ''), (2, 'filter', 'filter')]

def opts(*words):
    return ' '.join(w for w in words if w)

def netlist(name, contacts, cell_lines):
    out = ['NETLIST: "%s"' % name, 'CLOCKA:']
    out += contacts
    out += ['SUBNET:'] + cell_lines + ['ENDSUBNET:', 'ENDNETLIST:']
    return out

def input_netlists(output_mode):
    nets = []
    for _, cn, cw in CHOPS:
        for _, fn, fw in FILTS:
            for dn in ('diff', 'single'):
                neg = 'INPUT:' if dn == 'diff' else 'NULL_INPUT:'
                contacts = ['INPUT: In_pos 1 0 left 0 6', '%s In_neg 1 0 left 0 18' % neg,
                            'OUTPUT: Out 0 1 right 24 12']
                line = 'KP40inputCell ' + opts(cw, fw, 'single' if dn == 'single' else '')
                nets += netlist('%s_%s_%s' % (cn, fn, dn), contacts, [line.rstrip()])
    if output_mode:
        contacts = ['IOCELL_INPUT: In 1 0 right 24 12', 'CHIP_OUTPUT: Out_pos 0 1 left 0 6',
                    'CHIP_OUTPUT: Out_neg 0 1 left 0 18']
        nets += netlist('output', contacts, ['KP40inputCell output'])
    return nets

PADS = 'ABCD'
# The multiplexed cell fits the chip edge between its place (80 %) and the third input cell (91.9 %): at
# most 35 pixels of a 300-pixel edge. Its eight pins lie 4 pixels apart.
MUX_H = 34
def pad_y(i, pos):
    return 3 + i * 8 + (0 if pos else 4)

def mux_netlists(output_mode):
    nets = []
    for pi, pad in enumerate(PADS):
        for _, cn, cw in CHOPS:
            for _, fn, fw in FILTS:
                for dn in ('diff', 'pos', 'neg'):
                    # Only the selected pins want a source; the others are DC-fed like an unused input.
                    contacts = []
                    for qi, q in enumerate(PADS):
                        for half, top in (('pos', True), ('neg', False)):
                            used = q == pad and dn in ('diff', half)
                            kw = 'INPUT:' if used else 'NULL_INPUT:'
                            contacts.append('%s In_%s_%s 1 0 left 0 %d' % (kw, q, half, pad_y(qi, top)))
                    contacts.append('OUTPUT: Out 0 1 right 24 %d' % (MUX_H // 2))
                    mux = 'KP40inputMux %s' % pad + (' flip' if dn == 'neg' else '')
                    line = 'KP40inputCell ' + opts(cw, fw, '' if dn == 'diff' else 'single')
                    nets += netlist('%s_%s_%s_%s' % (pad, cn, fn, dn), contacts, [mux, line.rstrip()])
        if output_mode:
            contacts = []
            for qi, q in enumerate(PADS):
                kw = 'CHIP_OUTPUT:' if q == pad else 'NULL_INPUT:'
                io = 'Out' if q == pad else 'In'
                flags = '0 1' if q == pad else '1 0'
                contacts.append('%s %s_%s_pos %s left 0 %d' % (kw, io, q, flags, pad_y(qi, True)))
                contacts.append('%s %s_%s_neg %s left 0 %d' % (kw, io, q, flags, pad_y(qi, False)))
            contacts.append('IOCELL_INPUT: In 1 0 right 24 %d' % (MUX_H // 2))
            nets += netlist('%s_output' % pad, contacts, ['KP40inputMux %s' % pad, 'KP40inputCell output'])
    return nets

def output_netlists():
    nets = []
    for n, w in (('direct', 'voltage'), ('filtered', 'voltage filter'), ('digital', 'digital')):
        contacts = ['INPUT: In 1 0 left 0 12', 'OUTPUT: Out_pos 0 1 right 24 6', 'OUTPUT: Out_neg 0 1 right 24 18']
        nets += netlist(n, contacts, ['KP40outputCell ' + w])
    return nets

def corner_eq():
    out = ['int f = 8;']
    for t, c in zip(THRESH, CORNERS[1:]):
        out.append('if (Faa > %s) f = %d;' % (('%g' % t), c))
    return out

def gain_eq(output_mode):
    # Without the amplifier the cell passes gain 1 and its dialog (list "bypass") holds no gain. The
    # cell starts on "default", so its first run declares G and later runs take G from the cell.
    eq = ['int amp = 0;', 'if (chop == 2) amp = 1;', 'if (chop == 3) amp = 1;']
    if output_mode:
        eq += ['if (mode == 2) amp = 0;']
    eq += ['int g = 16;', 'if (G > 24) g = 32;', 'if (G > 48) g = 64;', 'if (G > 96) g = 128;',
           'if (amp == 0) g = 1;', 'string list = "default";', 'if (amp == 0) list = "bypass";']
    return eq

def code_group_eq(output_mode):
    # The C functions: the gain only with the amplifier, none in output mode.
    eq = ['string cg = "Plain";', 'if (amp == 1) cg = "Amplified";']
    if output_mode:
        eq += ['if (mode == 2) cg = "Output";']
    return eq

def chop_name_eq():
    return ['string n = "bypass";', 'if (chop == 2) n = "chopper";', 'if (chop == 3) n = "amp";',
            'if (chop == 4) n = "buffer";', 'if (filt == 2) n = n + "_filter";', 'else n = n + "_direct";']

def input_eq(output_mode, symbol):
    eq = ['// The netlist from the amplifier, filter and input choices; the realized gain and corner.']
    eq += chop_name_eq()
    eq += ['if (diff == 2) n = n + "_single";', 'else n = n + "_diff";']
    if output_mode:
        eq += ['if (mode == 2) n = "output";']
    eq += gain_eq(output_mode) + corner_eq() + code_group_eq(output_mode)
    eq += ['return "DIALOGITEMS: " + list + " CIRCUIT: " + n + " VALUE: G " + StrMake(g) + " VALUE: Faa " + StrMake(f) + "\\nSYMBOL: %s\\n" + "CODEGROUP: " + cg + "\\n";' % symbol]
    return eq

def mux_eq(output_mode, symbol):
    eq = ['// The netlist from the pad, amplifier, filter and input choices; the realized gain and corner.']
    eq += ['string p = "A";', 'if (mux == 2) p = "B";', 'if (mux == 3) p = "C";', 'if (mux == 4) p = "D";']
    eq += chop_name_eq()
    eq += ['string s = "_diff";', 'if (diff == 2) s = "_pos";', 'int q = diff + pin;', 'if (q == 4) s = "_neg";']
    eq += ['n = p + "_" + n + s;']
    if output_mode:
        eq += ['if (mode == 2) n = p + "_output";']
    eq += gain_eq(output_mode) + corner_eq() + code_group_eq(output_mode)
    eq += ['return "DIALOGITEMS: " + list + " CIRCUIT: " + n + " VALUE: G " + StrMake(g) + " VALUE: Faa " + StrMake(f) + "\\nSYMBOL: %s\\n" + "CODEGROUP: " + cg + "\\n";' % symbol]
    return eq

def output_eq(symbol):
    eq = ['// The netlist from the output mode; the realized corner.',
          'string n = "direct";', 'if (mode == 2) n = "filtered";', 'if (mode == 3) n = "digital";']
    eq += corner_eq()
    eq += ['return "CIRCUIT: " + n + " VALUE: Faa " + StrMake(f) + "\\nSYMBOL: %s\\n";' % symbol]
    return eq

# ---- simulation equations ----

def sim_corner():
    # The realized corner (kHz) from Faa: the first threshold, from the top, that Faa exceeds.
    out = []
    pairs = list(zip(THRESH, CORNERS[1:]))[::-1]
    for i, (t, c) in enumerate(pairs):
        out.append('%sif (Faa > %s) @f = %d;' % ('' if i == 0 else 'else ', '%g' % t, c))
    return ['double @f = 8;'] + out


def sim_filter(v, p1, p2):
    # Two equal first-order sections; the corner held below a quarter of the doubled sample rate.
    return sim_corner() + [
        'sample_rate = sample_rate + sample_rate;',
        'if (4000.0 * @f > sample_rate) @f = sample_rate * 0.00025;',
        'double @t = Tan((@f / sample_rate) * 3141.592653589793);',
        'double @w = @t * sample_rate;',
        '@w = @w + @w;',
        'double nC2 = sample_rate / @w - 0.5;',
        'double const1 = 1.0 / (1.0 + nC2);',
        'double const2 = nC2 * const1;',
        'A1out = %s * const2 - const1 * %s;' % (p1, v),
        '@s = const2 * %s - const1 * A1out;' % p2]


def sim_limit(var, lo, hi):
    return ['if (%s > %s) %s = %s;' % (var, hi, var, hi), 'else if (%s < %s) %s = %s;' % (var, lo, var, lo)]


def sim_pins(src):
    return ['if (%s > 99.0) {' % src, 'Vout_p = %s - 100.0;' % src, 'Vout_n = Vout_p;',
            '} else if (%s > 4.0) {' % src, 'Vout_p = %s;' % src, 'if (%s > 5.0) Vout_p = 5.0;' % src, 'Vout_n = 0.0;',
            '} else if (%s < -4.0) {' % src, 'Vout_p = 0.0;', 'Vout_n = -%s;' % src, 'if (-%s > 5.0) Vout_n = 5.0;' % src,
            '} else {', 'Vout_p = 2.0 + %s * 0.5;' % src, 'Vout_n = 2.0 - %s * 0.5;' % src, '}']


def sim_gain():
    return ['if (chop == 2 || chop == 3) {', 'double @g = 16;', 'if (G > 96) @g = 128;', 'else if (G > 48) @g = 64;',
            'else if (G > 24) @g = 32;', 'Vin = Vin * @g;', '}']


def sim_input_path(select):
    # select: the lines forming Vin from the limited pin values.
    L = ['double A1out = 0.0;', 'double Vin = 0.0;', 'double @s = 0.0;']
    L += select + sim_gain()
    L += ['if (filt == 2) {'] + sim_filter('Vin', 'A1out_CLOCKA_1', 'Out_CLOCKA_1') + ['} else @s = Vin;']
    L += sim_limit('@s', '-4.0', '4.0')
    L += ['return "Out " + StrMake(@s, 10) + " A1out " + StrMake(A1out, 10);']
    return L


def limit_pins(names):
    L = []
    for n in names:
        L += sim_limit(n, '0.0', '5.0')
    return L


def sim_input(output_mode):
    select = limit_pins(['In_pos_CLOCKA_0', 'In_neg_CLOCKA_0']) + [
        'if (diff == 1) Vin = In_pos_CLOCKA_0 - In_neg_CLOCKA_0;', 'else Vin = In_pos_CLOCKA_0 - 2.0;']
    L = []
    if output_mode:
        L += ['if (mode == 2) {', 'double Vout_p = 0.0;', 'double Vout_n = 0.0;'] + sim_pins('In_CLOCKA_0') + [
            'return "Out_pos " + StrMake(Vout_p, 10) + " Out_neg " + StrMake(Vout_n, 10);', '}']
    return L + sim_input_path(select)


def sim_mux(output_mode):
    pins = ['In_%s_%s_CLOCKA_0' % (p, s) for p in PADS for s in ('pos', 'neg')]
    select = limit_pins(pins) + ['double P = In_D_pos_CLOCKA_0;', 'double N = In_D_neg_CLOCKA_0;']
    for i, p in enumerate('ABC'):
        select += ['%sif (mux == %d) { P = In_%s_pos_CLOCKA_0; N = In_%s_neg_CLOCKA_0; }' % ('' if i == 0 else 'else ', i + 1, p, p)]
    select += ['if (diff == 1) Vin = P - N;', 'else if (pin == 1) Vin = P - 2.0;', 'else Vin = N - 2.0;']
    L = []
    if output_mode:
        L += ['if (mode == 2) {', 'double Vout_p = 0.0;', 'double Vout_n = 0.0;'] + sim_pins('In_CLOCKA_0') + [
            'string pair = "D";', 'if (mux == 1) pair = "A";', 'else if (mux == 2) pair = "B";',
            'else if (mux == 3) pair = "C";',
            'return "Out_" + pair + "_pos " + StrMake(Vout_p, 10) + " Out_" + pair + "_neg " + StrMake(Vout_n, 10);', '}']
    return L + sim_input_path(select)


def sim_output():
    L = ['double Vout_p = 0.0;', 'double Vout_n = 0.0;', 'double A1out = 0.0;', 'double @s = 0.0;',
         'if (mode == 2) {', 'if (In_CLOCKA_0 > 99.0) In_CLOCKA_0 = 0.0;']
    L += sim_filter('In_CLOCKA_0', 'A1out_CLOCKA_1', 'A2out_CLOCKA_1')
    L += ['Vout_p = 2.0 + @s * 0.5;', 'Vout_n = 2.0 - @s * 0.5;'] + sim_limit('Vout_p', '-4.0', '4.0') + \
        sim_limit('Vout_n', '-4.0', '4.0')
    L += ['} else if (mode == 1) {'] + sim_pins('In_CLOCKA_0')
    L += ['} else if (In_CLOCKA_0 > 99.0) {', 'Vout_p = In_CLOCKA_0 - 100.0;', 'Vout_n = Vout_p;',
          '} else if (In_CLOCKA_0 > 0.0) {', 'Vout_p = 5.0;', 'Vout_n = 0.0;', '} else {', 'Vout_p = 0.0;',
          'Vout_n = 5.0;', '}']
    L += ['return "Out_pos " + StrMake(Vout_p, 10) + " Out_neg " + StrMake(Vout_n, 10) + " A1out " + StrMake(A1out, 10) + '
          '" A2out " + StrMake(@s, 10);']
    return L


CORNER_NAMES = ['aFaa', 'corner', 'aCorner', 'cornerKHz']
TAN_NAMES = ['t', 'tn', 'tan1', 'tanX', 'tangent']
OMEGA_NAMES = ['om', 'omg', 'wfs', 'omega', 'omegaT']
GAIN_NAMES = ['aG', 'gain', 'aGain', 'chopG', 'chopGain']
SIM = {
    # kind, output mode: set, stored length, reference length
    ('input', False): (22, 2401, 3380), ('inmux', False): (23, 3437, 4639),
    ('input', True): (20, 2802, 3961), ('inmux', True): (21, 4071, 5491),
    ('output', False): (19, 2679, 4062), ('output', True): (19, 2679, 4062),
}


def sim_equations(kind, output_mode, label):
    setno, stored, reference = SIM[(kind, output_mode)]
    if kind == 'output':
        lines = [l.replace('Vout_p', '@p').replace('Vout_n', '@n') for l in sim_output()]
        knobs = [CORNER_NAMES, TAN_NAMES, OMEGA_NAMES, NAMES, ['Vp', 'Vop', 'Vpos', 'Vout_p'], ['Vn', 'Von', 'Vneg', 'Vout_n']]
    else:
        lines = sim_input(output_mode) if kind == 'input' else sim_mux(output_mode)
        knobs = [CORNER_NAMES, TAN_NAMES, OMEGA_NAMES, NAMES, GAIN_NAMES]
    # The placeholders in the order of the knobs.
    order = ['@f', '@t', '@w', '@s', '@g', '@h'][:len(knobs)]
    if kind == 'output':
        order = ['@f', '@t', '@w', '@s', '@p', '@n']
    text = '\n'.join(lines)
    for i, ph in enumerate(order):
        text = text.replace(ph, '@' + chr(ord('a') + i))
    return sim_text(text.split('\n'), stored, reference, label, knobs,
                    'The cell from its pins to the chip: limits, gain and the anti-alias filter.'
                    if kind != 'output' else 'The cell from the chip to its pins: direct, filtered or logic.')


AMP_ITEMS = ['RADIO: "chop" "Amplifier" "Bypass" "Chopper stabilised" "Amplifier" "Buffer"',
             'RADIO: "filt" "Anti-alias filter" "Off" "On"']
VALUES_IN = ['VALUE: "G" "Gain" 32 "16 to 128"', 'VALUE: "Faa" "Corner frequency (kHz)" 228 "8 to 470"']

def items(kind, output_mode, gain=True):
    it = []
    if kind == 'output':
        it += ['RADIO: "mode" "Output" "Direct" "Filtered" "Digital"',
               'VALUE: "Faa" "Corner frequency (kHz)" 228 "8 to 470"']
        return it
    if output_mode:
        it.append('RADIO: "mode" "Cell mode" "Input" "Output"')
    if kind == 'inmux':
        it.append('RADIO: "mux" "Input pads" "A" "B" "C" "D"')
    it += AMP_ITEMS
    it.append('RADIO: "diff" "Input" "Differential" "Single ended"')
    if kind == 'inmux':
        it.append('RADIO: "pin" "Single-ended pin" "Positive" "Negative"')
    return it + (VALUES_IN if gain else VALUES_IN[1:])

# A cell's version moves with every change of what it does, so that the check sheet shows a design whose
# stored cell is older (1.1.0: the mux cell's pads it does not select are DC-fed).
VERSIONS = {'input': '1.0.0', 'inmux': '1.1.0', 'output': '1.0.0'}

FAMILIES = {
    'KPx10': ('KP410R06 KP310R06', False),
    'KPx11': ('KP411R06 KP311R06', True),
}

def write(family, kind):
    chips, output_mode = FAMILIES[family]
    title = {'input': 'Input Cell', 'inmux': 'Input Multiplexer Cell', 'output': 'Output Cell'}[kind]
    ident = {'input': 'InputCell', 'inmux': 'InputMuxCell', 'output': 'OutputCell'}[kind]
    symbol = {'input': 'InCellBitmap', 'inmux': 'InMuxBitmap', 'output': 'OutCellBitmap'}[kind]
    what = {
        'input': 'an input cell: a pin pair into the chip through an optional amplifier and anti-alias filter',
        'inmux': 'the multiplexed input cell: one of four pin pairs into the chip through an optional amplifier and filter',
        'output': 'an output cell: a signal of the chip onto a pin pair, direct, filtered or digital',
    }[kind]
    L = ['// %s family (%s): %s.' % (family, chips, what)]
    if output_mode and kind != 'output':
        L.append('// The cell can also drive its pins from the chip (output mode).')
    L += ['VMVERSION: 2.2.0', '', 'MODULE:', 'APPROVAL_LVL: "Quorlex Approved CAM"', 'MODULE_TYPE: IOCELL',
          'MODULE_NAME: %s %s' % (family, title), 'MODULE_ID: %s_%s' % (family, ident), 'MODULE_VERSION: %s' % VERSIONS[kind],
          'CHIPVERSION: %s' % chips, 'SIMSTEP: FROMCLOCK:', '', 'SYMBOL:']
    if kind == 'inmux':
        L += bitmap(symbol, 24, MUX_H, 'mux')
    else:
        L += bitmap(symbol, 24, 24, 'out' if kind == 'output' else 'in')
    L += ['ENDSYMBOL:', '', 'CIRCUIT:']
    if kind == 'input':
        L += input_netlists(output_mode)
    elif kind == 'inmux':
        L += mux_netlists(output_mode)
    else:
        L += output_netlists()
    L += ['ENDCIRCUIT:', '', 'DIALOGITEMS:', 'DIALOGITEMLIST: "default"'] + items(kind, output_mode) + \
         ['ENDDIALOGITEMLIST:']
    if kind != 'output':
        # The gain is an item only while the amplifier is in use.
        L += ['DIALOGITEMLIST: "bypass"'] + items(kind, output_mode, False) + ['ENDDIALOGITEMLIST:']
    L += ['ENDDIALOGITEMS:', '', 'DIALOGEQUATIONS:']
    if kind == 'input':
        L += input_eq(output_mode, symbol)
    elif kind == 'inmux':
        L += mux_eq(output_mode, symbol)
    else:
        L += output_eq(symbol)
    L += ['ENDDIALOGEQUATIONS:', '']
    L += ['SIMVARIABLES:', 'DOUBLENAME: A1out'] + (['DOUBLENAME: A2out'] if kind == 'output' else []) + \
         ['ENDSIMVARIABLES:', '']
    sim = sim_equations(kind, output_mode, '%s_%s' % (family, kind))
    L += ['SIMEQUATIONS:'] + sim.split('\n')[:-1] + ['ENDSIMEQUATIONS:', '']
    if kind != 'output':
        L += gen_library_ccode.io_cell(THRESH, kind == 'inmux') + ['']
    L += ['ENDMODULE:']
    path = os.path.join(OUT, '%s_%s.cam' % (family, kind))
    with open(path, 'w', newline='\n') as f:
        f.write('\n'.join(L) + '\n')
    print(path)

if __name__ == '__main__':
    for fam in FAMILIES:
        for k in ('input', 'inmux', 'output'):
            write(fam, k)
