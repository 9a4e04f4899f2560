"""What an outside client relies on, through the real bus: clock-type arguments, the interfaces each
object introspects and answers properties for, the caption, and the replies of command texts sent
through Quosvr (a failure and the query after it, a fatal command)."""
import logging
import os
import shutil
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "autoserver"))
sys.path.insert(0, HERE)
os.environ["QT_QPA_PLATFORM"] = "offscreen"
import kp40bus  # noqa: E402

HOME = kp40bus.run_on_private_bus()

import dbus  # noqa: E402

from kp40bus import Obj, Quosvr  # noqa: E402
from test_object_model import (NONE, P, PROPS, Client, busctl, ref, session, start_user_vemo,  # noqa: E402
                               stop, wait_for)
from vemoprog import program_folder  # noqa: E402

logging.getLogger("dbus.proxies").setLevel(logging.CRITICAL)

CHIP_LINE = ("MakeChip ChipType KP411R06 ChipInstance A PosX 10 PosY 10 MasterClockFreqInKhz 4000 "
             "SystemClockDivisor 1 Clock0_Divisor 4 Clock1_Divisor 8 Clock2_Divisor 16 Clock3_Divisor 32")


def wait_status(client, wanted, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if client.GetKP40ConnectionStatus() == wanted:
            return True
        time.sleep(0.05)
    return False


def send_when_ready(link, text, timeout=60):
    """The text once the server takes commands: it is live before its command file and window are."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if link.SendMessageToServerNoWait(text.encode()) == 1:
            return True
        time.sleep(0.05)
    return False


def read_response(link):
    out = b""
    while True:
        data, size = link.getResponseBlock()
        if size <= 0:
            return out
        out += bytes(data)[:size]


class ClientRulesTest(unittest.TestCase):
    """A user VEMO attached through the running object, and Quosvr for command texts."""

    @classmethod
    def setUpClass(cls):
        cls.quosvr = Quosvr()
        assert cls.quosvr.wait_serving()
        cls.folder = program_folder()
        cls.vemo = start_user_vemo(cls.folder)
        cls.bus = session()
        if not wait_for(lambda: cls.bus.name_has_owner("QuorlexDesigner2.RunningObject"), 60):
            stop(cls.vemo)
            raise RuntimeError("VEMO never served the running object")
        running = cls.bus.get_object("QuorlexDesigner2.RunningObject", "/QuorlexDesigner2")
        cls.c = Client(cls.bus, running.bus_name, running.CreateInstance(dbus_interface=P + "ClassFactory"))
        cls.link = Obj(cls.quosvr.bus, "KP40Client")
        assert wait_status(cls.link, 2, 60), "VEMO never registered with Quosvr"
        chips = cls.c.get(cls.c.app + "/Workspace", "IWorkspace", "Chips")
        cls.chip = cls.c.call(chips, "IChips", "Add", 0, "Clocked", NONE, NONE, NONE)

    @classmethod
    def tearDownClass(cls):
        stop(cls.vemo)
        cls.bus.close()
        cls.quosvr.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def send(self, text):
        """A command text as the link sends it; the response once the command is done."""
        self.assertTrue(send_when_ready(self.link, text))
        self.assertTrue(wait_status(self.link, 2, 60), "no completion")
        return read_response(self.link)

    def test_clock_type_arguments(self):
        c, chip = self.c, self.chip
        c.call(chip, "IChip", "SetClockFrequency", dbus.Int32(0, variant_level=1), 4000.0)
        c.call(chip, "IChip", "SetClockDivider", dbus.Int32(2, variant_level=1), 2)
        c.call(chip, "IChip", "SetClockDivider", dbus.Int32(3, variant_level=1), 4)
        c.call(chip, "IChip", "SetClockDivider", dbus.Int32(1, variant_level=1), 64)
        system = 4000.0 / 2
        refused = ("QuorlexDesigner2.IChip.Error", "Invalid Parameter: clockType")
        text = (lambda s: dbus.String(s, variant_level=1))
        # (argument, frequency, divider); a tuple is the failure.
        rows = [
            (text("MasterClock"), 4000.0, ("QuorlexDesigner2.IChip.Error", "MasterClock does not have a divider.")),
            (text("Master"), 4000.0, ("QuorlexDesigner2.IChip.Error", "MasterClock does not have a divider.")),
            (text("ChopperClock"), 4000.0 / 64, 64),
            (text("Chopper"), 4000.0 / 64, 64),
            (text("SystemClock"), system, 2),
            (text("System"), system, 2),
            (text("Clock0"), system / 4, 4),
            (text("Clock1"), system / c.call(chip, "IChip", "ClockDivider", dbus.Int32(4, variant_level=1)), None),
            (text("Clock3"), system / c.call(chip, "IChip", "ClockDivider", dbus.Int32(6, variant_level=1)), None),
            (text("master"), refused, refused),
            (text("3"), refused, refused),
            (text(""), refused, refused),
            (ref("3"), system / 4, 4),
            (dbus.Int32(3, variant_level=1), system / 4, 4),
            (dbus.Int32(7, variant_level=1), refused, refused),
            # A number is converted to an integer as other integer arguments are: halves to even.
            (dbus.Double(3.4, variant_level=1), system / 4, 4),
            (dbus.Double(2.5, variant_level=1), system, 2),
            (dbus.Double(6.6, variant_level=1), refused, refused),
            (dbus.Double(float("nan"), variant_level=1), refused, refused),
            (dbus.Int64(2 ** 32 + 3, variant_level=1), refused, refused),
            (dbus.Int32(-1, variant_level=1), refused, refused),
        ]
        for arg, frequency, divider in rows:
            with self.subTest(arg=repr(arg)):
                for member, want in (("ClockFrequency", frequency), ("ClockDivider", divider)):
                    if want is None:
                        continue
                    if isinstance(want, tuple):
                        self.assertEqual(c.error(lambda: c.call(chip, "IChip", member, arg)), want)
                    else:
                        self.assertAlmostEqual(c.call(chip, "IChip", member, arg), want)
        # The setters take the texts too.
        c.call(chip, "IChip", "SetClockDivider", text("System"), 510)
        self.assertEqual(c.call(chip, "IChip", "ClockDivider", dbus.Int32(2, variant_level=1)), 510)
        c.call(chip, "IChip", "SetClockFrequency", text("Clock0"), 4000.0 / 510 / 2)
        self.assertEqual(c.call(chip, "IChip", "ClockDivider", text("Clock0")), 2)
        self.assertEqual(c.error(lambda: c.call(chip, "IChip", "SetClockDivider", text("3"), 2)), refused)

    def test_each_object_introspects_and_answers_as_its_interfaces(self):
        c = self.c
        cams = c.get(self.chip, "IChip", "Cams")
        cells = c.get(self.chip, "IChip", "IOCells")
        cell = c.call(cells, "IIOCells", "Item", 0)
        rows = [
            ("/QuorlexDesigner2", ["ClassFactory"]),
            (c.app, ["Object", "IApplication"]),
            (c.app + "/Document", ["Object", "IDocument"]),
            (self.chip, ["Object", "IChip"]),
            (cams, ["Object", "ICams"]),
            (cell, ["Object", "IIOCell", "ICam"]),
        ]
        for path, interfaces in rows:
            with self.subTest(path=str(path)):
                rc, out, err = busctl("introspect", "--xml-interface", c.owner, path)
                self.assertEqual(rc, 0, err)
                names = [i.get("name") for i in ET.fromstring(out).findall("interface")]
                self.assertEqual([n[len(P):] for n in names if n.startswith(P)], interfaces)
                rc, out, err = busctl("introspect", c.owner, path)
                self.assertEqual(rc, 0, err)
        rc, out, err = busctl("tree", "--list", c.owner)
        self.assertEqual(rc, 0, err)
        self.assertIn(str(self.chip), out.split())
        # Properties through the interface asked for.
        unknown_iface = ("org.freedesktop.DBus.Error.UnknownInterface", "No interface %sICam at %s" % (P, self.chip))
        self.assertEqual(c.error(lambda: c.get(self.chip, "ICam", "Name")), unknown_iface)
        self.assertEqual(c.error(lambda: c.get(self.chip, "IChip", "Count"))[0],
                         "org.freedesktop.DBus.Error.UnknownProperty")
        self.assertEqual(c.error(lambda: c.put(self.chip, "IChip", "ChipType", 1))[0],
                         "org.freedesktop.DBus.Error.PropertyReadOnly")
        self.assertEqual(c.get(cell, "ICam", "Name"), c.get(cell, "IIOCell", "Name"))
        got = c.obj(self.chip).GetAll(P + "IChip", dbus_interface=PROPS)
        self.assertEqual(sorted(got), ["AlternateID", "Application", "Cams", "ChipType", "DeviceID", "IOCells",
                                       "Name", "Parent"])
        self.assertEqual((got["Name"], got["Cams"]), ("Clocked", cams))
        self.assertEqual(c.error(lambda: c.obj(self.chip).GetAll(P + "ICam", dbus_interface=PROPS))[0],
                         "org.freedesktop.DBus.Error.UnknownInterface")

    def test_caption_put_then_get(self):
        c, app = self.c, self.c.app
        title = c.get(app, "IApplication", "Caption")
        c.put(app, "IApplication", "Caption", "Automated")
        self.assertEqual(c.get(app, "IApplication", "Caption"), "Automated")
        c.put(app, "IApplication", "Caption", "")
        self.assertEqual(c.get(app, "IApplication", "Caption"), title)

    def test_failed_command_then_query_give_separate_whole_replies(self):
        self.assertEqual(self.send("SetCAM x\nCAMQueryDirtyFlag\nEND\n"),
                         b"KP40_AUTO_COMMAND_ERROR: Command failed: SetCAM x")
        # Completion came once: the query still waits, and runs with the next text on its own.
        time.sleep(1.0)
        self.assertEqual(self.link.GetKP40ConnectionStatus(), 2)
        self.assertEqual(read_response(self.link), b"")
        dirty = self.send("END\n")
        self.assertRegex(dirty, rb"^//Response to:\nCAMQueryDirtyFlag\n;\n(TRUE|FALSE);$")


class FatalCommandTest(unittest.TestCase):
    def test_fatal_command_ends_without_a_recovery_file(self):
        quosvr = Quosvr()
        self.assertTrue(quosvr.wait_serving())
        folder = program_folder()
        vemo = subprocess.Popen([os.path.join(folder, "VEMO"), "-nosplash"],
                                env=dict(os.environ, HOME=folder, XDG_CONFIG_HOME=folder), cwd=folder)
        try:
            link = Obj(quosvr.bus, "KP40Client")
            self.assertTrue(wait_status(link, 2, 60), "VEMO never registered with Quosvr")
            text = CHIP_LINE + "\nMakeCAM CAMType GainInv ChipInstance Nobody CAMInstance g1 PosX 50 PosY 50\nEND\n"
            self.assertTrue(send_when_ready(link, text))
            self.assertEqual(vemo.wait(60), 3)
            found = [os.path.join(d, f) for d, _, files in os.walk(folder) for f in files if f.startswith("Recover")]
            self.assertEqual(found, [])
        finally:
            stop(vemo)
            quosvr.close()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
