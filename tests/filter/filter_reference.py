#!/usr/bin/python3
"""Independent reference values for the filter design tests, from scipy.

Reads one JSON request per line on stdin and writes one line per request: numbers separated by
blanks (complex numbers as real and imaginary part)."""
import json
import sys

import numpy as np
from scipy import signal, special


def nums(values):
    return " ".join("%.17g" % v for v in values)


def cnums(values):
    out = []
    for v in values:
        out += [complex(v).real, complex(v).imag]
    return nums(out)


def order(req):
    kind, ap, As = req["kind"], req["ap"], req["as"]
    fn = {"butter": signal.buttord, "cheby1": signal.cheb1ord, "cheby2": signal.cheb2ord,
          "ellip": signal.ellipord}[kind]
    n, _ = fn(req["wp"], req["ws"], ap, As, analog=True)
    return nums([n])


def prototype(req):
    kind, n = req["kind"], req["n"]
    if kind == "butter":
        eps = np.sqrt(10 ** (req["ap"] / 10) - 1)
        z, p, k = signal.butter(n, eps ** (-1.0 / n), analog=True, output="zpk")
    elif kind == "cheby1":
        z, p, k = signal.cheby1(n, req["ap"], 1.0, analog=True, output="zpk")
    else:
        z, p, k = signal.cheby2(n, req["as"], 1.0, analog=True, output="zpk")
    return "%d %d %s %s %.17g" % (len(z), len(p), cnums(z), cnums(p), k)


def zpk_of(req):
    z = np.array([complex(a, b) for a, b in req["z"]], dtype=complex)
    p = np.array([complex(a, b) for a, b in req["p"]], dtype=complex)
    return z, p, req["k"]


def transform(req):
    z, p, k = zpk_of(req)
    t = req["type"]
    if t == 0:
        z, p, k = signal.lp2lp_zpk(z, p, k, req["wo"])
    elif t == 1:
        z, p, k = signal.lp2hp_zpk(z, p, k, req["wo"])
    elif t == 2:
        z, p, k = signal.lp2bp_zpk(z, p, k, req["wo"], req["bw"])
    else:
        z, p, k = signal.lp2bs_zpk(z, p, k, req["wo"], req["bw"])
    return "%d %d %s %s %.17g" % (len(z), len(p), cnums(z), cnums(p), np.real(k))


def response(req):
    z, p, k = zpk_of(req)
    w = 2 * np.pi * np.array(req["f"])
    _, h = signal.freqs_zpk(z, p, k, worN=w)
    with np.errstate(divide="ignore"):
        db = 20 * np.log10(np.abs(h))
    phase = np.degrees(np.angle(h))
    if req.get("unwrap"):
        phase = np.degrees(np.unwrap(np.angle(h)))
    # Analytic group delay (s) of the zpk at the given points.
    s = 1j * w
    tau = np.zeros(len(w))
    for q in p:
        tau += np.real(1.0 / (s - q))
    for q in z:
        tau -= np.real(1.0 / (s - q))
    return nums(db) + " | " + nums(phase) + " | " + nums(tau)


def elliptic(req):
    k, x, kc, u, kappa = req["k"], req["x"], req["kc"], req["u"], req["kappa"]
    sn, cn, dn, _ = special.ellipj(u, kappa * kappa)
    return nums([special.ellipk(k * k), special.ellipkinc(np.arctan(x), 1 - kc * kc), sn, cn, dn])


def bessel(req):
    _, p, _ = signal.besselap(req["n"], norm="delay")
    return cnums(p)


def timing(req):
    import timeit
    f = np.array(req["f"])
    w = 2 * np.pi * f

    def steps():
        n, wn = signal.cheb1ord(req["wp"], req["ws"], req["ap"], req["as"], analog=True)
        z, p, k = signal.cheby1(n, req["ap"], req["wp"], btype="bandpass", analog=True, output="zpk")
        _, h = signal.freqs_zpk(z, p, k, worN=w)
        np.unwrap(np.angle(h))

    number = 200
    best = min(timeit.repeat(steps, number=number, repeat=5)) / number
    return nums([best])


def partial_peaks(req):
    """Per prefix of a cascade of s-domain sections [n2, n1, n0, d2, d1, d0] (angular frequencies), each
    times k: the largest gain (dB) over the bands (Hz) and where it lies."""
    f = np.concatenate([np.geomspace(a, b, 20001) for a, b in req["bands"]])
    h = np.ones(len(f), dtype=complex)
    out = []
    for sec in req["sections"]:
        b = np.trim_zeros(np.array(sec[:3], dtype=float), "f")
        a = np.trim_zeros(np.array(sec[3:], dtype=float), "f")
        _, hs = signal.freqs(b, a, worN=2 * np.pi * f)
        h = h * req["k"] * hs
        db = 20 * np.log10(np.abs(h))
        out += [db.max(), f[db.argmax()]]
    return nums(out)


def cascade(req):
    """The magnitude (dB) at the frequencies f (Hz) of a cascade of s-domain sections [n2, n1, n0, d2, d1, d0]
    (angular frequencies), each times k."""
    w = 2 * np.pi * np.array(req["f"], dtype=float)
    h = np.ones(len(w), dtype=complex)
    for sec in req["sections"]:
        b = np.trim_zeros(np.array(sec[:3], dtype=float), "f")
        a = np.trim_zeros(np.array(sec[3:], dtype=float), "f")
        _, hs = signal.freqs(b, a, worN=w)
        h = h * req["k"] * hs
    return nums(20 * np.log10(np.abs(h)))


HANDLERS = {"order": order, "prototype": prototype, "transform": transform, "response": response,
            "elliptic": elliptic, "bessel": bessel, "timing": timing, "partial_peaks": partial_peaks,
            "cascade": cascade}

for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    req = json.loads(line)
    print(HANDLERS[req["cmd"]](req), flush=True)
