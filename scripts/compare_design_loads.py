#!/usr/bin/python3
"""Loads every design with two builds of VEMO and compares what each saves back, byte for byte, and
the error each reports for a design it refuses.

    scripts/compare_design_loads.py OLD_BIN NEW_BIN [design ...]

OLD_BIN and NEW_BIN are build/bin folders. Without designs: the samples of data/Circuits, every .vmo
under tests/fixtures, the damaged designs of tests/fixtures/damaged/design, and copies of the samples
with one CAM definition line damaged in several ways. Runs its own D-Bus session."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

if "DBUS_SESSION_BUS_ADDRESS" not in os.environ or not os.environ.get("COMPARE_DESIGNS_BUS"):
    env = dict(os.environ, COMPARE_DESIGNS_BUS="1", QT_QPA_PLATFORM="offscreen")
    sys.exit(subprocess.call(["dbus-run-session", "--", sys.executable] + sys.argv, env=env))

import dbus  # noqa: E402

P = "QuorlexDesigner2."
PROPS = "org.freedesktop.DBus.Properties"


def scrambled(data):
    return bytes(b ^ ((0x5A + i) & 0xFF) for i, b in enumerate(data))


def stored_lines(path):
    with open(path, "rb") as f:
        return zlib.decompress(scrambled(f.read())).split(b"\n")


def write_stored(path, lines):
    with open(path, "wb") as f:
        f.write(scrambled(zlib.compress(b"\n".join(lines))))


def damaged_copies(folder):
    """Copies of the samples, each with one CAM definition line changed."""
    out = []
    for src in sorted(glob.glob(os.path.join(ROOT, "data", "Circuits", "*.vmo"))):
        lines = stored_lines(src)
        base = os.path.splitext(os.path.basename(src))[0]
        # (name, line test, replacement)
        edits = [
            ("contact", lambda l: l.lstrip().startswith((b"INPUT:", b"OUTPUT:")),
             lambda l: l.replace(b":", b": 1e309", 1)),
            ("contactword", lambda l: l.lstrip().startswith((b"INPUT:", b"OUTPUT:")),
             lambda l: l + b" JUNK: 1"),
            ("endnetlist", lambda l: l.strip() == b"ENDNETLIST:", lambda l: b"ENDNETLIS:"),
            ("endsubnet", lambda l: l.strip().startswith(b"ENDSUBNET:"), lambda l: b"x " + l),
            ("saved", lambda l: l.strip().startswith(b"SAVED_VARIABLES:"), lambda l: l + b" extra"),
            ("module", lambda l: l.strip().startswith(b"MODULE_ID:"), lambda l: l + b" two"),
        ]
        for name, test, change in edits:
            hits = [i for i, l in enumerate(lines) if test(l)]
            for which in (0, len(hits) // 2, len(hits) - 1) if hits else ():
                copy = list(lines)
                copy[hits[which]] = change(copy[hits[which]])
                path = os.path.join(folder, "%s-%s-%d.vmo" % (base, name, which))
                write_stored(path, copy)
                out.append(path)
    return sorted(set(out))


def wait_for(condition, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def program_folder(bin_dir, folder):
    """The build's program in a folder of the same name for both builds: a design keeps its folders."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(os.path.join(bin_dir, "VEMO"), os.path.join(folder, "VEMO"))
    for name in os.listdir(bin_dir):
        if name.endswith(".so"):
            os.symlink(os.path.join(bin_dir, name), os.path.join(folder, name))
        elif name in ("VMdata", "Libraries", "Help"):
            shutil.copytree(os.path.join(bin_dir, name), os.path.join(folder, name))
    for sub in ("Circuits", "Log"):
        os.makedirs(os.path.join(folder, sub))


def run_build(bin_dir, designs, out_dir, folder):
    """{design: (error or None, saved bytes or None)} for one build."""
    program_folder(bin_dir, folder)
    home = os.path.join(folder, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_RUNTIME_DIR=tempfile.mkdtemp())
    proc = subprocess.Popen([os.path.join(folder, "VEMO"), "-nosplash", "-nocrashhandler"], env=env,
                            cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    results = {}
    try:
        bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
        if not wait_for(lambda: bus.name_has_owner(P + "RunningObject"), 60):
            raise SystemExit("%s: VEMO never offered its objects" % bin_dir)
        running = bus.get_object(P + "RunningObject", "/QuorlexDesigner2")
        app = str(running.CreateInstance(dbus_interface=P + "ClassFactory"))
        doc = bus.get_object(running.bus_name, app + "/Document")

        def call(member, *args):
            return doc.get_dbus_method(member, P + "IDocument")(*args, timeout=120)

        for i, design in enumerate(designs):
            error, saved = None, None
            try:
                call("OpenNew", 0)
                call("Open", design, 0, False, False)
            except dbus.DBusException as e:
                error = "%s: %s" % (e.get_dbus_name(), e.get_dbus_message())
            target = os.path.join(out_dir, "%03d.vmo" % i)
            try:
                call("SaveAs", target, False)
                with open(target, "rb") as f:
                    saved = f.read()
            except dbus.DBusException as e:
                error = (error or "") + " | save: %s" % e.get_dbus_message()
            results[design] = (error, saved)
    finally:
        proc.terminate()
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return results


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    old_bin, new_bin = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="vemo-cmp-")
    designs = [os.path.abspath(d) for d in sys.argv[3:]]
    if not designs:
        designs = sorted(glob.glob(os.path.join(ROOT, "data", "Circuits", "*.vmo")))
        designs += sorted(glob.glob(os.path.join(ROOT, "tests", "fixtures", "**", "*.vmo"), recursive=True))
        damaged = os.path.join(work, "damaged")
        os.makedirs(damaged)
        # The damaged design fixtures are design lines; stored under a design's name.
        for src in sorted(glob.glob(os.path.join(ROOT, "tests", "fixtures", "damaged", "design", "*"))):
            target = os.path.join(damaged, os.path.splitext(os.path.basename(src))[0] + ".vmo")
            shutil.copy(src, target)
            designs.append(target)
        designs += damaged_copies(damaged)
    runs = []
    for tag, b in (("old", old_bin), ("new", new_bin)):
        out = os.path.join(work, tag)
        os.makedirs(out)
        runs.append(run_build(b, designs, out, os.path.join(work, "program")))
    failures = 0
    for d in designs:
        (e1, s1), (e2, s2) = runs[0][d], runs[1][d]
        same = e1 == e2 and s1 == s2
        failures += not same
        state = "refused" if e1 else "loaded"
        print("%-4s %-8s %s%s" % ("ok" if same else "DIFF", state, os.path.relpath(d, ROOT) if d.startswith(ROOT)
                                  else os.path.basename(d), "" if same else "\n  old: %r %s\n  new: %r %s" % (e1, s1 is not None and len(s1), e2, s2 is not None and len(s2))))
    print("%d designs, %d differ" % (len(designs), failures))
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
