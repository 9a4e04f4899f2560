#!/usr/bin/python3
"""The layers the build keeps: a library compiles against the headers of what it links and no others.

Each case compiles a one-line file that includes a header, with the compile command of one of the
library's own sources (from compile_commands.json): a header of a higher layer must not be found, and
one of the same or a lower layer must compile.

The compile cannot see two ways round it, so every library's own sources are read as well: a quoted
include by a relative path ("../app/X.h") is found beside its file before the include path is searched,
and <QtDBus/...> reaches a module through Qt's common include root whatever the library links.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

COMMANDS = None
LIBRARIES = None

# (library target, included header, whether it may include it)
CASES = [
    ("foundation_core", "QString", False),
    ("foundation_core", "foundation/Drawable.h", False),
    ("platform", "foundation/Drawable.h", False),
    ("foundation", "wiring/WireMeshManager.h", False),
    ("foundation", "cam/CAMg.h", False),
    ("foundation", "chip/UniqueNames.h", False),
    ("foundation", "equations/Interpret.h", False),
    ("foundation", "platform/Folders.h", True),
    ("eqn_builtins", "platform/Folders.h", False),
    ("zuzuririda", "equations/builtins/EqnBuiltins.h", True),
    ("zuzuririda", "equations/Interpret.h", False),
    ("equations_obj", "platform/Folders.h", True),
    ("equations_obj", "foundation/Drawable.h", False),
    ("equations_obj", "cam/CAMg.h", False),
    # The model: its folders name each other, and nothing of the run or the chip image above it.
    ("cam_obj", "equations/Interpret.h", True),
    ("cam_obj", "chip/chip.h", True),
    ("cam_obj", "wiring/WireMeshManager.h", True),
    ("wiring_obj", "cam/CAMg.h", True),
    ("chip_obj", "cam/CAMg.h", True),
    ("cam_obj", "simulation/simulator.h", False),
    ("cam_obj", "config/Router.h", False),
    ("chip_obj", "config/Router.h", False),
    ("chip_obj", "simulation/CamRun.h", False),
    ("wiring_obj", "simulation/simulator.h", False),
    ("cam_obj", "app/VEMOView.h", False),
    ("cam_obj", "automation/Automation.h", False),
    ("cam_obj", "mcucode/McuCode.h", False),
    # The run and the chip image stand on the model, neither on the other.
    ("simulation_obj", "cam/CAMg.h", True),
    ("simulation_obj", "config/Router.h", False),
    ("simulation_obj", "mcucode/McuCode.h", False),
    ("config_obj", "chip/chip.h", True),
    ("config_obj", "simulation/simulator.h", False),
    ("config_obj", "mcucode/McuCode.h", False),
    ("chip_obj", "statedriven/StateDrivenOptions.h", False),
    ("mcucode_obj", "cam/CAMg.h", True),
    ("mcucode_obj", "config/Router.h", True),
    ("mcucode_obj", "simulation/simulator.h", False),
    ("mcucode_obj", "statedriven/StateDrivenOptions.h", False),
    ("statedriven_obj", "mcucode/McuCode.h", True),
    ("statedriven_obj", "app/CamPlacement.h", False),
    ("app_obj", "automation/Automation.h", False),
    ("app_obj", "serverlink/AutoServerLink.h", True),
    ("app_obj", "cam/CAMg.h", True),
    ("app_obj", "simulation/simulator.h", True),
    ("automation_obj", "app/VEMOView.h", True),
    ("filter_ui", "automation/Automation.h", False),
    ("filter_ui", "app/VEMOApp.h", False),
    ("filter_ui", "cam/CAMg.h", False),
    ("filter_ui", "serverlink/AutoServerLink.h", True),
    ("filter_design", "QString", False),
    ("test_wiring", "app/VEMOView.h", False),
    ("test_wiring", "simulation/simulator.h", False),
    ("test_config", "simulation/simulator.h", False),
    ("test_simulation", "config/Router.h", False),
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


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')
QT_MODULE = re.compile(r"^Qt([A-Za-z0-9]+)/")


def include_faults(path, qt_modules):
    """(line, text) of each include in path that reaches past the library's own include path."""
    faults = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(2)
            if "../" in name or name.startswith(".."):
                faults.append((number, line.strip()))
                continue
            module = QT_MODULE.match(name)
            if module and module.group(1) not in qt_modules:
                faults.append((number, line.strip()))
    return faults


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

    def test_no_source_includes_past_its_library(self):
        self.assertTrue(any(lib["target"] == "foundation" for lib in LIBRARIES))
        for lib in LIBRARIES:
            for path in lib["files"]:
                with self.subTest(target=lib["target"], file=path):
                    self.assertEqual(include_faults(path, set(lib["qt"])), [])

    def test_the_scan_finds_planted_includes(self):
        # (line planted, Qt modules the library links, whether the scan refuses it)
        rows = [
            ('#include "../app/AutomationHooks.h"', {"Core"}, True),
            ('#  include "foundation/../app/VEMOView.h"', {"Core"}, True),
            ("#include <../x.h>", set(), True),
            ("#include <QtDBus/QDBusConnection>", {"Core", "Gui", "Widgets"}, True),
            ('#include "QtPrintSupport/QPrinter"', {"Core", "Widgets"}, True),
            ("#include <QtDBus/QDBusConnection>", {"Core", "DBus"}, False),
            ("#include <QtCore/qglobal.h>", {"Core"}, False),
            ('#include "foundation/Drawable.h"', {"Core"}, False),
            ('// #include "../app/VEMOView.h"', set(), False),
        ]
        with tempfile.TemporaryDirectory() as d:
            for line, qt, refused in rows:
                with self.subTest(line=line, qt=sorted(qt)):
                    path = os.path.join(d, "planted.cpp")
                    with open(path, "w") as f:
                        f.write("// one file\n" + line + "\nint x;\n")
                    self.assertEqual(include_faults(path, qt), [(2, line)] if refused else [])


if __name__ == "__main__":
    with open(sys.argv.pop(1)) as f:
        COMMANDS = json.load(f)
    with open(sys.argv.pop(1)) as f:
        LIBRARIES = json.load(f)
    unittest.main()
