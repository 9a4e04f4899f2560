"""Run inside a bus of its own whose service folders are the prefix's share/: the installed activation
files start the installed programs. Argument: the prefix."""
import os
import sys
import time
import unittest

import dbus

PREFIX = sys.argv.pop(1)
P = "QuorlexDesigner2."
PROPS = "org.freedesktop.DBus.Properties"


def wait_for(condition, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def gone(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split()[2] == "Z"
    except FileNotFoundError:
        return True


class Activation(unittest.TestCase):
    def setUp(self):
        self.bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
        self.driver = self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        self.pids = []

    def tearDown(self):
        self.bus.close()
        # Released by their last client, the programs end by themselves.
        for pid in self.pids:
            if not wait_for(lambda: gone(pid), 20):
                os.kill(pid, 9)
                self.fail("process %d did not end" % pid)

    def program_of(self, name):
        pid = int(self.driver.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus"))
        self.pids.append(pid)
        return os.readlink("/proc/%d/exe" % pid)

    def test_the_automation_server_is_the_installed_quosvr(self):
        names = self.driver.ListActivatableNames(dbus_interface="org.freedesktop.DBus")
        objects = []
        # Each class activates the server; one process serves both.
        for cls, name in (("KP40Client", "KP40AutoServer.KP40Client"), ("KP40Server", "KP40AutoServer.KP40Server")):
            self.assertIn(name, names)
            factory = self.bus.get_object(name, "/KP40AutoServer/" + cls)
            objects.append(self.bus.get_object(name, factory.CreateInstance(dbus_interface="KP40AutoServer.ClassFactory")))
            self.assertEqual(self.program_of(name), os.path.join(PREFIX, "bin", "Quosvr"))
        self.pids = sorted(set(self.pids))
        self.assertEqual(len(self.pids), 1)
        for o in objects:
            o.Release(dbus_interface="KP40AutoServer.Object")

    def test_the_object_model_is_the_installed_vemo_on_its_installed_data(self):
        factory = self.bus.get_object(P + "Application", "/QuorlexDesigner2")
        owner = factory.bus_name
        app = str(factory.CreateInstance(dbus_interface=P + "ClassFactory"))
        self.assertEqual(self.program_of(owner), os.path.join(PREFIX, "bin", "VEMO"))

        def get(path, iface, name):
            return self.bus.get_object(owner, path).Get(P + iface, name, dbus_interface=PROPS)

        self.assertEqual(get(app, "IApplication", "Path"), os.path.join(PREFIX, "bin"))
        design = os.path.join(PREFIX, "share", "vemo", "Circuits", "TwoChips.vmo")
        self.bus.get_object(owner, app + "/Document").get_dbus_method("Open", P + "IDocument")(design, 0, False, False)
        self.assertEqual(get(app + "/Document", "IDocument", "FullName"), design)
        chips = str(get(str(get(app, "IApplication", "Workspace")), "IWorkspace", "Chips"))
        self.assertEqual(get(chips, "IChips", "Count"), 2)
        # The two CAM libraries of share/vemo/Libraries.
        self.assertEqual(get(str(get(app, "IApplication", "CamLibraries")), "ICamLibraries", "Count"), 2)


if __name__ == "__main__":
    unittest.main()
