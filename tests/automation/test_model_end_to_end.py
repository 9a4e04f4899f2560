"""A two-chip design built by a client through the object model, its configuration files and the
saved design, against the same design built by command lines (the command processor that F7 runs,
fed here through Quosvr) and against the saved design loaded again."""
import filecmp
import logging
import os
import shutil
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "autoserver"))
sys.path.insert(0, HERE)
os.environ["QT_QPA_PLATFORM"] = "offscreen"
import kp40bus  # noqa: E402

HOME = kp40bus.run_on_private_bus()

import dbus  # noqa: E402

from kp40bus import Obj, Quosvr  # noqa: E402
from test_object_model import NONE, P, Client, session, start_user_vemo, stop, wait_for  # noqa: E402
from vemoprog import program_folder  # noqa: E402

logging.getLogger("dbus.proxies").setLevel(logging.CRITICAL)

# (chip, CAM type, CAM name, parameter values, option choices)
CAMS = [
    ("A", "GainInv", "g1", [("G", 2.5)], []),
    ("A", "FILTERBIQUAD", "f1", [("Fo", 5.0), ("Q", 2.0)], [("filt", "Highpass")]),
    ("B", "GainInv", "g2", [("G", 0.5)], []),
    ("B", "GainInv", "g3", [], []),
]
# (chip, CAM, contact, CAM, contact, mesh name)
NETS = [("A", "g1", "Out", "f1", "In", "n1"), ("B", "g2", "Out", "g3", "In", "n2")]
FORMATS = [("qcf", 0), ("bin", 6)]


