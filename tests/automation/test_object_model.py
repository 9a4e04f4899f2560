"""The automation object model on a private bus: the introspection data against the members of each
interface, the module's life (registration, activation, attaching, the shutdown rule) and the members
on a two-chip design."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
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

from vemoprog import BIN, program_folder  # noqa: E402

XML = os.environ["OBJMODEL_XML"]
SOURCE = os.environ["VEMO_SOURCE"]
P = "QuorlexDesigner2."
PROPS = "org.freedesktop.DBus.Properties"
SERVICE = os.path.join(HOME, "dbus-1", "services", "QuorlexDesigner2.Application.service")

# The members of each interface in order: name, r / rw (properties) or m (methods) with "in>out",
# and the dispatch id.
COLL = ["Item m v>o 0", "_NewEnum r o -4", "Count r i 2", "Application r o 3", "Parent r o 4"]
CAM = ["Application r o 1", "Parent r o 2", "Name rw s 3", "Parameters r o 4", "Options r o 5", "Notes r s 6",
       "Contacts r o 7", "Delete m > 10"]
MEMBERS = [
    ("IApplication", ["Application r o 1", "Parent r o 2", "Workspace r o 3", "Document r o 4",
                      "CamLibraries r o 5", "Visible rw b 6", "Quit m i> 7", "Caption rw s 8", "Top rw i 9",
                      "Left rw i 10", "Height rw i 11", "Width rw i 12", "Name r s 13", "StatusBar rw s 14",
                      "WindowState rw i 15", "Activate m > 16", "Path r s 17", "FullName r s 18"]),
    ("IWorkspace", ["Application r o 1", "Parent r o 2", "Chips r o 3", "Cams r o 4", "Clear m > 5"]),
    ("IChips", COLL + ["Add m ivvvv>o 5", "DeleteAll m > 6"]),
    ("IChip", ["Application r o 1", "Parent r o 2", "Name rw s 3", "Cams r o 4", "IOCells r o 5",
               "ChipType r i 6", "DeviceID rw i 7", "AlternateID rw i 8", "WriteConfigData m si> 9",
               "Delete m > 10", "ClockFrequency m v>d 11", "SetClockFrequency m vd> 11",
               "ClockDivider m v>i 12", "SetClockDivider m vi> 12"]),
    ("ICams", COLL + ["DeleteAll m > 5", "Add m vvvvv>o 6"]),
    ("ICam", CAM),
    ("ICamParameters", COLL),
    ("ICamParameter", ["Application r o 1", "Parent r o 2", "Name r s 3", "Description r s 4", "Value rw d 5",
                       "UpperLimit r d 6", "LowerLimit r d 7", "Realized r d 8"]),
    ("ICamOptions", COLL),
    ("ICamOption", ["Application r o 1", "Parent r o 2", "Name r s 3", "Description r s 4", "Choices r o 5"]),
    ("ICamOptionChoices", COLL),
    ("ICamOptionChoice", ["Application r o 1", "Parent r o 2", "Name r s 3", "Selected r b 4", "Select m > 5",
                          "Disabled r b 6"]),
    ("IContacts", COLL),
    ("IContact", ["Application r o 1", "Parent r o 2", "Name r s 3", "Type r i 4", "WireMesh r o 5",
                  "ConnectWire m v> 6", "Disconnect m > 7"]),
    ("IWireMesh", ["Application r o 1", "Parent r o 2", "Name rw s 3", "VoltageSource r o 4", "Contacts r o 5"]),
    ("IIOCells", COLL),
    ("IIOCell", CAM),
    ("IDocument", ["Application r o 1", "Parent r o 2", "Name r s 3", "ReadOnly r b 4", "Open m sibb> 5",
                   "RevertToSaved m > 6", "OpenNew m i> 7", "Saved rw b 8", "FullName r s 9", "Path r s 10",
                   "SaveAs m sb> 11", "Save m b> 12"]),
    ("ICamLibraries", COLL),
    ("ICamLibrary", ["Application r o 1", "Parent r o 2", "Name r s 3", "CamTypes r o 4"]),
    ("ICamTypes", COLL),
    ("ICamType", ["Application r o 1", "Parent r o 2", "Name r s 3", "Description r s 4", "Version r s 5",
                  "Approved r b 6", "Library r o 7"]),
]
IIDS = {"IApplication": "{C10C8408-BE4F-4F78-9ADA-AD8501DC2E2A}", "IIOCell": "{18350B4D-CB96-4BCE-8EF3-872713524C10}",
        "ICamType": "{CC97008B-0CD7-411E-9CBF-0570DA8F066A}", "IChip": "{17091AE2-FB34-4A06-A8DF-85387B051F80}"}


def annotations(element):
    return {a.get("name")[len(P):]: a.get("value") for a in element.findall("annotation")}


def described(iface):
    """The members of an interface of the data file in the table's form."""
    out = []
    for m in iface:
        if m.tag == "property":
            out.append("%s %s %s %s" % (m.get("name"), {"read": "r", "readwrite": "rw"}[m.get("access")],
                                        m.get("type"), annotations(m)["DispId"]))
        elif m.tag == "method":
            ins = "".join(a.get("type") for a in m.findall("arg") if a.get("direction") == "in")
            outs = "".join(a.get("type") for a in m.findall("arg") if a.get("direction") == "out")
            out.append("%s m %s>%s %s" % (m.get("name"), ins, outs, annotations(m)["DispId"]))
    return out


