# The SAR and lookup-table CAMs of the standard library: the converter, the multiplier, the divider, the
# table transfer and the table oscillator. Called by gen_library_cams.py, whose helpers they use.
import gen_library_cams as g
import gen_library_ccode

# Clock B, the SAR's bit clock, runs at this multiple of clock A: a conversion takes nine bit-clock
# periods and must end within one half-period of clock A.
SAR_RATIO = 64


def sar_netlist(name, contacts, cells):
    out = ['NETLIST: "%s"' % name, 'CLOCKA:', 'CLOCKB:', 'CLOCKRATIO: CLOCKB: CLOCKA: %d' % SAR_RATIO]
    out += contacts
    for cell in cells:
        out += ['SUBNET:'] + cell + ['ENDSUBNET:']
    out.append('ENDNETLIST:')
    return out


# ---- SarAdc ----

def sar_adc(family):
    cell = ['SAR SA Out In clockB clockA']
    nets = sar_netlist('main', ['INPUT: In 1 1 left 0 20', 'SAR_OUTPUT: Out 1 1 right 60 20'], [cell])
    dialog = ['// The converter has nothing to set: its capacitors come with the SAR.',
              'return "CIRCUIT: main\\n";']
    lines = [
        'int @a = 0;',
        'int @b = 0;',
        'int @c = 0;',
        'int @d = 0;',
        'int @e = 1;',
        'if (Out_CLOCKB_1 > 4.0 && Out_CLOCKB_1 < 100.5) @e = 0;',
        'if (CLOCKAPHASE1 == 0 && count_CLOCKB_2 != 1) {',
        '  @a = 9;',
        '  @d = 0;',
        '} else if (CLOCKBPHASE1 != 0) {',
        '  @a = count_CLOCKB_2 - 1;',
        '  @d = 1;',
        '  if (@a == 8) {',
        '    @d = 0;',
        '  } else if (@a == 7) {',
        '    @c = 64;',
        '    if (In_CLOCKB_2 > 0.0) {',
        '      @e = 1;',
        '      @b = 64;',
        '    } else {',
        '      @e = 0;',
        '      @b = -64;',
        '    }',
        '  } else {',
        '    @c = thisbit_CLOCKB_2 / 2;',
        '    double @f = nextcode_CLOCKB_2;',
        '    if (In_CLOCKB_2 > @f * 0.0234375) {',
        '      @e = 1;',
        '      @b = nextcode_CLOCKB_2 + @c;',
        '    } else {',
        '      @e = 0;',
        '      @b = nextcode_CLOCKB_2 - @c;',
        '    }',
        '  }',
        '} else {',
        '  @a = count_CLOCKB_1;',
        '  @b = nextcode_CLOCKB_1;',
        '  if (@a == 8) @d = 0;',
        '  else @d = 1;',
        '}',
        'double @g = 100.0;',
        'if (@d == 1 && @e == 1) @g = 105.0;',
        'else if (@d == 1) @g = 5.0;',
        'else if (@e == 1) @g = -5.0;',
        'return "Out " + StrMake(@g, 10) + " count " + StrMake(@a) + " nextcode " + StrMake(@b) + " thisbit " + StrMake(@c);',
    ]
    counts = ['cnt', 'cnt1x', 'steps', 'counter', 'bitCount', 'countNow', 'countOfStep', 'stepCounter',
              'bitCounterNow', 'conversionCount', 'conversionCounter', 'conversionStepCount',
              'countOfConversionStep', 'conversionStepCounter', 'countOfTheConversionStep']
    sim = g.sim_text(lines, 924, 1876, 'SarAdc',
                     [counts, ['code', 'sarCode', 'codeNow', 'codeValue', 'resultCode', 'conversionCode'],
                      ['bit', 'weight', 'bitWeight'], ['synch', 'sync'], ['data', 'dataBit'],
                      ['level', 'ref', 'threshold'], ['vout', 'v', 'outputLevel']],
                     'Successive-approximation conversion on clock B, coded serial output.')
    return g.module(family, 'SarAdc', 'SAR Converter', 'an 8-bit successive-approximation converter with a serial output',
                    g.box_symbol('Converter', 'SAR'), nets, [], dialog, sim,
                    simvars=['INTNAME: count', 'INTNAME: nextcode', 'INTNAME: thisbit'],
                    notes=['Clock A frames the conversions; clock B, %d times faster, takes the bits.' % SAR_RATIO,
                           'The output codes the serial bits for an output cell in logic mode.'])


