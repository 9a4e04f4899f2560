"""Runs a test program on a private X server (Xvfb), with openbox when --window-manager is given.
Without Xvfb (or openbox, when asked for) it ends with 77, the code of a skipped test."""
import os
import shutil
import subprocess
import sys

SKIPPED = 77


def main():
    args = sys.argv[1:]
    managed = "--window-manager" in args
    program = [a for a in args if a != "--window-manager"]
    for needed in ["Xvfb"] + (["openbox"] if managed else []):
        if not shutil.which(needed):
            print(needed + " is not installed: skipped", file=sys.stderr)
            return SKIPPED
    r, w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            print("Xvfb did not start: skipped", file=sys.stderr)
            return SKIPPED
        number += chunk
    os.close(r)
    env = dict(os.environ, DISPLAY=":" + number.decode().strip(), QT_QPA_PLATFORM="xcb",
               VEMO_WINDOW_MANAGER="1" if managed else "0")
    manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL) if managed else None
    try:
        return subprocess.call(program, env=env, timeout=120)
    finally:
        for p in (manager, server):
            if p:
                p.terminate()
                p.wait()


if __name__ == "__main__":
    sys.exit(main())
