#!/usr/bin/python3
"""The designed magnitude (dB) of a filter at the frequencies f (Hz), from scipy. The request is JSON,
either a cascade of s-domain sections, given as [n2, n1, n0, d2, d1, d0] (angular frequencies), with the
gain k, or a Bessel filter: {"bessel": {"n": order, "type": "lowpass" or "highpass", "corner": Hz,
"gain": dB}}, the roots of the Bessel polynomial scaled by the factor of its order."""
import json
import sys

import numpy as np
from scipy import signal

# The frequency factor of the roots by order.
BESSEL_FACTOR = {2: 0.72675, 3: 0.57145, 4: 0.46946, 5: 0.41322, 6: 0.37038, 7: 0.33898, 8: 0.31546}


def bessel(req, w):
    n = req["n"]
    # norm="delay" gives the roots of the Bessel polynomial itself.
    z, p, _ = signal.bessel(n, 1.0, analog=True, norm="delay", output="zpk")
    p = p * BESSEL_FACTOR[n]
    k = np.real(np.prod(-p))
    wo = 2 * np.pi * req["corner"]
    if req["type"] == "highpass":
        z, p, k = signal.lp2hp_zpk(z, p, k, wo)
    else:
        z, p, k = signal.lp2lp_zpk(z, p, k, wo)
    _, h = signal.freqs_zpk(z, p, k, worN=w)
    return h * 10 ** (req["gain"] / 20)


def cascade(req, w):
    h = np.full(len(w), complex(req["k"]))
    for s in req["sections"]:
        b = np.trim_zeros(np.array(s[:3], dtype=float), "f")
        a = np.trim_zeros(np.array(s[3:], dtype=float), "f")
        if not len(a):
            continue  # an unused row of the table
        _, hs = signal.freqs(b if len(b) else [0.0], a, worN=w)
        h *= hs
    return h


def main():
    req = json.loads(sys.argv[1])
    w = 2 * np.pi * np.array(req["f"], dtype=float)
    h = bessel(req["bessel"], w) if "bessel" in req else cascade(req, w)
    print(" ".join("%.9g" % v for v in 20 * np.log10(np.abs(h))))


if __name__ == "__main__":
    main()