# ---- Multiplier and Divider ----

def scaled_stage(kind):
    """The cells of a stage whose coefficient the SAR code of Y sets: the multiplier's input capacitor
    or the divider's feedback capacitor. The held form samples X one period earlier."""
    driven = 'Cin' if kind == 'mul' else 'Cout'
    nets = []
    for hold in ('direct', 'held'):
        cell = ['SAR SA Code Y clockB clockA none none %s' % driven, 'swapFromSAR']
        x = 'X'
        if hold == 'held':
            cell += ['opamp OB H N2', 'cap Csamp NU NS', 'dynswitch3 SH NS X SigGnd clockA phase1',
                     'dynswitch3 SU NU SigGnd N2 clockA phase1', 'cap Chold N2 H',
                     'dynswitch2 RH N2 H clockA phase1']
            x = 'H'
        cell += ['opamp OA Out N1', 'cap Cin NT NB', 'dynswitch3 SB NB %s SigGnd clockA phase2' % x,
                 'dynswitch3 ST NT SigGnd N1 clockA phase2', 'cap Cout N1 Out',
                 'dynswitch2 RZ N1 Out clockA phase2']
        nets += sar_netlist(hold, ['INPUT: X 1 1 left 0 12', 'INPUT: Y 1 1 left 0 28',
                                   'OUTPUT: Out 1 0 right 60 20'], [cell])
    return nets


def sar_stage_sim(kind, stored, reference, name):
    # Multiplier: the code takes the place of Cin; divider: of Cout.
    driven = 'Cin' if kind == 'mul' else 'Cout'
    lines = [
        'int outp = 1;',
        'int @a = 0;',
        'if (outp == 2) @a = 1;',
        'double @b = 0.0;',
        'if (CLOCKAPHASE1 == @a) {',
        '  @b = 0.0;',
        '} else {',
        '  int @c = Fix(Y_CLOCKA_2 * 42.666666666666664);',
        '  if (@c > 127) @c = 127;',
        '  else if (@c < -127) @c = -127;',
        '  %s = @c + @c;' % driven,
        '  double @d = X_CLOCKA_0;',
        '  if (hold == 2) @d = X_CLOCKA_2;',
        '  else if (Y_CLOCKA_2 > 0.0) @d = X_CLOCKA_1;',
    ] + (['  @b = (Cin / Cout) * @d;'] if kind == 'mul' else [
        # A zero code: 0 for a zero dividend, the limit of its sign otherwise, never NaN.
        '  if (@c == 0) @b = @d * 1.0e30;',
        '  else @b = (Cin / Cout) * @d;',
    ]) + ['  ' + l for l in g.limit('@b')] + [
        '}',
        'return "Out " + StrMake(@b, 10);',
    ]
    return g.sim_text(lines, stored, reference, name,
                      [g.ZERO, g.NAMES, ['k', 'code', 'sarCode', 'codeOfY', 'quantised', 'quantisedY'],
                       ['x', 'xs', 'sample', 'sampleX', 'sampledX', 'inputSample']],
                      'Sampled X scaled by the SAR code of Y.')


def multiplier(family):
    items = ['RADIO: "hold" "Hold X" "No" "Yes"', 'VALUE: "M" "Scale (Out/(X Y))" 1 "0.34 to 85"']
    dialog = ['// Out = 2k X / Cout with the code k = 128 Y / 3: M = 256 / (3 Cout).'] + g.CAP_OF + [
        'string n = "direct";',
        'if (hold == 2) n = "held";',
        'int cout = CapOf(256.0 / (3.0 * M));',
        'double m = 256.0 / (3.0 * cout);',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: Cin 254\\nCAPACITOR: Cout " + StrMake(cout) + "\\n";',
        'r = r + "CAPACITOR: Csamp 128\\nCAPACITOR: Chold 128\\n";',
        'r = r + "VALUE: M " + StrMake(m) + "\\n";',
        'return r;']
    sim = sar_stage_sim('mul', 420, 739, 'Multiplier')
    return g.module(family, 'Multiplier', 'Multiplier', 'the product of a sampled input and an 8-bit code of a second input',
                    g.box_symbol('Multiplier', 'X*Y'), scaled_stage('mul'), items, dialog, sim,
                    notes=['Out = M X Y, Y converted by the SAR on clock B (%d times clock A).' % SAR_RATIO,
                           'Valid on phase 1 of clock A, zero on phase 2.'])


