# The host C functions (CCODE: sections) of the library CAMs. Each function computes the capacitor values
# the CAM's dialog equations give for the same request, with the calls of the C template library, and
# appends them to the chip's reconfiguration stream. Used by gen_library_cams.py and its sibling scripts.
import re


# A declaration line of a body: type, name, optional array size, optional initial value.
DECLARATION = re.compile(r'^(\s*)((?:static\s+)?(?:const\s+)?(?:DataType::\w+|EnumType::\w+|double|float|int|short|long|char)'
                         r'\s*\**)\s*(\w+)(\[\d+\])?\s*(?:=\s*(.*))?;$')


def ansi_c(body):
    """The body with every declaration that follows a statement in its block moved up to the
    declarations that open the body (C89 wants them first), its initial value left in place as an
    assignment."""
    head, rest, names = [], [], set()
    # Per open block: whether a statement came in it.
    blocks = [False]
    initializer = False
    for line in body:
        # A table that opens the body, through the line that closes its initializer.
        if initializer or (len(blocks) == 1 and not blocks[0] and re.match(r'^(static\s+)?(const\s+)?[\w:]+\s+\w+\[\d*\]\s*=\s*\{$', line)):
            head.append(line)
            initializer = line.strip() != '};'
            continue
        m = DECLARATION.match(line)
        if m and '{' not in line:
            indent, typ, name, size, value = m.groups()
            if not blocks[-1] and len(blocks) == 1:
                head.append(line)
                names.add(name)
                continue
            if not blocks[-1]:
                rest.append(line)
                continue
            assert name not in names and size is None, line
            names.add(name)
            head.append('%s %s;' % (typ.strip(), name))
            if value is not None:
                rest.append('%s%s = %s;' % (indent, name, value))
            continue
        code = line.split('//')[0].strip()
        if code and not code.startswith('}'):
            blocks[-1] = True
        for c in code:
            if c == '{':
                blocks.append(False)
            elif c == '}':
                blocks.pop()
                blocks[-1] = True
        rest.append(line)
    return head + rest


def section(groups, functions):
    # groups: [(group, [(set, [function names])])]; functions: [(prototype, description lines, body lines)].
    L = ['CCODE:']
    for group, sets in groups:
        L.append('CODEGROUP: %s' % group)
        for name, names in sets:
            L += ['FUNCTIONSET: %s' % name, ' '.join(names), 'ENDFUNCTIONSET:']
        L.append('ENDCODEGROUP:')
    L.append('FUNCTIONS:')
    for proto, desc, body in functions:
        L.append('FUNCTION: %s' % proto)
        if desc:
            L += ['DESCRIPTION:'] + desc + ['ENDDESCRIPTION:']
        L += ['BODY:'] + ansi_c(body) + ['ENDBODY:', 'ENDFUNCTION:']
    L += ['ENDFUNCTIONS:', 'ENDCCODE:']
    for line in L:
        assert len(line) < 199, line
    return L


# The clock of CAM clock A in Hz, as the dialog equations see it (a nominal 1 MHz without a clock).
CLOCK = [
    'double fc = (double) ApiCall::GetClockFrequency(CAMClock::ClockA);',
    'if (fc <= 0.0) fc = 1000000.0;',
]


def set_caps(names):
    return ['ApiCall::SetCapValue(Component::%s, %s);' % (n, n) for n in names]


# ---- gains: Cin/Cout the ratio nearest the gain ----

def ratio_gains(forms):
    # forms: [(group, function, input capacitor, feedback capacitor, capacitors that take the feedback value)].
    groups, functions = [], []
    for group, name, top, bottom, extra in forms:
        body = ['DataType::Byte %s = 1;' % top, 'DataType::Byte %s = 1;' % bottom,
                'ApiCall::ChooseCapRatio(dGain, &%s, &%s);' % (top, bottom)]
        body += set_caps([top, bottom])
        body += ['ApiCall::SetCapValue(Component::%s, %s);' % (e, bottom) for e in extra]
        desc = ['Sets the gain dGain: %s and %s become the pair of capacitor values whose ratio is nearest,' % (top, bottom),
                'as the dialog chooses them.']
        groups.append((group, [(group, [name])]))
        functions.append(('%s(double dGain) : void' % name, desc, body))
    return section(groups, functions)


def gain(extra=()):
    # extra: capacitors that take Cout's value (a holding capacitor).
    return ratio_gains([('Gain', 'SetGain', 'Cin', 'Cout', extra)])


# ---- GainInv2Stage: each stage near the square root, the second taking what the first missed ----

