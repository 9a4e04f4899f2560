"""VEMO driven by a client through Quosvr on a private bus: a circuit built and the dirty flag asked."""
import os
import shutil
import subprocess
import sys
import time
import unittest

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "autoserver"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kp40bus  # noqa: E402

kp40bus.run_on_private_bus()

from kp40bus import Obj, Quosvr  # noqa: E402
from vemoprog import program_folder  # noqa: E402

def window_object(bus):
    """VEMO's unique bus name, as any peer on the bus finds it: the connection serving its window."""
    quosvr = bus.get_name_owner(kp40bus.SERVER_NAME)
    for name in bus.list_names():
        if not name.startswith(":") or name in (quosvr, bus.get_unique_name()):
            continue
        try:
            xml = bus.get_object(name, kp40bus.WINDOW_PATH).Introspect(
                dbus_interface="org.freedesktop.DBus.Introspectable")
        except dbus.exceptions.DBusException:
            continue
        if "KP40AutoServer.MessageTarget" in xml:
            return name
    return None


def wait_status(client, wanted, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if client.GetKP40ConnectionStatus() == wanted:
            return True
        time.sleep(0.05)
    return False


class EndToEndTest(unittest.TestCase):
    def test_circuit_and_dirty_flag_through_the_relay(self):
        q = Quosvr()
        self.assertTrue(q.wait_serving())
        folder = program_folder()
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder, XDG_CONFIG_HOME=folder)
        vemo = subprocess.Popen([os.path.join(folder, "VEMO"), "-nosplash", "-nocrashhandler"], env=env, cwd=folder)
        try:
            client = Obj(q.bus, "KP40Client")
            self.assertTrue(wait_status(client, 2, 60), "VEMO never registered")
            # The name comes after the window and the command file: it may lag the ready status.
            end = time.monotonic() + 20
            while client.getCommandServerName()[1] != 1 and time.monotonic() < end:
                time.sleep(0.05)
            self.assertEqual(tuple(client.getCommandServerName()), (b"QuorlexDesigner2", 1))
            # Another peer on the bus posting to VEMO's window is ignored: the wake-up message (the file
            # stays unread), a Qt event number, the continue message.
            command_file = os.path.join(folder, "VMdata", "autocommandfile_fromCom.txt")
            planted = b"ClearWorkspaceUnconditional\nMakeChip ChipType KP311R06 ChipInstance X PosX 10 PosY 10\n"
            with open(command_file, "wb") as f:
                f.write(planted)
            name = window_object(q.bus)
            self.assertIsNotNone(name, "VEMO's window object not found on the bus")
            target = dbus.Interface(q.bus.get_object(name, kp40bus.WINDOW_PATH, introspect=False),
                                    "KP40AutoServer.MessageTarget")
            # Window handles are small numbers: every one is tried.
            for message, wparam in ((1430, 1), (12, 0), (1419, 0), (1430, 2)):
                for handle in range(1, 1025):
                    target.PostMessage(dbus.UInt32(handle), dbus.UInt32(message), dbus.UInt64(wparam),
                                       dbus.Int64(1), ignore_reply=True)
            q.bus.flush()
            time.sleep(1.0)
            self.assertIsNone(vemo.poll(), "VEMO ended on a foreign message")
            with open(command_file, "rb") as f:
                self.assertEqual(f.read(), planted)
            self.assertEqual(client.GetKP40ConnectionStatus(), 2)
            text = ("ClearWorkspaceUnconditional;\n"
                    "MakeChip ChipType KP311R06 ChipInstance A PosX 300 PosY 300 MasterClockFreqInKhz 4000\n"
                    "  SystemClockDivisor 1 Clock0_Divisor 4 Clock1_Divisor 8 Clock2_Divisor 16 Clock3_Divisor 32;"
                    "MakeCAM CAMType GainInv ChipInstance A CAMInstance g1 PosX 30 PosY 50; // the first stage\n"
                    "MakeCAM CAMType GainInv ChipInstance A CAMInstance g2 PosX 70 PosY 50;"
                    "MakeNet n1 A g1 Out A g2 In; CAMQueryDirtyFlag; END;")
            # What the link does to a client's text.
            lines = "\n".join(l.split("//")[0] for l in text.split("\n")).replace("\n", " ").replace(";", "\n")
            self.assertEqual(client.SendMessageToServerNoWait(lines.encode()), 1)
            self.assertTrue(wait_status(client, 2, 60), "no completion")
            response = b""
            while True:
                data, size = client.getResponseBlock()
                if size <= 0:
                    break
                response += bytes(data)
            self.assertEqual(response, b"//Response to:\n CAMQueryDirtyFlag\n;\nTRUE;")
            with open(os.path.join(folder, "VMdata", "autocommandfile_fromCom.txt"), "rb") as f:
                self.assertNotIn(b"MakeChip", f.read())
        finally:
            vemo.terminate()
            try:
                vemo.wait(20)
            except subprocess.TimeoutExpired:
                vemo.kill()
                vemo.wait()
            q.close()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