def divider(family):
    items = ['RADIO: "hold" "Hold X" "No" "Yes"', 'VALUE: "D" "Scale (Out Y/X)" 1 "0.012 to 2.98"']
    dialog = ['// Out = Cin X / 2k with the code k = 128 Y / 3: D = 3 Cin / 256.'] + g.CAP_OF + [
        'string n = "direct";',
        'if (hold == 2) n = "held";',
        'int cin = CapOf(256.0 * D / 3.0);',
        'double d = 3.0 * cin / 256.0;',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: Cin " + StrMake(cin) + "\\nCAPACITOR: Cout 254\\n";',
        'r = r + "CAPACITOR: Csamp 128\\nCAPACITOR: Chold 128\\n";',
        'r = r + "VALUE: D " + StrMake(d) + "\\n";',
        'return r;']
    sim = sar_stage_sim('div', 427, 749, 'Divider')
    return g.module(family, 'Divider', 'Divider', 'a sampled input divided by an 8-bit code of a second input',
                    g.box_symbol('Divider', 'X/Y'), scaled_stage('div'), items, dialog, sim,
                    notes=['Out = D X / Y, Y converted by the SAR on clock B (%d times clock A).' % SAR_RATIO,
                           'Valid on phase 1 of clock A, zero on phase 2.'])


# ---- LutTransfer ----

# Reads element i of a lookup-table text: w characters each, the first two after the first ",".
TABLE_READER = [
    'double @f(int index, string s) {',
    '  int c1 = StrFind(s, ";", 0);',
    '  int @g = MakeStrInt(StrMid(s, c1 + 1, 3));',
    '  int c3 = StrFind(s, ";", StrFind(s, ";", c1 + 1) + 1);',
    '  int w = MakeStrInt(StrMid(s, c3 + 1, 2));',
    '  int c = StrFind(s, ",", 0);',
    '  return MakeStrDbl(StrMid(s, c + w * index + 2, w));',
    '}',
]

# The dialog's table tools: the element reader and the text of a table of n values, each element a blank
# and nine characters.
DIALOG_TABLE = [
    'double ReadTable(int index, string s) {',
    '  int comma = StrFind(s, ",", 0);',
    '  return MakeStrDbl(StrMid(s, comma + 10 * index + 2, 10));',
    '}',
    'string Element(double x) {',
    '  return " " + StrMid(StrMake(x, 10), 0, 9);',
    '}',
]

# Bias and output capacitors of the table stages: out = 3 (v - Cbias) / Cout spans -4 .. 3.97 V over
# the load values 0 .. 255, in steps of 3 / 96 V.
LUT_CBIAS = 128
LUT_COUT = 96


def stems(name):
    # Local names of every length from 4 characters to the whole name.
    return [name[:k] for k in range(4, len(name) + 1)]


def table_stage(hold, ph, other):
    # On phase ph the table's capacitor takes NegRef and Cbias PosRef into the op-amp's input, Out =
    # 3 (Clut - Cbias) / Cout. Return to zero: Cout reset on the other phase. Hold: on the other phase every
    # capacitor but Chold, which followed the output, is discharged, and Chold across the op-amp keeps it.
    if hold == 'rz':
        return ['cap Clut N1 NL', 'dynswitch3 SL NL NegRef SigGnd clockA %s' % ph,
                'cap Cbias N1 NO', 'dynswitch3 SO NO PosRef SigGnd clockA %s' % ph,
                'cap Cout N1 Out', 'dynswitch2 RZ N1 Out clockA %s' % other]
    return ['cap Clut NTL NL', 'dynswitch3 SL NL NegRef SigGnd clockA %s' % ph,
            'dynswitch3 TL NTL N1 SigGnd clockA %s' % ph,
            'cap Cbias NTO NO', 'dynswitch3 SO NO PosRef SigGnd clockA %s' % ph,
            'dynswitch3 TO NTO N1 SigGnd clockA %s' % ph] + \
        g.damping('Cout', 'NTC', 'NBC', 'N1', ph, ('TC', 'SC')) + \
        ['cap Chold NH Out', 'dynswitch3 SH NH SigGnd N1 clockA %s' % ph]