def two_stage_gain():
    body = ['DataType::Byte Cin = 1;', 'DataType::Byte C2 = 1;', 'DataType::Byte C3 = 1;', 'DataType::Byte Cout = 1;',
            'ApiCall::ChooseCapRatio(sqrt(dGain), &Cin, &C2);',
            'double g1 = (1.0 * Cin) / C2;',
            'ApiCall::ChooseCapRatio(dGain / g1, &C3, &Cout);'] + set_caps(['Cin', 'C2', 'C3', 'Cout'])
    desc = ['Sets the gain dGain of the two stages: Cin/C2 nearest its square root, C3/Cout nearest the rest,',
            'as the dialog chooses them.']
    return section([('Gain', [('Gain', ['SetGain'])])], [('SetGain(double dGain) : void', desc, body)])


# ---- Differentiator: the ratio of Cin to Cout1, per netlist kind ----

def differentiator():
    return ratio_gains([('Track', 'SetGain', 'Cin', 'Cout1', ['Cout2']),
                        ('Hold', 'SetHeldGain', 'Cin', 'Cout1', ['Chold'])])


# ---- GainNonInvPhase: a unit and the added capacitance nearest (z - 1) units ----

def phase_gain():
    body = ['DataType::Byte unit = 255;',
            'int added = 2;',
            'double best = 1.0e30;',
            'int k = 255;',
            'for (k = 255; k >= 1; k--) {',
            '  int a = (int) floor((dZ - 1.0) * k + 0.5);',
            '  if (a < 2) a = 2;',
            '  if (a > 510) a = 510;',
            '  double e = fabs(dZ - (1.0 * (k + a)) / k) / dZ;',
            '  if (e < best) { best = e; unit = (DataType::Byte) k; added = a; }',
            '}',
            'DataType::Byte Cout1a = (DataType::Byte) ((added + 1) / 2);',
            'DataType::Byte Cout1b = (DataType::Byte) (added - Cout1a);']
    body += ['ApiCall::SetCapValue(Component::%s, unit);' % n for n in ('Cout1', 'Cout2', 'Cout2a', 'Cout2b')]
    body += set_caps(['Cout1a', 'Cout1b'])
    desc = ['Sets the gain dZ of clock phase 1: the unit Cout1 and the added capacitance Cout1a + Cout1b',
            'nearest (dZ - 1) units, as the dialog chooses them.']
    return section([('Gain', [('Gain', ['SetGain'])])], [('SetGain(double dZ) : void', desc, body)])


# ---- FILTERBILINEAR: the damped integrator's pole from Cout/Cint, the gain from Cin ----

def bilinear():
    groups, functions = [], []
    for filt, kind in ((1, 'Lowpass'), (2, 'Highpass')):
        design = 'Design%s' % kind
        body = CLOCK + [
            'double twoPi = 6.283185307179586;',
            'double fmin = fc * log(1.0 + 1.0 / 255.0) / (twoPi * 1000.0);',
            'double fmax = fc / 4000.0;',
            'double f = dFo;',
            'if (f < fmin) f = fmin;',
            'if (f > fmax) f = fmax;',
            'double a = exp(twoPi * f * 1000.0 / fc) - 1.0;',
            'double c = dGain * a;' if filt == 1 else 'double c = dGain * (1.0 + a / 2.0);',
            'double m = 1.0;',
            'if (a > m) m = a;',
            'if (c > m) m = c;',
            'DataType::Byte Cint = ApiCall::AdjustCap(255.0 / m);',
            'DataType::Byte Cout = ApiCall::AdjustCap(a * Cint);',
            'DataType::Byte Cin = ApiCall::AdjustCap(c * Cint);'] + set_caps(['Cin', 'Cout', 'Cint'])
        what = 'low-pass' if filt == 1 else 'high-pass'
        functions += [
            ('%s(double dFo, double dGain) : void' % design,
             ['The capacitors of the %s section for the corner dFo (kHz) and the gain dGain, as the dialog' % what,
              'computes them; the corner is kept within what the clock allows.'], body),
            ('Set%sFo(double dFo, double dGain) : void' % kind,
             ['Sets the corner frequency dFo (kHz); every capacitor follows it, so the gain dGain is given too.'],
             ['InternalCall::%s(dFo, dGain);' % design]),
            ('Set%sGain(double dGain, double dFo) : void' % kind,
             ['Sets the gain dGain; every capacitor follows it, so the corner frequency dFo (kHz) is given too.'],
             ['InternalCall::%s(dFo, dGain);' % design]),
        ]
        groups.append((kind, [('Tuning', ['Set%sFo' % kind, 'Set%sGain' % kind])]))
    return section(groups, functions)


# ---- FILTERBIQUAD: one code group per form, the poles matched to Fo and Q ----

BIQUAD_GROUPS = [('hq_lp', 1, 0), ('hq_hp', 2, 0), ('hq_bp', 3, 0), ('hq_bs', 4, 0),
                 ('lq_lp', 1, 1), ('lq_hp', 2, 1), ('lq_bp', 3, 1), ('lq_bs', 4, 1)]

