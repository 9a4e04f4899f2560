"""Quosvr as outside tools see it: introspection, busctl, activation through the registered file and
the error for a released object."""
import os
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kp40bus  # noqa: E402

HOME = kp40bus.run_on_private_bus()

import dbus  # noqa: E402
from kp40bus import Obj, Quosvr, bus_connection  # noqa: E402

DATA_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "autoserver", "KP40AutoServer.xml")


def shape(xml_text):
    """Interfaces, members, arguments and annotations, in document order."""
    def annotations(e):
        return [(a.get("name"), a.get("value")) for a in e.findall("annotation")]

    root = ET.fromstring(xml_text)
    return (annotations(root),
            [(i.get("name"), annotations(i),
              [(m.get("name"), annotations(m),
                [(a.get("name"), a.get("type"), a.get("direction", "in")) for a in m.findall("arg")])
               for m in i.findall("method")])
             for i in root.findall("interface") if not i.get("name").startswith("org.freedesktop.")])


class OutsideTest(unittest.TestCase):
    def setUp(self):
        self.q = Quosvr()
        self.assertTrue(self.q.wait_serving())
        self.bus = bus_connection()

    def tearDown(self):
        self.bus.close()
        self.q.close()

    def test_introspection_is_the_data_file(self):
        client = Obj(self.bus, "KP40Client")
        with open(DATA_FILE, "rb") as f:
            expected = shape(f.read())
        for path in ("/KP40AutoServer/KP40Client", client.path):
            with self.subTest(path=path):
                out = subprocess.run(["gdbus", "introspect", "--session", "--xml", "--dest", kp40bus.CLIENT_NAME,
                                      "--object-path", path], check=True, capture_output=True).stdout
                self.assertEqual(shape(out), expected)
        members = {name: [m for m, _, _ in methods] for name, _, methods in expected[1]}
        self.assertEqual(len(members["KP40AutoServer.IKP40Server"]), 10)
        self.assertEqual(members["KP40AutoServer.IKP40Client"][:3],
                         ["RegisterClientTimeout", "PingFromClient", "SendMessageToServerNoWait"])

    def test_busctl_status_without_server(self):
        client = Obj(self.bus, "KP40Client")
        out = subprocess.run(["busctl", "--address=" + os.environ["DBUS_SESSION_BUS_ADDRESS"], "call",
                              kp40bus.CLIENT_NAME, client.path, kp40bus.IFACE_CLIENT, "GetKP40ConnectionStatus"],
                             check=True, capture_output=True, text=True).stdout
        self.assertEqual(out.strip(), "i 7")

    def test_released_object_is_unknown(self):
        keep = Obj(self.bus, "KP40Client")
        gone = Obj(self.bus, "KP40Client")
        self.assertNotEqual(keep.path, gone.path)
        gone.Release()
        with self.assertRaises(dbus.DBusException) as e:
            gone.GetKP40ConnectionStatus()
        self.assertEqual(e.exception.get_dbus_name(), "org.freedesktop.DBus.Error.UnknownObject")
        # Numbers are never reused.
        again = Obj(self.bus, "KP40Client")
        self.assertNotIn(again.path, (keep.path, gone.path))
        self.assertEqual(keep.GetKP40ConnectionStatus(), 7)


class ActivationTest(unittest.TestCase):
    def test_factory_call_starts_the_registered_program(self):
        q = Quosvr(args=["/RegServer"])
        try:
            self.assertEqual(q.proc.wait(10), 0)
            out = subprocess.run(["gdbus", "call", "--session", "--dest", kp40bus.SERVER_NAME, "--object-path",
                                  "/KP40AutoServer/KP40Server", "--method",
                                  "KP40AutoServer.ClassFactory.CreateInstance"],
                                 check=True, capture_output=True, text=True, timeout=20).stdout
            self.assertEqual(out.strip(), "(objectpath '/KP40AutoServer/KP40Server/1',)")
            # The started program is the registered copy (its log lies beside it); gdbus's leaving
            # released the object, so it ends.
            self.assertEqual(q.log_text(), b"start server version 1.0.4 \n")
            for _ in range(100):
                if not q.bus.name_has_owner(kp40bus.SERVER_NAME):
                    break
                time.sleep(0.05)
            self.assertFalse(q.bus.name_has_owner(kp40bus.SERVER_NAME))
        finally:
            subprocess.run([q.program, "/UnregServer"])
            q.close()


if __name__ == "__main__":
    unittest.main()