def lut_transfer(family):
    nets = []
    for hold in ('rz', 'hold'):
        cell = ['SAR SA Code In clockB clockA none none', 'LUT VT fromSAR clockB Clut', 'opamp OA Out N1']
        cell += table_stage(hold, 'phase1', 'phase2')
        nets += sar_netlist(hold, ['INPUT: In 1 1 left 0 20', 'OUTPUT: Out 1 0 right 60 20'], [cell])
    items = ['RADIO: "hold" "Phase 2 output" "Return to zero" "Hold"',
             'LUT: "vtable" "Transfer table (V)" "-4 to 4" 256 1']
    dialog = ['// Each table value in volts becomes the load value 3 v = 3 (load - Cbias) / Cout rounds to;',
              '// the realized table is what the loads give.'] + DIALOG_TABLE + [
        'string n = "rz";',
        'if (hold == 2) n = "hold";',
        'string head = ";256;2;10;,";',
        'string load = head;',
        'string real = head;',
        'int i = 0;',
        'while (i < 256) {',
        '  double volts = ReadTable(i, vtable);',
        '  int units = floor(volts * %d.0 / 3.0 + %d.5);' % (LUT_COUT, LUT_CBIAS),
        '  if (units < 0) units = 0;',
        '  if (units > 255) units = 255;',
        '  load = load + Element(1.0 * units);',
        '  real = real + Element((units - %d) * 3.0 / %d.0);' % (LUT_CBIAS, LUT_COUT),
        '  i = i + 1;',
        '}',
        'string r = "CIRCUIT: " + n + "\\n";',
        'r = r + "CAPACITOR: Clut 128\\nCAPACITOR: Cbias %d\\nCAPACITOR: Cout %d\\n";' % (LUT_CBIAS, LUT_COUT),
        'r = r + "CAPACITOR: Chold %d\\n";' % LUT_COUT,
        'r = r + "LUT_VALUE: vtable " + real + "\\nLUT_LOAD: vtable " + load + "\\n";',
        'return r;']
    lines = TABLE_READER + [
        'int isp = 1;',
        'int @a = 0;',
        'if (isp == 2) @a = 1;',
        'double @b = 0.0;',
        'if (CLOCKAPHASE1 == @a) {',
        '  if (hold == 1) @b = 0.0;',
        '  else @b = Out_CLOCKA_1;',
        '} else {',
        '  int @c = Fix(In_CLOCKA_2 * 42.666666666666664);',
        '  if (@c > 127) @c = 127;',
        '  else if (@c < -127) @c = -127;',
        '  int @d = @c + 127;',
        '  if (In_CLOCKA_2 > 0.0) @d = @c + 128;',
        '  double @e = @f(@d, vtable_load);',
        '  @b = (@e * 3.0 - Cbias * 3.0) / Cout;',
    ] + ['  ' + l for l in g.limit('@b')] + [
        '}',
        'return "Out " + StrMake(@b, 10);',
    ]
    sim = g.sim_text(lines, 1039, 1636, 'LutTransfer',
                     [g.ZERO, g.NAMES, stems('codeOfTheInputSampleInEightBits'),
                      stems('indexIntoTheTransferTable'), ['v', 'value', 'load', 'tableValue', 'loadValue'],
                      ['getArrayValue'], ['size', 'n', 'count', 'tableSize', 'numberOfValues']],
                     'Transfer function through a lookup table of 256 values.')
    return g.module(family, 'LutTransfer', 'Lookup Table Transfer',
                    'an output read from a table of 256 values by the 8-bit code of the input',
                    g.box_symbol('Table', 'LUT'), nets, items, dialog, sim,
                    notes=['Out = table(In): the SAR converts In on clock B (%d times clock A), the code' % SAR_RATIO,
                           'addresses the table; values in steps of 3/%d V from -4 V to 3.97 V.' % LUT_COUT])


# ---- LutOsc ----