# The largest of 2 sin(t/2) / |e^2jt - pa e^jt + pb| over 0 < t < pi, by golden section.
BANDPASS = [
    ('BandpassAt(double t, double pa, double pb) : double', [],
     ['double re = cos(2.0 * t) - pa * cos(t) + pb;',
      'double im = sin(2.0 * t) - pa * sin(t);',
      # Every CAM function takes the CAM; this one computes without it.
      '(void) nCAM;',
      'return 2.0 * sin(t / 2.0) / sqrt(re * re + im * im);']),
    ('PeakOfBandpass(double pa, double pb) : double',
     ['The peak gain of the sampled band-pass section with denominator z^2 - pa z + pb.'],
     ['double lo = 0.0;',
      'double hi = 3.141592653589793;',
      'int i = 0;',
      'for (i = 0; i < 80; i++) {',
      '  double m1 = lo + (hi - lo) * 0.3819660112501051;',
      '  double m2 = hi - (hi - lo) * 0.3819660112501051;',
      '  if (InternalCall::BandpassAt(m1, pa, pb) < InternalCall::BandpassAt(m2, pa, pb)) lo = m1;',
      '  else hi = m2;',
      '}',
      'return InternalCall::BandpassAt((lo + hi) / 2.0, pa, pb);']),
]


def loop_functions(call):
    """The functions that split the loop gain c23 = C2/CA C3/CB between C2 and C3 so that integrator A
    swings no more than the output, for the dialog (call '') and the host C (call 'InternalCall::')
    alike: (prototype, description, body) each, written with while loops that both languages take.
    A1 scales with CB/C3 while the section's response stays as it is; each form's A1 and output are
    worked out from the sampled section on phase 1, its input held over the period."""
    swing_at = [
        '// u = exp(-jt); node 0 the output, 1 integrator A with C3 = CB.',
        '(void) nCAM;',
        'double ur = cos(t);',
        'double ui = -sin(t);',
        'double mr = 1.0 - ur;',
        'double mi = -ui;',
        'double dr = 0.0;',
        'double di = 0.0;',
        'double nr = 0.0;',
        'double ni = 0.0;',
        'if (lowq == 1) {',
        '  // (1 + c4 - u)(1 - u) + c23 u over the output g c23 u + P (1 - u) and A1 c23 (g (1 + c4 - u) - P),',
        '  // the direct input P = kp + kpp (1 - u).',
        '  double c4 = 1.0 / a2 - 1.0;',
        '  double c23 = 2.0 + c4 - a1 * (1.0 + c4);',
        '  double br = 1.0 + c4 - ur;',
        '  double bi = -ui;',
        '  dr = br * mr - bi * mi + c23 * ur;',
        '  di = br * mi + bi * mr + c23 * ui;',
        '  double qr = kp + kpp * mr;',
        '  double qi = kpp * mi;',
        '  if (node == 0) {',
        '    nr = g * c23 * ur + qr * mr - qi * mi;',
        '    ni = g * c23 * ui + qr * mi + qi * mr;',
        '  } else {',
        '    nr = c23 * (g * br - qr);',
        '    ni = c23 * (g * bi - qi);',
        '  }',
        '} else {',
        '  // (1 - u)^2 + c34 u (1 - u) + c23 u over the output kpp (1 - u)^2 + kp u (1 - u) + g c23 u and',
        '  // A1 (1 - u)(kpp D - N).',
        '  double c34 = 1.0 - a2;',
        '  double c23 = 1.0 + a2 - a1;',
        '  double sr = mr * mr - mi * mi;',
        '  double si = 2.0 * mr * mi;',
        '  double vr = ur * mr - ui * mi;',
        '  double vi = ur * mi + ui * mr;',
        '  dr = sr + c34 * vr + c23 * ur;',
        '  di = si + c34 * vi + c23 * ui;',
        '  nr = kpp * sr + kp * vr + g * c23 * ur;',
        '  ni = kpp * si + kp * vi + g * c23 * ui;',
        '  if (node == 1) {',
        '    double er = kpp * dr - nr;',
        '    double ei = kpp * di - ni;',
        '    nr = mr * er - mi * ei;',
        '    ni = mr * ei + mi * er;',
        '  }',
        '}',
        'return sqrt((nr * nr + ni * ni) / (dr * dr + di * di));',
    ]
    args = 'node, lowq, a1, a2, g, kp, kpp'
    swing_peak = [
        '// From a hundredth of the pole frequency w to half the clock, 24 a decade of log t, then the top',
        '// by golden section between the neighbours of the largest.',
        'double lo = log(w / 100.0);',
        'double hi = log(3.141592653589793);',
        'double n = floor((hi - lo) * 24.0 / log(10.0)) + 2.0;',
        'double step = (hi - lo) / n;',
        'double best = 0.0;',
        'double at = hi;',
        'double i = 0.0;',
        'while (i <= n) {',
        '  double x = lo + step * i;',
        '  double v = %sBiquadSwingAt(exp(x), %s);' % (call, args),
        '  if (v > best) {',
        '    best = v;',
        '    at = x;',
        '  }',
        '  i = i + 1.0;',
        '}',
        'double a = at - step;',
        'double b = at + step;',
        'if (b > hi) b = hi;',
        'int k = 0;',
        'while (k < 40) {',
        '  double m1 = a + (b - a) * 0.3819660112501051;',
        '  double m2 = b - (b - a) * 0.3819660112501051;',
        '  if (%sBiquadSwingAt(exp(m1), %s) < %sBiquadSwingAt(exp(m2), %s)) a = m1;' % (call, args, call, args),
        '  else b = m2;',
        '  k = k + 1;',
        '}',
        'double top = %sBiquadSwingAt(exp((a + b) / 2.0), %s);' % (call, args),
        'if (top > best) best = top;',
        'return best;',
    ]
    loop_c3 = [
        '// The direct inputs per unit gain: Cp/CB (low-Q) or Cp/CA C3/CB (high-Q), Cpp/CB.',
        'double g = 0.0;',
        'if (filt == 1 || filt == 4) g = 1.0;',
        'double kp = 0.0;',
        'double kpp = 0.0;',
        'double c23 = 1.0 + a2 - a1;',
        'if (lowq == 1) {',
        '  double c4 = 1.0 / a2 - 1.0;',
        '  c23 = 2.0 + c4 - a1 * (1.0 + c4);',
        '  if (filt == 2) kpp = 1.0 + c4 / 2.0 - c23 / 4.0;',
        '  if (filt == 3) kp = (1.0 + c4) / %sPeakOfBandpass(a1, a2);' % call,
        '} else {',
        '  if (filt == 2) kpp = 1.0 - (1.0 - a2) / 2.0 - c23 / 4.0;',
        '  if (filt == 3) kp = 1.0 / %sPeakOfBandpass(a1, a2);' % call,
        '}',
        'if (c23 < 1.0e-9) c23 = 1.0e-9;',
        'if (filt == 4) kpp = c23 / (4.0 * s2);',
        'double out = %sBiquadSwingPeak(w, 0, lowq, a1, a2, g, kp, kpp);' % call,
        'double inner = %sBiquadSwingPeak(w, 1, lowq, a1, a2, g, kp, kpp);' % call,
        '// Without a peak to match, the balanced loop.',
        'if (out <= 1.0e-12 || inner <= 1.0e-12) return sqrt(c23);',
        'return inner / out;',
    ]
    head = 'int lowq, double a1, double a2, double g, double kp, double kpp'
    if call:
        # C90 takes no line comments.
        swing_at, swing_peak, loop_c3 = ([l for l in b if not l.lstrip().startswith('//')]
                                         for b in (swing_at, swing_peak, loop_c3))
    return [
        ('BiquadSwingAt(double t, int node, %s) : double' % head, [], swing_at),
        ('BiquadSwingPeak(double w, int node, %s) : double' % head, [], swing_peak),
        ('BiquadLoopC3(int lowq, int filt, double w, double a1, double a2, double s2) : double',
         ['C3/CB of the section with the pole pair z^2 - a1 z + a2 (w radians a period) and the loop gain',
          'C2/CA C3/CB fixed, that puts the peak of integrator A at the peak of the output; filt 1 to 4',
          'low-pass, high-pass, band-pass, band-stop (s2 = sin^2(pi Fz/fCAM) of its zeros).'], loop_c3),
    ]


