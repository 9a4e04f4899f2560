#!/usr/bin/python3
"""The designed magnitude (dB) of a cascade of s-domain sections, from scipy. The request is JSON:
sections as [n2, n1, n0, d2, d1, d0] (angular frequencies), the gain k, the frequencies f (Hz)."""
import json
import sys

import numpy as np
from scipy import signal


def main():
    req = json.loads(sys.argv[1])
    w = 2 * np.pi * np.array(req["f"], dtype=float)
    h = np.full(len(w), complex(req["k"]))
    for s in req["sections"]:
        b = np.trim_zeros(np.array(s[:3], dtype=float), "f")
        a = np.trim_zeros(np.array(s[3:], dtype=float), "f")
        if not len(a):
            continue  # an unused row of the table
        _, hs = signal.freqs(b if len(b) else [0.0], a, worN=w)
        h *= hs
    print(" ".join("%.9g" % v for v in 20 * np.log10(np.abs(h))))


if __name__ == "__main__":
    main()
