#!/usr/bin/python3
"""The sections of a Butterworth filter from scipy: one line per section, centre frequency and Q
(0 for a first-order section). The request is JSON: type (lowpass or bandpass), n, ap (dB at the
corner), low and high corners (kHz)."""
import json
import sys

import numpy as np
from scipy import signal


def main():
    req = json.loads(sys.argv[1])
    n = req["n"]
    # The corner lies where the response is ap dB down.
    eps = np.sqrt(10 ** (req["ap"] / 10) - 1)
    z, p, k = signal.butter(n, eps ** (-1.0 / n), analog=True, output="zpk")
    if req["type"] == "lowpass":
        z, p, k = signal.lp2lp_zpk(z, p, k, req["low"])
    else:
        lo, hi = req["low"], req["high"]
        z, p, k = signal.lp2bp_zpk(z, p, k, np.sqrt(lo * hi), hi - lo)
    for pole in p:
        if pole.imag < -1e-9:
            continue
        w = abs(pole)
        q = 0.0 if abs(pole.imag) <= 1e-9 else w / (2 * abs(pole.real))
        print("%.9g %.9g" % (w, q))


if __name__ == "__main__":
    main()