# C3 and C2 as integers, for the dialog and the host C alike: C3 from its share of the loop gain (rounded
# up, so that integrator A swings no more than the output) to 4 units above it, each with the C2 that
# meets c23 = C2/CA C3/CB best, and in the high-Q form the C4 that meets C3/CB C4/CA = 1 - a2 best; the
# C3 of the least error the response sees: c23's moves the poles' frequency, which counts q times over
# their bandwidth, c34's their damping. Doubles u2, u3 and, high-Q, n34 (C4 = n34 / u3). highq: the
# form's test.
def loop_split(highq):
    if highq in ('0', '1'):
        n34 = ['double n34 = %s;' % ('(1.0 - a2) * ca * cb' if highq == '1' else '0.0')]
    else:
        n34 = ['double n34 = 0.0;', 'if (%s) n34 = (1.0 - a2) * ca * cb;' % highq]
    return ['double n23 = c23 * ca * cb;'] + n34 + [
        'double b3 = -floor(-c3 * cb);',
        'if (b3 < 1.0) b3 = 1.0;',
        'double u3 = b3;',
        'double u2 = floor(n23 / b3 + 0.5);',
        'double e23 = 1.0e9;',
        'double t3 = b3;',
        'while (t3 <= b3 + 4.0 && t3 <= 255.0) {',
        '  double t2 = floor(n23 / t3 + 0.5);',
        '  double e = fabs(t2 * t3 / n23 - 1.0);',
        '  if (n34 > 0.0) {',
        '    e = e * q;',
        '    double t4 = floor(n34 / t3 + 0.5);',
        '    if (t4 < 1.0) t4 = 1.0;',
        '    e = e + fabs(t4 * t3 / n34 - 1.0);',
        '  }',
        '  if (t2 >= 1.0 && t2 <= 255.0 && e < e23) {',
        '    e23 = e;',
        '    u2 = t2;',
        '    u3 = t3;',
        '  }',
        '  t3 = t3 + 1.0;',
        '}',
    ]