def lut_osc(family):
    nets = []
    for hold in ('rz', 'hold'):
        for outp in (1, 2):
            ph, other = 'phase%d' % outp, 'phase%d' % (3 - outp)
            cell = ['counter cnt1 clockA %s none' % ph, 'LUT VT fromCounter clockB Clut', 'opamp OA Out N1']
            cell += table_stage(hold, ph, other)
            flags = '1 0' if outp == 1 else '0 1'
            out = ['NETLIST: "%s_p%d"' % (hold, outp), 'CLOCKA:', 'CLOCKB:',
                   'CLOCKRATIO: CLOCKB: CLOCKA: %d' % SAR_RATIO, 'OUTPUT: Out %s right 60 20' % flags,
                   'SUBNET:'] + cell + ['ENDSUBNET:', 'ENDNETLIST:']
            nets += out
    items = ['RADIO: "hold" "Zero-phase output" "Return to zero" "Hold"',
             'RADIO: "outp" "Output phase" "Phase 1" "Phase 2"',
             'VALUE: "ResetCount" "Table length" 256 "2 to 256"',
             'LUT: "vtable" "Waveform (V)" "-4 to 4" 256 1']
    dialog = ['// The counter runs through the first ResetCount values, one per period of clock A; each value in',
              '// volts becomes the load value nearest 3 (load - Cbias) / Cout.'] + DIALOG_TABLE + [
        'string n = "rz";',
        'if (hold == 2) n = "hold";',
        'if (outp == 2) n = n + "_p2";',
        'else n = n + "_p1";',
        'int length = floor(ResetCount + 0.5);',
        'if (length < 2) length = 2;',
        'if (length > 256) length = 256;',
        'string head = ";256;2;10;,";',
        'string load = head;',
        'string real = head;',
        'int i = 0;',
        'while (i < 256) {',
        '  double volts = ReadTable(i, vtable);',
        '  int units = floor(volts * %d.0 / 3.0 + %d.5);' % (LUT_COUT, LUT_CBIAS),
        '  if (units < 0) units = 0;',
        '  if (units > 255) units = 255;',
        '  load = load + Element(1.0 * units);',
        '  real = real + Element((units - %d) * 3.0 / %d.0);' % (LUT_CBIAS, LUT_COUT),
        '  i = i + 1;',
        '}',
        'string r = "CIRCUIT: " + n + "\\nCOUNTER: cnt1 " + StrMake(length - 1) + "\\n";',
        'r = r + "CAPACITOR: Clut 128\\nCAPACITOR: Cbias %d\\nCAPACITOR: Cout %d\\n";' % (LUT_CBIAS, LUT_COUT),
        'r = r + "CAPACITOR: Chold %d\\n";' % LUT_COUT,
        'r = r + "VALUE: ResetCount " + StrMake(length) + "\\nCODEGROUP: Table\\n";',
        'r = r + "LUT_VALUE: vtable " + real + "\\nLUT_LOAD: vtable " + load + "\\n";',
        'return r;']
    lines = TABLE_READER + [
        'int @a = 0;',
        'if (outp == 2) @a = 1;',
        'double @b = 0.0;',
        'double @c = 0.0;',
        'if (CLOCKAPHASE1 == @a) {',
        '  if (hold == 1) @b = 0.0;',
        '  else @b = Out_CLOCKA_1;',
        '  @c = count_CLOCKA_1;',
        '} else {',
        '  if (count_CLOCKA_1 == cnt1) @c = 0.0;',
        '  else @c = count_CLOCKA_1 + 1;',
        '  int @d = @c;',
        '  double @e = @f(@d, vtable_load);',
        '  @b = (@e * 3.0 - Cbias * 3.0) / Cout;',
    ] + ['  ' + l for l in g.limit('@b')] + [
        '}',
        'return "Out " + StrMake(@b, 10) + " count " + StrMake(@c, 10);',
    ]
    sim = g.sim_text(lines, 996, 1595, 'LutOsc',
                     [g.ZERO, g.NAMES, stems('countOfTheWaveformStepInTheTable'), stems('indexIntoTheWaveformTable'),
                      ['v', 'value', 'load', 'tableValue', 'loadValue'],
                      ['getArrayValue'], ['size', 'n', 'count', 'tableSize', 'numberOfValues']],
                     'Waveform read from a lookup table by a counter.')
    return g.module(family, 'LutOsc', 'Lookup Table Oscillator',
                    'a periodic waveform read from a table by a counter on clock A',
                    g.box_symbol('Oscillator', 'LUT~'), nets, items, dialog, sim,
                    simvars=['INTNAME: count'],
                    notes=['One table value per period of clock A: the waveform repeats every ResetCount periods.',
                           'Values in steps of 3/%d V from -4 V to 3.97 V.' % LUT_COUT],
                    ccode=gen_library_ccode.lut_osc(LUT_COUT, LUT_CBIAS))


CAMS = [('SarAdc', sar_adc), ('Multiplier', multiplier), ('Divider', divider), ('LutTransfer', lut_transfer),
        ('LutOsc', lut_osc)]
