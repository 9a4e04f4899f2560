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

    def test_introspection_is_the_objects_part_of_the_data_file(self):
        client = Obj(self.bus, "KP40Client")
        server = Obj(self.bus, "KP40Server")
        with open(DATA_FILE, "rb") as f:
            data = shape(f.read())
        self.assertEqual(data[0], [])
        expected = {name: (notes, methods) for name, notes, methods in data[1]}
        rows = [("/KP40AutoServer", kp40bus.CLIENT_NAME, []),
                ("/KP40AutoServer/KP40Client", kp40bus.CLIENT_NAME, [kp40bus.FACTORY]),
                (client.path, kp40bus.CLIENT_NAME, [kp40bus.IFACE_OBJECT, kp40bus.IFACE_CLIENT]),
                ("/KP40AutoServer/KP40Server", kp40bus.SERVER_NAME, [kp40bus.FACTORY]),
                (server.path, kp40bus.SERVER_NAME, [kp40bus.IFACE_OBJECT, kp40bus.IFACE_SERVER])]
        for path, dest, interfaces in rows:
            with self.subTest(path=path):
                out = subprocess.run(["gdbus", "introspect", "--session", "--xml", "--dest", dest,
                                      "--object-path", path], check=True, capture_output=True).stdout
                got = shape(out)[1]
                self.assertEqual([name for name, _, _ in got], interfaces)
                for name, notes, methods in got:
                    self.assertEqual((notes, methods), expected[name])
                # busctl, whose parser is sd-bus's, reads the same answer.
                done = subprocess.run(["busctl", "--address=" + os.environ["DBUS_SESSION_BUS_ADDRESS"],
                                       "introspect", "--xml-interface", dest, path], capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                done = subprocess.run(["busctl", "--address=" + os.environ["DBUS_SESSION_BUS_ADDRESS"],
                                       "introspect", dest, path], capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                listed = sorted({line.split()[0] for line in done.stdout.splitlines()[1:] if " interface " in line})
                self.assertEqual(listed, sorted(interfaces + ["org.freedesktop.DBus.Introspectable"]))
        tree = subprocess.run(["busctl", "--address=" + os.environ["DBUS_SESSION_BUS_ADDRESS"], "tree", "--list",
                               kp40bus.CLIENT_NAME], capture_output=True, text=True)
        self.assertEqual(tree.returncode, 0, tree.stderr)
        self.assertIn(client.path, tree.stdout.split())
        ifaces = {name: [m for m, _, _ in methods] for name, (_, methods) in expected.items()}
        self.assertEqual(len(ifaces["KP40AutoServer.IKP40Server"]), 10)
        self.assertEqual(ifaces["KP40AutoServer.IKP40Client"][:3],
                         ["RegisterClientTimeout", "PingFromClient", "SendMessageToServerNoWait"])
        self.assertIn(("KP40AutoServer.LIBID", "{DC1724FA-9E98-44F5-B873-9ECC54C8DBF4}"),
                      expected[kp40bus.FACTORY][0])

    def test_objects_answer_their_creator_alone(self):
        vemo = kp40bus.FakeVemo(self.q.folder)
        try:
            mine = Obj(self.bus, "KP40Client")
            self.assertEqual(mine.SendMessageToServerNoWait(b"CAMQueryDirtyFlag\n"), 1)
            vemo.server.SendPartialServerResponse(b"//Response to:\n", 0)
            other_bus = bus_connection()
            try:
                calls = [
                    (mine.path, kp40bus.IFACE_OBJECT, "Release", ()),
                    (mine.path, kp40bus.IFACE_CLIENT, "GetKP40ConnectionStatus", ()),
                    (mine.path, kp40bus.FACTORY, "CreateInstance", ()),
                    (vemo.server.path, kp40bus.IFACE_SERVER, "CommandProcessed", (dbus.ByteArray(b""), 0)),
                    (vemo.server.path, kp40bus.IFACE_SERVER, "SendFinalServerResponseBuffer",
                     (dbus.ByteArray(b"forged\n"), 0)),
                    (vemo.server.path, kp40bus.IFACE_OBJECT, "Release", ()),
                    (vemo.server.path, kp40bus.FACTORY, "CreateInstance", ()),
                ]
                for path, iface, member, args in calls:
                    with self.subTest(path=path, member=member):
                        name = kp40bus.SERVER_NAME if "KP40Server" in path else kp40bus.CLIENT_NAME
                        proxy = other_bus.get_object(name, path, introspect=False)
                        with self.assertRaises(dbus.DBusException) as e:
                            proxy.get_dbus_method(member, iface)(*args)
                        self.assertEqual(e.exception.get_dbus_name(), "org.freedesktop.DBus.Error.AccessDenied")
                # Another connection still makes objects of its own.
                Obj(other_bus, "KP40Client").Release()
            finally:
                other_bus.close()
            # Nothing changed: the command is still in progress, then the creator's reply reads whole.
            self.assertEqual(mine.GetKP40ConnectionStatus(), 3)
            vemo.respond(b"TRUE;\n")
            self.assertEqual(mine.GetKP40ConnectionStatus(), 2)
            data, size = mine.getResponseBlock()
            self.assertEqual(bytes(data)[:size], b"//Response to:\nTRUE;")
        finally:
            vemo.close()

    def test_busctl_makes_objects_and_cannot_use_others(self):
        busctl = ["busctl", "--address=" + os.environ["DBUS_SESSION_BUS_ADDRESS"], "call", kp40bus.CLIENT_NAME]
        client = Obj(self.bus, "KP40Client")
        self.assertEqual(client.GetKP40ConnectionStatus(), 7)
        out = subprocess.run(busctl + ["/KP40AutoServer/KP40Client", kp40bus.FACTORY, "CreateInstance"],
                             check=True, capture_output=True, text=True).stdout
        self.assertRegex(out.strip(), r'^o "/KP40AutoServer/KP40Client/\d+"$')
        out = subprocess.run(busctl + [client.path, kp40bus.IFACE_CLIENT, "GetKP40ConnectionStatus"],
                             capture_output=True, text=True)
        self.assertNotEqual(out.returncode, 0)
        self.assertIn("Access denied", out.stderr)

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