def dialog_functions(functions):
    # The host C functions as the dialog equations define them: the CAM and the call prefix left out.
    out = []
    for proto, desc, body in functions:
        name_args, kind = proto.rsplit(' : ', 1)
        out.append('%s %s {' % (kind, name_args))
        out += ['  ' + l.replace('InternalCall::', '') for l in body if l != '(void) nCAM;']
        out.append('}')
    return out


def biquad_caps(filt, lowq):
    caps = ['CA1'] + (['CA2'] if filt != 4 else []) + ['CB1', 'CB2']
    if filt in (1, 4):
        caps.append('C1')
    caps += ['C2', 'C3', 'C4']
    if filt == 3:
        caps.append('Cp')
    if filt in (2, 4):
        caps.append('Cpp')
    return caps


# The band-stop's zeros at Fz = Fo sqrt(Glow/Ghigh), at most half the clock: s2 = sin^2(pi Fz/fCAM).
NOTCH_ZERO = ['double fz = f * sqrt(dGlow / dGhigh);',
              'if (fz > fc / 2000.0) fz = fc / 2000.0;',
              'double s2 = sin(3.141592653589793 * fz * 1000.0 / fc);',
              's2 = s2 * s2;']


def biquad_design(filt, lowq):
    B = CLOCK + [
        'double twoPi = 6.283185307179586;',
        'double fmin = fc / 1000000.0;',
        'double fmax = fc / 8000.0;',
        'double f = dFo;',
        'if (f < fmin) f = fmin;',
        'if (f > fmax) f = fmax;',
        'double w = twoPi * f * 1000.0 / fc;',
        'double qmin = w / log(26.0);',
        'if (qmin < 0.01) qmin = 0.01;',
        'double q = dQ;',
        'if (q < qmin) q = qmin;',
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
        '}']
    if lowq:
        B += ['double c4 = 1.0 / a2 - 1.0;', 'double c23 = 2.0 + c4 - a1 * (1.0 + c4);']
    else:
        B += ['double c23 = 1.0 + a2 - a1;']
    B += ['if (c23 < 1.0e-9) c23 = 1.0e-9;']
    if filt == 4:
        B += NOTCH_ZERO
    B += ['double c3 = InternalCall::BiquadLoopC3(%d, %d, w, a1, a2, %s);' % (lowq, filt, 's2' if filt == 4 else '1.0'),
          'double c2 = c23 / c3;']
    if not lowq:
        B += ['double c4 = (1.0 - a2) / c3;']
    # The input branches: C1 (low-pass), Cpp (high-pass), Cp (band-pass).
    if filt == 1:
        B += ['double c1 = dGain * c2;']
    if filt == 4:
        B += ['double c1 = dGlow * c2;']
        B += ['double cpp = dGhigh * (1.0 + c4 / 2.0);' if lowq else 'double cpp = dGhigh;']
    if filt == 2:
        B += ['double cpp = %s;' % highpass_cpp('dGain', lowq)]
    if filt == 3:
        B += ['double cp = 1.1 * dGain * c4;']
    B += ['double ma = c2;']
    if filt in (1, 4):
        B += ['if (c1 > ma) ma = c1;']
    if not lowq:
        B += ['if (c4 > ma) ma = c4;']
        if filt == 3:
            B += ['if (cp > ma) ma = cp;']
    B += ['double CA = 255.0 / ma;', 'if (CA > %s) CA = %s;' % (('255.0',) * 2 if filt == 4 else ('510.0',) * 2),
          'double mb = c3;']
    if filt in (2, 4):
        B += ['if (cpp > mb) mb = cpp;']
    if lowq:
        B += ['if (c4 > mb) mb = c4;']
        if filt == 3:
            B += ['if (cp > mb) mb = cp;']
    B += ['double CB = 255.0 / mb;', 'if (CB > 510.0) CB = 510.0;']
    if filt == 4:
        B += ['DataType::Byte CA1 = ApiCall::AdjustCap(CA);', 'double ca = CA1;']
    else:
        B += ['DataType::Byte CA1 = ApiCall::AdjustCap(CA / 2.0 + 0.5);',
              'DataType::Byte CA2 = ApiCall::AdjustCap(CA - CA1);', 'double ca = CA1 + CA2;']
    B += ['DataType::Byte CB1 = ApiCall::AdjustCap(CB / 2.0 + 0.5);',
          'DataType::Byte CB2 = ApiCall::AdjustCap(CB - CB1);', 'double cb = CB1 + CB2;']
    B += loop_split('0' if lowq else '1') + ['DataType::Byte C2 = ApiCall::AdjustCap(u2);',
                                              'DataType::Byte C3 = ApiCall::AdjustCap(u3);']
    if filt in (1, 4):
        B += ['DataType::Byte C1 = ApiCall::AdjustCap(%s * C2);' % ('dGain' if filt == 1 else 'dGlow')]
    B += ['DataType::Byte C4 = ApiCall::AdjustCap(%s);' % ('c4 * cb' if lowq else 'n34 / u3')]
    if filt in (2, 4):
        B += ['DataType::Byte Cpp = ApiCall::AdjustCap(cpp * cb);']
    if filt == 3:
        # Cp sets the peak of the sampled section its rounded capacitors make.
        B += ['double k2 = C2 / ca;', 'double k3 = C3 / cb;', 'double k4 = C4 / %s;' % ('cb' if lowq else 'ca')]
        if lowq:
            B += ['double p1 = (2.0 + k4 - k2 * k3) / (1.0 + k4);', 'double p2 = 1.0 / (1.0 + k4);',
                  'double unit = InternalCall::PeakOfBandpass(p1, p2) / (1.0 + k4);',
                  'DataType::Byte Cp = ApiCall::AdjustCap(dGain / unit * cb);']
        else:
            B += ['double p1 = 2.0 - k2 * k3 - k3 * k4;', 'double p2 = 1.0 - k3 * k4;',
                  'double unit = InternalCall::PeakOfBandpass(p1, p2) * k3;',
                  'DataType::Byte Cp = ApiCall::AdjustCap(dGain / unit * ca);']
    return B + set_caps(biquad_caps(filt, lowq))


