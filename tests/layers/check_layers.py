#!/usr/bin/python3
"""The layers the build keeps: a library compiles against the headers of what it links and no others.

Each case compiles a one-line file that includes a header, with the compile command of one of the
library's own sources (from compile_commands.json): a header of a higher layer must not be found, and
one of the same or a lower layer must compile.
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

COMMANDS = None

# (library target, included header, whether it may include it)
CASES = [
    ("foundation_core", "QString", False),
    ("foundation_core", "foundation/Drawable.h", False),
    ("platform", "foundation/Drawable.h", False),
    ("foundation", "wiring/WireMeshManager.h", False),
    ("foundation", "cam/CAMg.h", False),
    ("foundation", "chip/UniqueNames.h", False),
    ("foundation", "platform/Folders.h", True),
    ("cam_obj", "app/VEMOView.h", False),
    ("cam_obj", "automation/Automation.h", False),
    ("cam_obj", "chip/chip.h", True),
    ("wiring_obj", "simulation/simulator.h", True),
    ("statedriven_obj", "app/CamPlacement.h", False),
    ("app_obj", "automation/Automation.h", False),
    ("app_obj", "automation/link/AutoServerLink.h", True),
    ("app_obj", "cam/CAMg.h", True),
    ("automation_obj", "app/VEMOView.h", True),
    ("filter_ui", "automation/Automation.h", False),
    ("filter_ui", "app/VEMOApp.h", False),
    ("filter_ui", "cam/CAMg.h", False),
    ("filter_ui", "automation/link/AutoServerLink.h", True),
    ("filter_design", "QString", False),
    ("test_wiring", "app/VEMOView.h", False),
    ("test_foundation", "cam/CAMg.h", False),
]


def command_of(target):
    marker = "/CMakeFiles/%s.dir/" % target
    for entry in COMMANDS:
        if marker in entry.get("output", "") or marker in entry["command"]:
            return entry
    raise LookupError("no compile command of " + target)


def compiles(target, header):
    entry = command_of(target)
    args = shlex.split(entry["command"])
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in ("-o", "-c", "-MF", "-MT", "-MQ", "-include"):
            skip = True
        elif a == entry["file"] or a.endswith((".cpp", ".cxx")) or a in ("-MD", "-Winvalid-pch"):
            pass
        else:
            kept.append(a)
    with tempfile.TemporaryDirectory() as d:
        probe = os.path.join(d, "probe.cpp")
        with open(probe, "w") as f:
            f.write('#include "%s"\n' % header if "/" in header else "#include <%s>\n" % header)
        r = subprocess.run(kept + ["-fsyntax-only", probe], cwd=entry["directory"],
                           capture_output=True, text=True)
    return r.returncode == 0, r.stderr


class Layers(unittest.TestCase):
    def test_each_library_sees_only_what_it_links(self):
        for target, header, allowed in CASES:
            with self.subTest(target=target, header=header):
                ok, err = compiles(target, header)
                if allowed:
                    self.assertTrue(ok, "%s cannot include %s:\n%s" % (target, header, err[-2000:]))
                else:
                    self.assertFalse(ok, "%s includes %s, a layer it does not link" % (target, header))
                    self.assertIn("No such file or directory", err)


if __name__ == "__main__":
    with open(sys.argv.pop(1)) as f:
        COMMANDS = json.load(f)
    unittest.main()