def wait_status(client, wanted, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if client.GetKP40ConnectionStatus() == wanted:
            return True
        time.sleep(0.05)
    return False


class ModelEndToEndTest(unittest.TestCase):
    def setUp(self):
        self.quosvr = Quosvr()
        self.assertTrue(self.quosvr.wait_serving())
        self.folder = program_folder()
        self.vemo = start_user_vemo(self.folder)
        self.bus = session()
        self.assertTrue(wait_for(lambda: self.bus.name_has_owner("QuorlexDesigner2.RunningObject"), 60))
        running = self.bus.get_object("QuorlexDesigner2.RunningObject", "/QuorlexDesigner2")
        self.c = Client(self.bus, running.bus_name, running.CreateInstance(dbus_interface=P + "ClassFactory"))
        self.link = Obj(self.quosvr.bus, "KP40Client")
        self.assertTrue(wait_status(self.link, 2, 60), "VEMO never registered with Quosvr")

    def tearDown(self):
        stop(self.vemo)
        self.bus.close()
        self.quosvr.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def chips(self):
        return self.c.get(self.c.app + "/Workspace", "IWorkspace", "Chips")

    def chip(self, name):
        return self.c.call(self.chips(), "IChips", "Item", name)

    def cam(self, chip, name):
        return self.c.call(self.c.get(self.chip(chip), "IChip", "Cams"), "ICams", "Item", name)

    def contact(self, chip, cam, name):
        return self.c.call(self.c.get(self.cam(chip, cam), "ICam", "Contacts"), "IContacts", "Item", name)

    def write_files(self, tag):
        """Each chip's configuration in every format, the same device ids for every build."""
        out = os.path.join(self.folder, tag)
        os.makedirs(out)
        for n, name in enumerate(("A", "B")):
            chip = self.chip(name)
            self.c.put(chip, "IChip", "DeviceID", 10 + n)
            for ext, kind in FORMATS:
                self.c.call(chip, "IChip", "WriteConfigData", os.path.join(out, "%s.%s" % (name, ext)), kind)
        return out

    def build_through_the_model(self):
        c = self.c
        c.call(self.c.app + "/Workspace", "IWorkspace", "Clear")
        for name in ("A", "B"):
            c.call(self.chips(), "IChips", "Add", 0, name, NONE, NONE, NONE)
        libs = c.get(c.app, "IApplication", "CamLibraries")
        types = c.get(c.call(libs, "ICamLibraries", "Item", "KPx10 Standard"), "ICamLibrary", "CamTypes")
        for chip, cam_type, name, values, choices in CAMS:
            cam = c.call(c.get(self.chip(chip), "IChip", "Cams"), "ICams", "Add",
                         c.call(types, "ICamTypes", "Item", cam_type), name, NONE, NONE, NONE)
            params = c.get(cam, "ICam", "Parameters")
            for pname, value in values:
                c.put(c.call(params, "ICamParameters", "Item", pname), "ICamParameter", "Value", value)
            for option, text in choices:
                opt = c.call(c.get(cam, "ICam", "Options"), "ICamOptions", "Item", option)
                c.call(c.call(c.get(opt, "ICamOption", "Choices"), "ICamOptionChoices", "Item", text),
                       "ICamOptionChoice", "Select")
        for chip, cam1, k1, cam2, k2, mesh in NETS:
            first = self.contact(chip, cam1, k1)
            c.call(first, "IContact", "ConnectWire", "%s\\%s\\%s" % (chip, cam2, k2))
            c.put(c.get(first, "IContact", "WireMesh"), "IWireMesh", "Name", mesh)

    def build_by_command_lines(self):
        a = self.chip("A")
        clocks = (float(self.c.call(a, "IChip", "ClockFrequency", dbus.Int32(0, variant_level=1))),
                  [self.c.call(a, "IChip", "ClockDivider", dbus.Int32(t, variant_level=1)) for t in range(2, 7)])
        lines = ["ClearWorkspaceUnconditional"]
        for n, name in enumerate(("A", "B")):
            lines.append("MakeChip ChipType KP410R06 ChipInstance %s PosX %d PosY 10 MasterClockFreqInKhz %s "
                         "SystemClockDivisor %d Clock0_Divisor %d Clock1_Divisor %d Clock2_Divisor %d "
                         "Clock3_Divisor %d" % ((name, 10 + 40 * n, repr(clocks[0])) + tuple(clocks[1])))
        for chip, cam_type, name, values, choices in CAMS:
            lines.append("MakeCAM CAMType %s ChipInstance %s CAMInstance %s PosX 50 PosY 50" % (cam_type, chip, name))
            pairs = " ".join("%s %s" % (p, repr(v)) for p, v in values)
            options = {"filt": ["Lowpass", "Highpass", "Bandpass", "Bandstop"]}
            pairs += "".join(" %s %d" % (o, options[o].index(t)) for o, t in choices)
            if pairs:
                lines.append("ChangeCAM ChipInstance %s CAMInstance %s %s" % (chip, name, pairs))
        for chip, cam1, k1, cam2, k2, mesh in NETS:
            lines.append("MakeNet %s %s %s %s %s %s %s" % (mesh, chip, cam1, k1, chip, cam2, k2))
        lines.append("END")
        self.assertEqual(self.link.SendMessageToServerNoWait("\n".join(lines).encode() + b"\n"), 1)
        time.sleep(0.5)
        self.assertTrue(wait_status(self.link, 2, 60), "no completion")

    def assertSameFiles(self, first, second):
        names = sorted(os.listdir(first))
        self.assertEqual(names, sorted(os.listdir(second)))
        self.assertEqual(len(names), 2 * len(FORMATS))
        _, mismatch, errors = filecmp.cmpfiles(first, second, names, shallow=False)
        self.assertEqual((mismatch, errors), ([], []), "%s and %s differ" % (first, second))

    def test_model_design_equals_command_design_and_the_reloaded_one(self):
        self.build_through_the_model()
        self.assertEqual([self.c.get(self.c.get(self.contact("A", "f1", "In"), "IContact", "WireMesh"),
                                     "IWireMesh", "Name")], ["n1"])
        model = self.write_files("model")
        doc = self.c.app + "/Document"
        saved = os.path.join(self.folder, "Circuits", "Built.vmo")
        self.c.call(doc, "IDocument", "SaveAs", saved, False)
        self.assertTrue(os.path.getsize(saved) > 0)
        # The saved design loaded again.
        self.c.call(doc, "IDocument", "OpenNew", 0)
        self.c.call(doc, "IDocument", "Open", saved, 0, False, False)
        f1 = self.cam("A", "f1")
        fo = self.c.call(self.c.get(f1, "ICam", "Parameters"), "ICamParameters", "Item", "Fo")
        self.assertEqual(self.c.get(fo, "ICamParameter", "Value"), 5.0)
        filt = self.c.call(self.c.get(f1, "ICam", "Options"), "ICamOptions", "Item", "filt")
        highpass = self.c.call(self.c.get(filt, "ICamOption", "Choices"), "ICamOptionChoices", "Item", "Highpass")
        self.assertEqual(self.c.get(highpass, "ICamOptionChoice", "Selected"), True)
        reloaded = self.write_files("reloaded")
        self.assertSameFiles(model, reloaded)
        # The same design from command lines.
        self.build_by_command_lines()
        self.assertEqual(self.c.get(self.c.get(self.contact("B", "g3", "In"), "IContact", "WireMesh"),
                                    "IWireMesh", "Name"), "n2")
        commands = self.write_files("commands")
        self.assertSameFiles(model, commands)


if __name__ == "__main__":
    unittest.main()