def highpass_cpp(gain, lowq):
    """Cpp/CB of the high-pass, for the dialog and the host C alike: its gain at half the clock on phase 1,
    4 Kpp / (1 + p1 + p2), is gain (low-Q: Kpp = Cpp/CB/(1 + c4))."""
    if lowq:
        return '%s * (1.0 + c4 / 2.0 - c23 / 4.0)' % gain
    return '%s * (1.0 - c3 * c4 / 2.0 - c23 / 4.0)' % gain


def notch_search(cap, glo, c4, c23, c3):
    """The low-Q notch's integer capacitors, for the dialog (cap: CapOf) and the host C (cap:
    ApiCall::AdjustCap) alike: doubles nCA, nCB, nC1, nC2, nC3, nC4 and nCpp. Given c4 = C4/CB,
    c23 = C2 C3/(CA1 CB), glo = C1/C2, s2 and c3 = C3/CB of the loop split (BiquadLoopC3), with
    C1 C3 = 4 s2 CA1 Cpp putting the zeros at Fz."""
    L = [
        '// CB from the larger half of its range whose C4 meets c4 best (Cpp, about CB Glow c23/(4 s2),',
        '// C4 within 255 units and C3 within 251).',
        'double gz = %s * %s / (4.0 * s2);' % (glo, c23),
        'double nb = 508.0;',
        'if (254.0 / gz < nb) nb = 254.0 / gz;',
        'if (255.0 / %s < nb) nb = 255.0 / %s;' % (c4, c4),
        'if (251.0 / %s < nb) nb = 251.0 / %s;' % (c3, c3),
        'nb = floor(nb);',
        'if (nb < 2.0) nb = 2.0;',
        'double nCB = nb;',
        'double best = 1.0e9;',
        'double tb = nb;',
        'while (tb >= nb / 2.0) {',
        '  double t4 = floor(%s * tb + 0.5);' % c4,
        '  if (t4 < 1.0) t4 = 1.0;',
        '  double e4 = fabs(t4 / (%s * tb) - 1.0);' % c4,
        '  if (e4 < best) {',
        '    best = e4;',
        '    nCB = tb;',
        '  }',
        '  tb = tb - 1.0;',
        '}',
        '// C3 no smaller than the loop split gives it, so that integrator A swings no more than the output.',
        'double m3 = -floor(-%s * nCB);' % c3,
        'if (m3 < 1.0) m3 = 1.0;',
        'if (m3 > 251.0) m3 = 251.0;',
        '// C3 up to 4 units above that and CA1 whose C2, C1 and Cpp meet c23, Glow and the zero best.',
        'double nC3 = m3;',
        'double nCA = 255.0;',
        'best = 1.0e9;',
        'double t3 = m3;',
        'while (t3 <= m3 + 4.0) {',
        '  double ta = 255.0;',
        '  while (ta >= 1.0) {',
        '    double t2 = floor(%s * ta * nCB / t3 + 0.5);' % c23,
        '    double u1 = floor(%s * t2 + 0.5);' % glo,
        '    double up = u1 * t3 / (4.0 * s2 * ta);',
        '    if (t2 >= 1.0 && t2 <= 255.0 && u1 >= 1.0 && u1 <= 255.0 && up >= 0.5 && up < 255.5) {',
        '      double e = fabs(t2 * t3 / (ta * nCB * %s) - 1.0) + fabs(u1 / (%s * t2) - 1.0);' % (c23, glo),
        '      e = e + fabs(floor(up + 0.5) / up - 1.0);',
        '      if (e < best) {',
        '        best = e;',
        '        nCA = ta;',
        '        nC3 = t3;',
        '      }',
        '    }',
        '    ta = ta - 1.0;',
        '  }',
        '  t3 = t3 + 1.0;',
        '}',
        'double nC4 = %s(%s * nCB);' % (cap, c4),
        'double nC2 = %s(%s * nCA * nCB / nC3);' % (cap, c23),
        'double nC1 = %s(%s * nC2);' % (cap, glo),
        'double nCpp = %s(nC1 * nC3 / (4.0 * s2 * nCA));' % cap,
    ]
    return L