def model_interfaces(xml_text):
    """The model interfaces an introspection answer names, each as the data file has it."""
    def text(i):
        i.tail = None
        return ET.tostring(i)

    with open(XML) as f:
        data = {i.get("name"): text(i) for i in ET.parse(f).getroot().findall("interface")}
    out = []
    for i in ET.fromstring(xml_text).findall("interface"):
        if i.get("name").startswith(P):
            assert text(i) == data[i.get("name")], i.get("name")
            out.append(i.get("name")[len(P):])
    return out


def session():
    return kp40bus.bus_connection()


def pid_of(bus, name):
    driver = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    return int(driver.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus"))


def wait_for(condition, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def process_gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split()[2] == "Z"
    except FileNotFoundError:
        return True


class Client:
    """The objects of one VEMO reached through one connection."""

    def __init__(self, bus, owner, app_path):
        self.bus, self.owner, self.app = bus, owner, str(app_path)

    def obj(self, path):
        return self.bus.get_object(self.owner, str(path))

    def get(self, path, iface, name):
        return self.obj(path).Get(P + iface, name, dbus_interface=PROPS)

    def put(self, path, iface, name, value):
        self.obj(path).Set(P + iface, name, value, dbus_interface=PROPS)

    def call(self, path, iface, member, *args, **kw):
        return self.obj(path).get_dbus_method(member, P + iface)(*args, **kw)

    def error(self, fn, *args):
        try:
            fn(*args)
        except dbus.DBusException as e:
            return (e.get_dbus_name(), e.get_dbus_message())
        return None


def start_user_vemo(folder, *args):
    env = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=folder)
    return subprocess.Popen([os.path.join(folder, "VEMO"), "-nosplash", "-nocrashhandler"] + list(args), env=env,
                            cwd=folder)


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class TypeLibraryTest(unittest.TestCase):
    def test_interfaces_members_and_identities(self):
        root = ET.parse(XML).getroot()
        ifaces = {i.get("name")[len(P):]: i for i in root.findall("interface") if i.get("name").startswith(P)}
        model = [n for n in ifaces if n.startswith("I") and n != "IEnumVARIANT"]
        self.assertEqual(model, [n for n, _ in MEMBERS])
        for name, members in MEMBERS:
            with self.subTest(interface=name):
                self.assertEqual(described(ifaces[name]), members)
                a = annotations(ifaces[name])
                self.assertEqual(a["HelpString"], name + " Interface")
                self.assertEqual(a["Dual"], "true")
                if name in IIDS:
                    self.assertEqual(a["IID"], IIDS[name])
        top = annotations(ifaces["ClassFactory"])
        self.assertEqual(top["LIBID"], "{84ED560C-5659-43D5-B077-E601E47F1172}")
        self.assertEqual(top["Application.CLSID"], "{C9A2537C-A466-4AD4-9ABE-5A9BAF64B8C7}")
        self.assertEqual(top["AppID"], "{041D9555-6099-414A-A87C-5FCBDF21A862}")
        self.assertEqual(top["Application.ProgID"], "QuorlexDesigner2.Application.1")
        self.assertEqual(top["Application.VersionIndependentProgID"], "QuorlexDesigner2.Application")
        self.assertEqual(top["Enum.VmSaveOptions"], "vmDoNotSaveChanges=0 vmSaveChanges=-1 vmPromptToSaveChanges=-2")
        self.assertEqual(len([k for k in top if k.startswith("Enum.")]), 6)


class ModuleTest(unittest.TestCase):
    """Registration, activation for a client, attaching to a user's VEMO."""

    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder()
        cls.env = dict(os.environ, HOME=cls.folder, XDG_CONFIG_HOME=cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def run_switch(self, switch):
        return subprocess.run([os.path.join(self.folder, "VEMO"), switch], env=self.env, timeout=30).returncode

    def create(self, bus):
        factory = bus.get_object("QuorlexDesigner2.Application", "/QuorlexDesigner2")
        owner = factory.bus_name
        path = factory.CreateInstance(dbus_interface=P + "ClassFactory")
        return Client(bus, owner, path), pid_of(bus, owner)

    def test_activation_release_and_visible_lock(self):
        self.assertEqual(self.run_switch("/regserver"), 0)
        with open(SERVICE) as f:
            self.assertEqual(f.read(), '[D-BUS Service]\nName=QuorlexDesigner2.Application\nExec="%s" /Automation\n'
                             % os.path.join(self.folder, "VEMO"))
        with open(os.path.join(HOME, "dbus-1", "interfaces", "QuorlexDesigner2.xml"), "rb") as f, open(XML, "rb") as g:
            self.assertEqual(f.read(), g.read())

        first_bus, second_bus = session(), session()
        first, first_pid = self.create(first_bus)
        second, second_pid = self.create(second_bus)
        self.assertNotEqual(first_pid, second_pid)
        self.assertEqual(first.get(first.app, "IApplication", "Visible"), False)
        self.assertEqual(first.get(first.app, "IApplication", "Name"), "QuorlexDesigner2")
        self.assertEqual(first.get(first.app, "IApplication", "FullName"), os.path.join(self.folder, "VEMO"))
        self.assertEqual(first.get(first.app, "IApplication", "Path"), self.folder)
        # Each fixed path introspects as its object's interfaces, cut from the data file.
        for sub, iface in (("", "IApplication"), ("/Workspace", "IWorkspace"), ("/Workspace/Chips", "IChips"),
                           ("/Document", "IDocument"), ("/CamLibraries", "ICamLibraries")):
            out = subprocess.run(["gdbus", "call", "--session", "-d", first.owner, "-o", first.app + sub, "-m",
                                  "org.freedesktop.DBus.Introspectable.Introspect"], capture_output=True, text=True)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual(ET.fromstring(eval(out.stdout.strip().rstrip(",)").lstrip("("))).tag, "node")
            raw = first.obj(first.app + sub).Introspect(dbus_interface="org.freedesktop.DBus.Introspectable")
            self.assertEqual(model_interfaces(str(raw)), ["Object", iface])

        # The first client leaves: its VEMO ends with 0 about a second later, asking nothing.
        second.put(second.app, "IApplication", "Visible", True)
        self.assertEqual(second.get(second.app, "IApplication", "Visible"), True)
        gone_at = time.monotonic()
        first_bus.close()
        self.assertTrue(wait_for(lambda: process_gone(first_pid), 15), "the released VEMO kept running")
        self.assertGreater(time.monotonic() - gone_at, 0.9)
        # The visible one stays after its client leaves.
        second_bus.close()
        time.sleep(2.5)
        self.assertFalse(process_gone(second_pid))
        os.kill(second_pid, 15)
        self.assertTrue(wait_for(lambda: process_gone(second_pid), 20))

        self.assertEqual(self.run_switch("-unregserver"), 0)
        self.assertFalse(os.path.exists(SERVICE))

    def test_attached_user_vemo_stays_and_quits_unasked(self):
        vemo = start_user_vemo(self.folder)
        try:
            bus = session()
            self.assertTrue(wait_for(lambda: bus.name_has_owner("QuorlexDesigner2.RunningObject"), 60))
            self.assertFalse(bus.name_has_owner("QuorlexDesigner2.Application"))
            running = bus.get_object("QuorlexDesigner2.RunningObject", "/QuorlexDesigner2")
            c = Client(bus, running.bus_name, running.CreateInstance(dbus_interface=P + "ClassFactory"))
            self.assertEqual(c.get(c.app, "IApplication", "Visible"), True)
            c.call(c.app, "Object", "Release")
            time.sleep(2.0)
            self.assertIsNone(vemo.poll())
            c.put(c.app + "/Document", "IDocument", "Saved", False)
            c.call(c.app, "IApplication", "Quit", 0)
            self.assertEqual(vemo.wait(30), 0)
            bus.close()
        finally:
            stop(vemo)



def busctl(*args):
    out = subprocess.run(["busctl", "--address=" + os.environ["DBUS_SESSION_BUS_ADDRESS"]] + list(args),
                         capture_output=True, text=True)
    return out.returncode, out.stdout.strip(), out.stderr.strip()


def gdbus(dest, path, method, *args):
    out = subprocess.run(["gdbus", "call", "--session", "-d", dest, "-o", path, "-m", method] + list(args),
                         capture_output=True, text=True)
    return out.returncode, out.stdout.strip(), out.stderr.strip()


NONE = dbus.Array([], signature="v")


def ref(value):
    """A variant in a variant: the by-reference form."""
    return dbus.String(value, variant_level=2)


class MembersTest(unittest.TestCase):
    """One user VEMO with the two-chip design, attached through the running object."""

    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder(copy_libraries=True)
        libs = os.path.join(cls.folder, "Libraries")
        os.makedirs(os.path.join(libs, "KPx10 Standard", "Folder.cam"))
        open(os.path.join(libs, "KPx10 Standard", "Empty.cam"), "w").close()
        shutil.copy(os.path.join(libs, "KPx10 Standard", "Divider.cam"), os.path.join(libs, "KPx10 Standard", "Renamed.cam"))
        # A copy changed after its approval stamp: its checksum no longer matches.
        with open(os.path.join(libs, "KPx10 Standard", "Divider.cam")) as f:
            text = f.read()
        with open(os.path.join(libs, "KPx10 Standard", "Tampered.cam"), "w") as f:
            f.write(re.sub(r"MODULE_VERSION: \S+", "MODULE_VERSION: 9.9.1", text, count=1))
        with open(os.path.join(libs, "plain.txt"), "w") as f:
            f.write("not a library")
        cls.design = os.path.join(cls.folder, "Circuits", "TwoChips.vmo")
        shutil.copy(os.path.join(SOURCE, "data", "Circuits", "TwoChips.vmo"), cls.design)
        cls.vemo = start_user_vemo(cls.folder, cls.design)
        cls.bus = session()
        if not wait_for(lambda: cls.bus.name_has_owner("QuorlexDesigner2.RunningObject"), 60):
            stop(cls.vemo)
            raise RuntimeError("VEMO never served the running object")
        running = cls.bus.get_object("QuorlexDesigner2.RunningObject", "/QuorlexDesigner2")
        cls.c = Client(cls.bus, running.bus_name, running.CreateInstance(dbus_interface=P + "ClassFactory"))
        os.makedirs(os.path.join(libs, "Made After Start"))

    @classmethod
    def tearDownClass(cls):
        stop(cls.vemo)
        cls.bus.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def chips(self):
        return self.c.get(self.c.app + "/Workspace", "IWorkspace", "Chips")

    def chip(self, n):
        return self.c.call(self.chips(), "IChips", "Item", n)

    def test_application_window_and_caption(self):
        c, app = self.c, self.c.app
        self.assertEqual(c.get(app, "IApplication", "Application"), app)
        self.assertEqual(c.get(app, "IApplication", "Workspace"), app + "/Workspace")
        c.put(app, "IApplication", "WindowState", 7)
        self.assertEqual(c.get(app, "IApplication", "WindowState"), 0)
        # A restored rectangle that fits the desktop (one that does not is held to it).
        c.put(app, "IApplication", "Height", 300)
        height = c.get(app, "IApplication", "Height")
        self.assertEqual(height, 300)
        c.put(app, "IApplication", "WindowState", 1)
        self.assertTrue(wait_for(lambda: c.get(app, "IApplication", "WindowState") == 1, 5))
        c.put(app, "IApplication", "Top", 100)
        self.assertEqual((c.get(app, "IApplication", "Top"), c.get(app, "IApplication", "Height")), (100, height))
        c.put(app, "IApplication", "WindowState", 0)
        title = c.get(app, "IApplication", "Caption")
        c.put(app, "IApplication", "Caption", "First")
        self.assertEqual(c.get(app, "IApplication", "Caption"), "First")
        c.put(app, "IApplication", "Caption", "Second")
        self.assertEqual(c.get(app, "IApplication", "Caption"), "Second")
        c.put(app, "IApplication", "Caption", "")
        self.assertEqual(c.get(app, "IApplication", "Caption"), title)
        c.put(app, "IApplication", "StatusBar", "Working")
        self.assertEqual(c.get(app, "IApplication", "StatusBar"), "Working")
        # Outside tools see the same values.
        rc, out, err = busctl("get-property", c.owner, app, P + "IApplication", "Name")
        self.assertEqual((rc, out), (0, 's "QuorlexDesigner2"'), err)
        rc, out, err = gdbus(c.owner, app, PROPS + ".Get", P + "IApplication", "WindowState")
        self.assertEqual((rc, out), (0, "(<0>,)"), err)

    def test_collections(self):
        c, chips = self.c, self.chips()
        first, second = self.chip(0), self.chip(1)
        name = c.get(first, "IChip", "Name")
        libs = c.get(c.app, "IApplication", "CamLibraries")
        lib = c.call(libs, "ICamLibraries", "Item", dbus.String("KPx10 Standard", variant_level=1))
        types = c.get(lib, "ICamLibrary", "CamTypes")
        err = "QuorlexDesigner2.%s.Error"
        mismatch = ("QuorlexDesigner2.Error.TypeMismatch", "Type Mismatch")
        rows = [
            (chips, "IChips", "", (err % "IChips", "No such chip: ")),
            (chips, "IChips", name.lower() if name.lower() != name else name.upper(), (err % "IChips", "No such chip: " + (name.lower() if name.lower() != name else name.upper()))),
            (chips, "IChips", name, first),
            (chips, "IChips", 2, (err % "IChips", "The requested member of the collection does not exist.")),
            (chips, "IChips", ref("1"), second),
            (chips, "IChips", ref(name), mismatch),
            (libs, "ICamLibraries", 0, lib),
            (libs, "ICamLibraries", "Made After Start", (err % "ICamLibraries", "No such library: Made After Start")),
            (libs, "ICamLibraries", "plain.txt", (err % "ICamLibraries", "No such library: plain.txt")),
            (types, "ICamTypes", "x", (err % "ICamTypes", "No such cam type: KPx10 Standard\\x")),
            (types, "ICamTypes", "Folder", (err % "ICamTypes", "No such cam type: KPx10 Standard\\Folder")),
            (types, "ICamTypes", dbus.Double(1e12), mismatch),
        ]
        for path, iface, arg, want in rows:
            with self.subTest(iface=iface, arg=arg):
                v = arg
                got = c.error(lambda: c.call(path, iface, "Item", v))
                if isinstance(want, tuple):
                    self.assertEqual(got, want)
                else:
                    self.assertIsNone(got)
                    self.assertEqual(c.call(path, iface, "Item", v), want)
        self.assertEqual(c.get(chips, "IChips", "Count"), 2)
        self.assertEqual(c.get(libs, "ICamLibraries", "Count"), 2)
        # The enumerator: S_FALSE at the end, Skip, Reset, Clone.
        e = c.get(chips, "IChips", "_NewEnum")
        self.assertEqual(c.call(e, "IEnumVARIANT", "Next", dbus.UInt32(1)), ([first], 0))
        clone = c.call(e, "IEnumVARIANT", "Clone")
        self.assertEqual(c.call(e, "IEnumVARIANT", "Next", dbus.UInt32(5)), ([second], 1))
        self.assertEqual(c.call(clone, "IEnumVARIANT", "Next", dbus.UInt32(1)), ([second], 0))
        c.call(e, "IEnumVARIANT", "Reset")
        self.assertEqual(c.call(e, "IEnumVARIANT", "Skip", dbus.UInt32(1)), 0)
        self.assertEqual(c.call(e, "IEnumVARIANT", "Skip", dbus.UInt32(2)), 1)
        # CAM types: the file title finds it; an empty file is counted, its facts fail.
        renamed = c.call(types, "ICamTypes", "Item", "Renamed")
        self.assertEqual(c.get(renamed, "ICamType", "Description"), "Divider")
        self.assertEqual(c.get(renamed, "ICamType", "Library"), lib)
        empty = c.call(types, "ICamTypes", "Item", "Empty")
        for member in ("Name", "Description", "Version", "Approved"):
            self.assertEqual(c.error(lambda: c.get(empty, "ICamType", member)),
                             (err % "ICamType", "Could not initialize CAM type."))
        self.assertEqual(c.get(empty, "ICamType", "Parent"), lib)
        shipped = c.call(types, "ICamTypes", "Item", "Divider")
        self.assertEqual(c.get(shipped, "ICamType", "Approved"), True)
        tampered = c.call(types, "ICamTypes", "Item", "Tampered")
        self.assertEqual(c.get(tampered, "ICamType", "Version"), "9.9.1")
        self.assertEqual(c.get(tampered, "ICamType", "Approved"), False)

    def test_outside_tools_reach_the_objects(self):
        """gdbus and busctl, which share no code with VEMO or python-dbus, on objects made at run time."""
        c = self.c
        first = self.chip(0)
        libs = c.get(c.app, "IApplication", "CamLibraries")
        lib = c.call(libs, "ICamLibraries", "Item", dbus.String("KPx10 Standard", variant_level=1))
        types = c.get(lib, "ICamLibrary", "CamTypes")
        divider = c.call(types, "ICamTypes", "Item", "Divider")
        enum = c.get(self.chips(), "IChips", "_NewEnum")
        for path, iface in ((first, "IChip"), (first + "/Cams", "ICams"), (lib, "ICamLibrary"),
                            (types, "ICamTypes"), (divider, "ICamType"), (enum, "IEnumVARIANT")):
            with self.subTest(introspect=str(path)):
                rc, out, err = gdbus(c.owner, path, "org.freedesktop.DBus.Introspectable.Introspect")
                self.assertEqual(rc, 0, err)
                self.assertEqual(model_interfaces(eval(out.rstrip(",)").lstrip("("))), ["Object", iface])
        name = c.get(first, "IChip", "Name")
        rows = [
            # (path, interface, member: property or method with busctl signature and arguments, busctl, gdbus)
            (first, "IChip", "Name", 's "%s"' % name, "(<'%s'>,)" % name),
            (first, "IChip", "ChipType", "i %d" % c.get(first, "IChip", "ChipType"),
             "(<%d>,)" % c.get(first, "IChip", "ChipType")),
            (lib, "ICamLibrary", "Name", 's "KPx10 Standard"', "(<'KPx10 Standard'>,)"),
            (divider, "ICamType", "Description", 's "Divider"', "(<'Divider'>,)"),
            (divider, "ICamType", "Approved", "b true", "(<true>,)"),
            (types, "ICamTypes", "Parent", 'o "%s"' % lib, "(<objectpath '%s'>,)" % lib),
        ]
        for path, iface, member, by_busctl, by_gdbus in rows:
            with self.subTest(member=member, path=str(path)):
                rc, out, err = busctl("get-property", c.owner, path, P + iface, member)
                self.assertEqual((rc, out), (0, by_busctl), err)
                rc, out, err = gdbus(c.owner, path, PROPS + ".Get", P + iface, member)
                self.assertEqual((rc, out), (0, by_gdbus), err)
        # Methods with a variant argument, and an error as each tool reports it.
        rc, out, err = busctl("call", c.owner, self.chips(), P + "IChips", "Item", "v", "i", "0")
        self.assertEqual((rc, out), (0, 'o "%s"' % first), err)
        rc, out, err = gdbus(c.owner, self.chips(), P + "IChips.Item", "<'%s'>" % name)
        self.assertEqual((rc, out), (0, "(objectpath '%s',)" % first), err)
        rc, out, err = busctl("call", c.owner, self.chips(), P + "IChips", "Item", "v", "s", "Nowhere")
        self.assertNotEqual(rc, 0)
        self.assertIn("No such chip: Nowhere", err)
        rc, out, err = gdbus(c.owner, types, P + "ICamTypes.Item", "<'x'>")
        self.assertNotEqual(rc, 0)
        self.assertIn("QuorlexDesigner2.ICamTypes.Error", err)

    def test_chips_add_rename_clocks_delete(self):
        c, chips = self.c, self.chips()
        err = (lambda text: ("QuorlexDesigner2.IChips.Error", text))
        first = self.chip(0)
        name = c.get(first, "IChip", "Name")
        rows = [
            ((0, "A", 10.0, NONE, NONE), err("Either both or neither of posX and posY must be specified.")),
            ((0, 5, NONE, NONE, NONE), err("Type Mismatch: name")),
            ((0, name, NONE, NONE, NONE), err('Invalid name, or already a chip with the name "%s"' % name)),
            ((0, NONE, "x", 3.0, NONE), ("QuorlexDesigner2.Error.TypeMismatch", "Type Mismatch: posX")),
            ((7, NONE, NONE, NONE, NONE), err("Invalid Parameter: ChipType")),
        ]
        for args, want in rows:
            with self.subTest(args=args):
                self.assertEqual(c.error(lambda: c.call(chips, "IChips", "Add", *args)), want)
                self.assertEqual(c.get(chips, "IChips", "Count"), 2)
        # A taken place: refused without findClosest, leaving no chip; with it the chip goes nearby.
        placed = None
        for x, y in ((70.0, 70.0), (70.0, 20.0), (20.0, 70.0), (45.0, 45.0)):
            if c.error(lambda: c.call(chips, "IChips", "Add", 0, "Here", x, y, False)) is None:
                placed = (x, y)
                break
        self.assertIsNotNone(placed, "no free place for a chip")
        self.assertEqual(c.get(chips, "IChips", "Count"), 3)
        got = c.error(lambda: c.call(chips, "IChips", "Add", 0, "There", placed[0], placed[1], False))
        self.assertEqual(got[0], "QuorlexDesigner2.IChips.Error")
        self.assertEqual(c.get(chips, "IChips", "Count"), 3)
        near = c.call(chips, "IChips", "Add", 0, "There", placed[0], placed[1], True)
        self.assertEqual(c.get(near, "IChip", "Name"), "There")
        self.assertEqual(c.get(chips, "IChips", "Count"), 4)
        for extra in ("There", "Here"):
            c.call(c.call(chips, "IChips", "Item", extra), "IChip", "Delete")
        self.assertEqual(c.get(chips, "IChips", "Count"), 2)
        added = c.call(chips, "IChips", "Add", 0, "Third", NONE, NONE, NONE)
        self.assertEqual(c.get(added, "IChip", "Name"), "Third")
        self.assertEqual(c.get(chips, "IChips", "Count"), 3)
        # Names: its own name is accepted; a renamed chip keeps its path.
        c.put(added, "IChip", "Name", "Third")
        c.put(added, "IChip", "Name", "Fourth")
        self.assertEqual(c.error(lambda: c.call(chips, "IChips", "Item", "Third")),
                         err("No such chip: Third"))
        self.assertEqual(c.call(chips, "IChips", "Item", "Fourth"), added)
        chip_err = (lambda text: ("QuorlexDesigner2.IChip.Error", text))
        self.assertEqual(c.error(lambda: c.put(added, "IChip", "DeviceID", 256)),
                         chip_err("Invalid device ID.  Must be between 0 and 255."))
        c.put(added, "IChip", "DeviceID", 17)
        self.assertEqual(c.get(added, "IChip", "DeviceID"), 17)
        self.assertEqual((c.get(added, "IChip", "Cams"), c.get(added, "IChip", "IOCells")),
                         (added + "/Cams", added + "/IOCells"))
        # Clocks.
        c.put(c.app + "/Document", "IDocument", "Saved", True)
        clock_rows = [
            ("SetClockFrequency", (0, 40000.1), chip_err("MasterClock frequency must be between 0.001 and 40000.0 kHz.")),
            ("SetClockFrequency", (0, 40000.0), None),
            ("ClockFrequency", (0,), 40000.0),
            ("SetClockDivider", (2, 4), None),
            ("ClockFrequency", (2,), 10000.0),
            ("SetClockFrequency", (3, 10000.0 / 3), chip_err("Invalid clock divider.")),
            ("SetClockFrequency", (3, 5000.0), None),
            ("ClockDivider", (3,), 2),
            ("SetClockFrequency", (3, 10000.0 / 2.5), chip_err("Frequency is unrealizable.")),
            ("SetClockDivider", (4, 512), chip_err("Invalid clock divider.")),
            ("SetClockDivider", (4, 3), chip_err("Invalid clock divider.")),
            ("SetClockDivider", (4, 1), None),
            ("SetClockDivider", (4, 510), None),
            ("ClockDivider", (4,), 510),
            ("ClockFrequency", ("master",), chip_err("Invalid Parameter: clockType")),
            ("ClockDivider", (0,), chip_err("MasterClock does not have a divider.")),
            ("SetClockDivider", (0, 2), chip_err("MasterClock does not have a divider.")),
            ("SetClockDivider", (9, 2), chip_err("Invalid Parameter: clockType")),
            ("SetClockDivider", (9, 3), chip_err("Invalid clock divider.")),
        ]
        for member, args, want in clock_rows:
            with self.subTest(member=member, args=args):
                args = (dbus.Int32(args[0], variant_level=1) if isinstance(args[0], int) else
                        dbus.String(args[0], variant_level=1),) + tuple(args[1:])
                if isinstance(want, tuple):
                    self.assertEqual(c.error(lambda: c.call(added, "IChip", member, *args)), want)
                elif want is None:
                    c.call(added, "IChip", member, *args)
                else:
                    self.assertEqual(c.call(added, "IChip", member, *args), want)
        self.assertEqual(c.get(c.app + "/Document", "IDocument", "Saved"), False)
        # Delete: the path is gone and the count is one less.
        c.call(added, "IChip", "Delete")
        self.assertEqual(c.error(lambda: c.get(added, "IChip", "Name"))[0], "org.freedesktop.DBus.Error.UnknownObject")
        self.assertEqual(c.get(chips, "IChips", "Count"), 2)

    def test_set_converts_to_the_property_type(self):
        """Every Set converts its value to the property's type as the standard conversion does; a value
        without a conversion fails with "Type Mismatch" and changes nothing."""
        c, app, doc = self.c, self.c.app, self.c.app + "/Document"
        chip = self.chip(1)
        mismatch = ("QuorlexDesigner2.Error.TypeMismatch", "Type Mismatch")
        c.put(chip, "IChip", "DeviceID", 9)
        width = c.get(app, "IApplication", "Width")
        title = c.get(app, "IApplication", "Caption")
        # (path, interface, property, value, what the property reads after it or the failure)
        rows = [
            (chip, "IChip", "DeviceID", "abc", mismatch),
            (chip, "IChip", "DeviceID", dbus.Int64(2 ** 40), mismatch),
            (chip, "IChip", "DeviceID", dbus.UInt64(2 ** 63), mismatch),
            (chip, "IChip", "DeviceID", dbus.Double(float("nan")), mismatch),
            (chip, "IChip", "DeviceID", dbus.Double(1e10), mismatch),
            (chip, "IChip", "AlternateID", dbus.ObjectPath("/x"), mismatch),
            (chip, "IChip", "DeviceID", " 23 ", 23),
            (chip, "IChip", "DeviceID", dbus.Double(20.5), 20),
            (chip, "IChip", "DeviceID", dbus.Double(21.5), 22),
            (chip, "IChip", "DeviceID", dbus.Byte(7), 7),
            (chip, "IChip", "DeviceID", dbus.Int64(200), 200),
            (chip, "IChip", "DeviceID", dbus.Boolean(True),
             ("QuorlexDesigner2.IChip.Error", "Invalid device ID.  Must be between 0 and 255.")),
            (chip, "IChip", "Name", dbus.Array([1, 2], signature="i"), mismatch),
            (app, "IApplication", "Width", "abc", mismatch),
            (app, "IApplication", "Width", dbus.Int64(2 ** 40), mismatch),
            (app, "IApplication", "Caption", dbus.Int32(5), "5"),
            (app, "IApplication", "Caption", dbus.Double(2.5), "2.5"),
            (app, "IApplication", "Caption", dbus.Boolean(True), "-1"),
            (app, "IApplication", "Caption", dbus.ObjectPath("/x"), mismatch),
            (doc, "IDocument", "Saved", "abc", mismatch),
            (doc, "IDocument", "Saved", "False", False),
            (doc, "IDocument", "Saved", dbus.Int32(2), True),
        ]
        for path, iface, name, value, want in rows:
            with self.subTest(name=name, value=repr(value)):
                before = c.get(path, iface, name)
                got = c.error(lambda: c.put(path, iface, name, value))
                if isinstance(want, tuple):
                    self.assertEqual(got, want)
                    self.assertEqual(c.get(path, iface, name), before)
                else:
                    self.assertIsNone(got)
                    self.assertEqual(c.get(path, iface, name), want)
        self.assertEqual(c.get(app, "IApplication", "Width"), width)
        c.put(app, "IApplication", "Caption", "")
        self.assertEqual(c.get(app, "IApplication", "Caption"), title)

    def test_document_and_configuration_files(self):
        c, doc = self.c, self.c.app + "/Document"
        self.assertEqual(c.get(doc, "IDocument", "FullName"), self.design)
        self.assertEqual(c.get(doc, "IDocument", "Name"), "TwoChips.vmo")
        self.assertEqual(c.get(doc, "IDocument", "Path"), os.path.dirname(self.design))
        self.assertEqual(c.get(doc, "IDocument", "ReadOnly"), False)
        first = self.chip(0)
        out = os.path.join(self.folder, "out")
        os.makedirs(out)
        for name, kind in (("a.qcf", 0), ("a.bin", 6)):
            c.call(first, "IChip", "WriteConfigData", os.path.join(out, name), kind)
            self.assertGreater(os.path.getsize(os.path.join(out, name)), 0)
        with open(os.path.join(out, "a.qcf"), "rb") as f:
            self.assertIn(b"\r\n", f.read())
        for path, kind in ((os.path.join(self.folder, "missing", "x.qcf"), 0), (os.path.join(out, "x.qcf"), 9)):
            with self.subTest(path=path, kind=kind):
                got = c.error(lambda: c.call(first, "IChip", "WriteConfigData", path, kind))
                self.assertEqual(got[0], "QuorlexDesigner2.IChip.Error")
                self.assertFalse(os.path.exists(path))
        # SaveAs, then Open of the same file leaves changes; RevertToSaved reloads it.
        saved = os.path.join(self.folder, "Circuits", "Copy")
        c.call(doc, "IDocument", "SaveAs", saved, False)
        self.assertEqual(c.get(doc, "IDocument", "FullName"), saved + ".vmo")
        c.put(doc, "IDocument", "Saved", False)
        c.call(doc, "IDocument", "Open", saved, 0, False, False)
        self.assertEqual(c.get(doc, "IDocument", "Saved"), False)
        c.call(doc, "IDocument", "RevertToSaved")
        self.assertEqual(c.get(doc, "IDocument", "Saved"), True)
        self.assertEqual(c.get(self.chips(), "IChips", "Count"), 2)
        self.assertEqual(c.error(lambda: c.call(doc, "IDocument", "Open", os.path.join(self.folder, "none"), 0, False, False)),
                         ("QuorlexDesigner2.IDocument.Error",
                          "Unable to open circuit with the specified path.\n\n" + os.path.join(self.folder, "none.vmo")))
        c.call(doc, "IDocument", "Open", self.design, 0, False, False)
        self.assertEqual(c.get(doc, "IDocument", "FullName"), self.design)

if __name__ == "__main__":
    unittest.main()