def biquad_notch(lowq):
    # The band-stop form as the dialog computes it: the poles as in the other forms; the low-Q form's
    # capacitors searched so that its zeros lie at Fz = Fo sqrt(Glow/Ghigh), the high-Q form's Cpp from
    # the rounded C1, C3 and CA1 so that its zeros lie there.
    B = biquad_design(4, lowq)
    B = B[:B.index('double c1 = dGlow * c2;')]
    if lowq:
        B = [l for l in B if l != 'double c2 = c23 / c3;']
        B += [l for l in notch_search('ApiCall::AdjustCap', 'dGlow', 'c4', 'c23', 'c3') if not l.startswith('//')]
        B += ['DataType::Byte CA1 = ApiCall::AdjustCap(nCA);',
              'DataType::Byte CB1 = ApiCall::AdjustCap(nCB / 2.0 + 0.5);',
              'DataType::Byte CB2 = ApiCall::AdjustCap(nCB - CB1);']
        B += ['DataType::Byte %s = ApiCall::AdjustCap(n%s);' % (c, c) for c in ('C1', 'C2', 'C3', 'C4', 'Cpp')]
        return B + set_caps(biquad_caps(4, lowq))
    B += ['double c1 = dGlow * c2;',
          'double cpp = c1 * c3 / (4.0 * s2);',
          'double ma = c2;',
          'if (c1 > ma) ma = c1;',
          'if (c4 > ma) ma = c4;',
          'double CA = 255.0 / ma;', 'if (CA > 255.0) CA = 255.0;',
          'double mb = c3;', 'if (cpp > mb) mb = cpp;',
          'double CB = 255.0 / mb;', 'if (CB > 510.0) CB = 510.0;',
          'DataType::Byte CA1 = ApiCall::AdjustCap(CA);', 'double ca = CA1;',
          'DataType::Byte CB1 = ApiCall::AdjustCap(CB / 2.0 + 0.5);',
          'DataType::Byte CB2 = ApiCall::AdjustCap(CB - CB1);', 'double cb = CB1 + CB2;',
          ] + loop_split('1') + [
          'DataType::Byte C2 = ApiCall::AdjustCap(u2);',
          'DataType::Byte C3 = ApiCall::AdjustCap(u3);',
          'DataType::Byte C1 = ApiCall::AdjustCap(dGlow * C2);',
          'DataType::Byte C4 = ApiCall::AdjustCap(n34 / u3);',
          'double r3 = C3 / cb;',
          'double want = 0.0;',
          'int pass = 0;',
          'for (pass = 0; pass < 20; pass++) {',
          '  double wz = 4.0 * s2 * CA1;',
          '  want = 1.0 * C1 * C3 / wz;',
          '  if (want < 255.5) break;',
          '  CB = CB * 254.0 / want;',
          '  CB1 = ApiCall::AdjustCap(CB / 2.0 + 0.5);',
          '  CB2 = ApiCall::AdjustCap(CB - CB1);',
          '  cb = CB1 + CB2;',
          '  C3 = ApiCall::AdjustCap(r3 * cb);',
          '}', 'DataType::Byte Cpp = ApiCall::AdjustCap(want);']
    return B + set_caps(biquad_caps(4, lowq))


def biquad():
    groups, functions = [], []
    for group, filt, lowq in BIQUAD_GROUPS:
        tag = ''.join(w.capitalize() for w in group.split('_'))
        form = ('low-Q' if lowq else 'high-Q') + ' ' + {1: 'low-pass', 2: 'high-pass', 3: 'band-pass', 4: 'band-stop'}[filt]
        design = 'Design' + tag
        if filt == 4:
            gains, gargs = 'double dGlow, double dGhigh', 'dGlow, dGhigh'
        else:
            gains, gargs = 'double dGain', 'dGain'
        call = 'InternalCall::%s(dFo, dQ, %s);' % (design, gargs)
        rest = 'so Q and the gain are given too'
        functions += [
            ('%s(double dFo, double dQ, %s) : void' % (design, gains),
             ['The capacitors of the %s section for the centre frequency dFo (kHz), the quality' % form,
              'factor dQ and the gain, as the dialog computes them; dFo and dQ are kept within what the clock',
              'allows.'], biquad_notch(lowq) if filt == 4 else biquad_design(filt, lowq)),
            ('SetFo%s(double dFo, double dQ, %s) : void' % (tag, gains),
             ['Sets the centre frequency dFo (kHz) of the %s section; every capacitor follows it,' % form,
              rest + '.'], [call]),
            ('SetQ%s(double dQ, double dFo, %s) : void' % (tag, gains),
             ['Sets the quality factor dQ of the %s section; the frequency dFo (kHz) and the gain' % form,
              'are given too.'], [call]),
            ('SetGain%s(%s, double dFo, double dQ) : void' % (tag, gains),
             ['Sets the gain of the %s section%s; the frequency dFo (kHz) and Q are given too.' %
              (form, ' (dGlow below, dGhigh above the notch)' if filt == 4 else '')], [call]),
        ]
        groups.append((group, [('Tuning', ['SetFo' + tag, 'SetQ' + tag, 'SetGain' + tag])]))
    return section(groups, functions + BANDPASS + loop_functions('InternalCall::'))


# ---- CompHyst: the internal reference, 3 V times C2/C1 ----

def comp_hyst():
    body = ['double v = dVref;', 'if (v < 0.0) v = -v;',
            'DataType::Byte C1 = 255;', 'DataType::Byte C2 = ApiCall::AdjustCap(255.0 * v / 3.0);'] + \
        set_caps(['C1', 'C2'])
    desc = ['Sets the internal reference to the magnitude of dVref (V), 3 V times C2/C1 as the dialog',
            'chooses it; its sign is the netlist\'s, set in the dialog.']
    return section([('Reference', [('Reference', ['SetReference'])]), ('None', [])],
                   [('SetReference(double dVref) : void', desc, body)])


# ---- LutOsc: the table in volts, loaded as the dialog loads it ----

def lut_osc(cout, cbias):
    body = ['DataType::Byte load[256];',
            'short n = count;',
            'short i = 0;',
            'if (n < 2) n = 2;',
            'if (n > 256) n = 256;',
            'for (i = 0; i < n; i++) {',
            '  double volts = 0.0;',
            '  if (i < count) volts = pVolts[i];',
            '  double units = floor(volts * %d.0 / 3.0 + %d.5);' % (cout, cbias),
            '  if (units < 0.0) units = 0.0;',
            '  if (units > 255.0) units = 255.0;',
            '  load[i] = (DataType::Byte) units;',
            '}',
            'ApiCall::LoadLUT(load, 0, n);',
            'ApiCall::SetCounterRollOver((DataType::Byte) (n - 1));']
    desc = ['Loads the waveform: the first count values of pVolts (V), one per period of clock A; each',
            'becomes the load value nearest 3 (load - Cbias) / Cout, as in the dialog, and the counter runs',
            'through count values (2 to 256; a second value of 0 V when count is 1).']
    return section([('Table', [('Table', ['LoadTable'])])],
                   [('LoadTable(const double* pVolts, short count) : void', desc, body)])


# ---- input cells: the amplifier's gain code and the filter's corner code ----

def io_cell(thresholds, mux):
    gain = ['DataType::Byte code = 0;', 'if (dGain > 24.0) code = 1;', 'if (dGain > 48.0) code = 3;',
            'if (dGain > 96.0) code = 7;', 'ApiCall::SetInputGain(Component::IOCell, code);']
    table = ', '.join('%g' % t for t in thresholds)
    corner = ['static const double above[%d] = {' % len(thresholds)]
    line = ''
    for t in table.split(', '):
        if len(line) + len(t) > 90:
            corner.append('  ' + line.rstrip())
            line = ''
        line += t + ', '
    corner.append('  ' + line.rstrip().rstrip(','))
    corner += ['};',
               'DataType::Byte code = 0;',
               'while (code < %d && dFaa > above[code]) code++;' % len(thresholds),
               'ApiCall::SetIOFilterFrequency(Component::IOCell, code);']
    functions = [
        ('SetGain(double dGain) : void',
         ['Sets the amplifier gain to 16, 32, 64 or 128, chosen from dGain as the dialog chooses it.'], gain),
        ('SetCorner(double dFaa) : void',
         ['Sets the anti-alias corner to the one of the cell\'s corners the dialog chooses for dFaa (kHz).'],
         corner)]
    amplified, plain = [('Amplifier', ['SetGain', 'SetCorner'])], [('Filter', ['SetCorner'])]
    if mux:
        functions.append(('SetPad(EnumType::IOMuxPad nPad) : void',
                          ['Selects the pad pair IOMuxPad::InputA to IOMuxPad::InputD as the cell\'s input.'],
                          ['ApiCall::SetActiveIOMuxPad(nPad);']))
        amplified.append(('Pads', ['SetPad']))
        plain.append(('Pads', ['SetPad']))
    return section([('Amplified', amplified), ('Plain', plain), ('Output', [])], functions)
