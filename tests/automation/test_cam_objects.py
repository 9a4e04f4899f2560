"""The CAM-level objects of the automation model on a private bus: the CAM object registry, the CAM
collections and Add, IO cells, parameters, options and choices, contacts and wire meshes, on one
VEMO over a copy of the libraries with a test CAM added."""
import logging
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "autoserver"))
sys.path.insert(0, HERE)
os.environ["QT_QPA_PLATFORM"] = "offscreen"
import kp40bus  # noqa: E402

HOME = kp40bus.run_on_private_bus()

import dbus  # noqa: E402

# A path that went answers introspection with UnknownObject: expected here, not worth a log line.
logging.getLogger("dbus.proxies").setLevel(logging.CRITICAL)

from camfixture import switcher_from  # noqa: E402
from test_object_model import NONE, P, Client, ref, session, start_user_vemo, stop, wait_for  # noqa: E402
from vemoprog import program_folder  # noqa: E402

UNKNOWN = "org.freedesktop.DBus.Error.UnknownObject"
MISMATCH = "QuorlexDesigner2.Error.TypeMismatch"
GAIN = "KPx10 Standard\\GainInv"
SWITCHER = "KPx10 Standard\\Switcher"


def err(iface, text):
    return ("QuorlexDesigner2.%s.Error" % iface, text)


class CamModel(unittest.TestCase):
    """One user VEMO; each test starts from an empty workspace with chips A and B (KP410R06)."""

    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder(copy_libraries=True)
        lib = os.path.join(cls.folder, "Libraries", "KPx10 Standard")
        with open(os.path.join(lib, "GainInv.cam")) as f:
            text = f.read()
        with open(os.path.join(lib, "Switcher.cam"), "w") as f:
            f.write(switcher_from(text))
        # A CAM file beside the library folder, which no camType text may reach.
        with open(os.path.join(cls.folder, "Outside.cam"), "w") as f:
            f.write(text)
        cls.vemo = start_user_vemo(cls.folder)
        cls.bus = session()
        if not wait_for(lambda: cls.bus.name_has_owner("QuorlexDesigner2.RunningObject"), 60):
            stop(cls.vemo)
            raise RuntimeError("VEMO never served the running object")
        running = cls.bus.get_object("QuorlexDesigner2.RunningObject", "/QuorlexDesigner2")
        cls.c = Client(cls.bus, running.bus_name, running.CreateInstance(dbus_interface=P + "ClassFactory"))
        cls.workspace = cls.c.app + "/Workspace"
        cls.chips = cls.c.get(cls.workspace, "IWorkspace", "Chips")

    @classmethod
    def tearDownClass(cls):
        stop(cls.vemo)
        cls.bus.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.c.call(self.workspace, "IWorkspace", "Clear")
        self.a = self.c.call(self.chips, "IChips", "Add", 0, "A", NONE, NONE, NONE)
        self.b = self.c.call(self.chips, "IChips", "Add", 0, "B", NONE, NONE, NONE)

    # Shorthands
    def get(self, path, iface, name):
        return self.c.get(path, iface, name)

    def cams(self, chip):
        return self.get(chip, "IChip", "Cams")

    def add(self, chip, cam_type=GAIN, name=NONE, x=NONE, y=NONE, closest=NONE, cams=None):
        return self.c.call(cams or self.cams(chip), "ICams", "Add", cam_type, name, x, y, closest)

    def error(self, fn, *args):
        return self.c.error(fn, *args)

    def items(self, path, iface):
        return [self.c.call(path, iface, "Item", i) for i in range(self.get(path, iface, "Count"))]

    def names(self, path, iface, member_iface):
        return [self.get(p, member_iface, "Name") for p in self.items(path, iface)]

    def item(self, path, iface, n):
        return self.c.call(path, iface, "Item", n)

    def contact(self, cam, name):
        return self.item(self.get(cam, "ICam", "Contacts"), "IContacts", name)

    def choice(self, cam, option, text):
        opt = self.item(self.get(cam, "ICam", "Options"), "ICamOptions", option)
        return self.item(self.get(opt, "ICamOption", "Choices"), "ICamOptionChoices", text)

    def total_cams(self):
        return sum(self.get(p, "ICams", "Count") for p in
                   (self.cams(self.a), self.cams(self.b), self.get(self.workspace, "IWorkspace", "Cams")))


class RegistryTest(CamModel):
    def test_objects_follow_the_cams(self):
        first = self.add(self.a, name="g1")
        second = self.add(self.a, name="g2")
        cams = self.cams(self.a)
        # Each new CAM is last in order; the same CAM always has the same path.
        self.assertEqual(self.items(cams, "ICams"), [first, second])
        self.assertEqual(self.item(cams, "ICams", "g2"), second)
        self.assertEqual(self.get(first, "ICam", "Parent"), self.item(self.chips, "IChips", "A"))
        self.assertEqual(self.get(cams, "ICams", "Parent"), self.a)
        # Rename: a name of another chip's CAM is free; one of the same chip is not.
        other = self.add(self.b, name="h1")
        self.c.put(other, "ICam", "Name", "g1")
        self.assertEqual(self.get(other, "ICam", "Name"), "g1")
        self.assertEqual(self.error(lambda: self.c.put(second, "ICam", "Name", "g1")),
                         err("ICam", 'Invalid name, or already a CAM with the name "g1"'))
        self.assertEqual(self.get(second, "ICam", "Name"), "g2")
        self.c.put(second, "ICam", "Name", "")
        self.assertEqual(self.get(second, "ICam", "Name"), "")
        # Delete: the path goes with everything below it; two deletions in a row end cleanly.
        params = self.get(first, "ICam", "Parameters")
        self.c.call(first, "ICam", "Delete")
        self.c.call(second, "ICam", "Delete")
        for path, iface in ((first, "ICam"), (params, "ICamParameters"), (second, "ICam")):
            self.assertEqual(self.error(lambda: self.get(path, iface, "Name" if iface == "ICam" else "Count"))[0],
                             UNKNOWN)
        self.assertEqual(self.error(lambda: self.c.call(first, "ICam", "Delete"))[0], UNKNOWN)
        self.assertEqual(self.get(cams, "ICams", "Count"), 0)
        # A chip's DeleteAll takes only its own CAMs; the workspace counts no CAM of a chip.
        self.add(self.a)
        self.assertEqual(self.get(self.get(self.workspace, "IWorkspace", "Cams"), "ICams", "Count"), 0)
        self.c.call(self.cams(self.b), "ICams", "DeleteAll")
        self.assertEqual((self.get(self.cams(self.a), "ICams", "Count"), self.get(self.cams(self.b), "ICams", "Count")),
                         (1, 0))

    def test_loaded_design_has_its_objects(self):
        self.add(self.a, name="g1")
        self.add(self.b, name="g2")
        doc = self.c.app + "/Document"
        path = os.path.join(self.folder, "Circuits", "Loaded.vmo")
        self.c.call(doc, "IDocument", "SaveAs", path, False)
        self.c.call(doc, "IDocument", "OpenNew", 0)
        self.c.call(doc, "IDocument", "Open", path, 0, False, False)
        chips = self.get(self.workspace, "IWorkspace", "Chips")
        a = self.item(chips, "IChips", "A")
        self.assertEqual(self.names(self.cams(a), "ICams", "ICam"), ["g1"])
        self.assertEqual(self.get(self.item(self.cams(a), "ICams", 0), "ICam", "Parent"), a)

    def test_io_cells(self):
        cells = self.get(self.a, "IChip", "IOCells")
        count = self.get(cells, "IIOCells", "Count")
        self.assertGreater(count, 0)
        self.assertEqual(self.get(self.get(self.b, "IChip", "IOCells"), "IIOCells", "Count"), count)
        self.add(self.a, name="g1")
        cam_names = self.names(self.cams(self.a), "ICams", "ICam")
        self.assertEqual(cam_names, ["g1"])
        cell = self.item(cells, "IIOCells", 0)
        self.assertTrue(cell.startswith(self.c.app.rsplit("/", 1)[0] + "/IOCell/"))
        chip_object = self.item(self.chips, "IChips", "A")
        self.assertEqual(self.get(cell, "IIOCell", "Parent"), chip_object)
        self.assertEqual(self.get(cells, "IIOCells", "Parent"), chip_object)
        self.assertEqual(self.error(lambda: self.item(cells, "IIOCells", "g1")), err("IIOCells", "No such cam: g1"))
        name = self.get(cell, "IIOCell", "Name")
        self.assertEqual(self.item(cells, "IIOCells", name), cell)
        # The one path answers both interfaces; a new name and Delete always fail.
        self.assertEqual(self.get(cell, "ICam", "Name"), name)
        for iface in ("IIOCell", "ICam"):
            self.assertEqual(self.error(lambda: self.c.put(cell, iface, "Name", "x")),
                             err("IIOCell", "Cannot change name of IOCells."))
            self.assertEqual(self.error(lambda: self.c.call(cell, iface, "Delete")),
                             err("IIOCell", "Cannot delete IOCells."))
        self.assertEqual(self.get(cell, "IIOCell", "Name"), name)
        self.assertEqual(self.get(cells, "IIOCells", "Count"), count)


class FakePeer:
    """Objects of another process (tests/automation/fake_peer.py) on its own connection."""

    def __init__(self, chip="A", cam="g2", contact="In"):
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_peer.py"), chip, cam, contact],
                                     stdout=subprocess.PIPE, text=True)
        self.name = self.proc.stdout.readline().strip()

    def pair(self, path):
        return dbus.Struct((self.name, dbus.ObjectPath(path)), signature="so")

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()


class AddTest(CamModel):
    def test_add_table(self):
        libs = self.get(self.c.app, "IApplication", "CamLibraries")
        types = self.get(self.item(libs, "ICamLibraries", "KPx10 Standard"), "ICamLibrary", "CamTypes")
        gain_type = self.item(types, "ICamTypes", "GainInv")
        c = self.c.call(self.chips, "IChips", "Add", 2, "C", NONE, NONE, NONE)
        peer = FakePeer()
        self.addCleanup(peer.close)
        fmt = "Parameter camType must be of the format \"library\\name\" when passed as a string."
        iface = "Parameter camType must support ICamType when passed as an interface."
        rows = [
            # (chip, camType, Name, posX, posY, findClosest), expected failure or None
            ((self.a, GAIN, NONE, NONE, NONE, NONE), None),
            ((self.a, GAIN + ".cam", NONE, NONE, NONE, NONE), None),
            ((self.a, "GainInv", NONE, NONE, NONE, NONE), err("ICams", fmt)),
            ((self.a, 5, NONE, NONE, NONE, NONE), err("ICams", "Type Mismatch: camType")),
            ((self.a, dbus.ObjectPath(self.a), NONE, NONE, NONE, NONE), err("ICams", iface)),
            ((self.a, peer.pair("/Other"), NONE, NONE, NONE, NONE), err("ICams", iface)),
            ((self.a, GAIN, NONE, 10.0, NONE, NONE),
             err("ICams", "Either both or neither of posX and posY must be specified.")),
            ((self.a, GAIN, NONE, "x", 10.0, NONE), (MISMATCH, "Type Mismatch: posX")),
            ((self.a, GAIN, 5, NONE, NONE, NONE), err("ICams", "Type Mismatch: name")),
            ((self.a, "KPx10 Standard\\Nothing", NONE, NONE, NONE, NONE), "fails"),
            ((self.a, "..\\Outside", NONE, NONE, NONE, NONE), err("ICams", fmt)),
            ((self.a, "KPx10 Standard\\../../Outside", NONE, NONE, NONE, NONE), err("ICams", fmt)),
            ((c, GAIN, NONE, NONE, NONE, NONE), err("ICams", "CAM %s is not compatible with chip C" % GAIN)),
            ((self.a, dbus.ObjectPath(gain_type), NONE, NONE, NONE, NONE), None),
            ((self.a, peer.pair("/CamType"), NONE, NONE, NONE, NONE), None),
        ]
        made = []
        for (chip, *args), want in rows:
            with self.subTest(args=args):
                before = self.total_cams()
                got = self.error(lambda: made.append(self.add(chip, *args)))
                if want is None:
                    self.assertIsNone(got)
                    self.assertEqual(self.total_cams(), before + 1)
                else:
                    if want == "fails":
                        self.assertEqual(got[0], "QuorlexDesigner2.ICams.Error")
                    else:
                        self.assertEqual(got, want)
                    self.assertEqual(self.total_cams(), before)
        # Every way of naming GainInv loads the same file.
        notes = {self.get(p, "ICam", "Notes") for p in made}
        params = {tuple(self.names(self.get(p, "ICam", "Parameters"), "ICamParameters", "ICamParameter")) for p in made}
        self.assertEqual((len(notes), params), (1, {("G",)}))
        # A name of a CAM of the chip is refused and the new CAM goes.
        taken = self.get(made[0], "ICam", "Name")
        before = self.total_cams()
        self.assertEqual(self.error(lambda: self.add(self.a, name=taken)),
                         err("ICams", 'Invalid name, or already a CAM with the name "%s"' % taken))
        self.assertEqual(self.total_cams(), before)

    def test_positions_and_room(self):
        first = self.add(self.a, name="p1", x=10.0, y=10.0)
        before = self.total_cams()
        got = self.error(lambda: self.add(self.a, x=10.0, y=10.0))
        self.assertEqual(got[0], "QuorlexDesigner2.ICams.Error")
        self.assertEqual(self.total_cams(), before)
        near = self.add(self.a, x=10.0, y=10.0, closest=True)
        self.assertNotEqual(near, first)
        # The workspace refuses a point inside a chip.
        ws = self.get(self.workspace, "IWorkspace", "Cams")
        chip = self.c.call(self.chips, "IChips", "Add", 0, "W", 40.0, 40.0, NONE)
        self.assertEqual(self.error(lambda: self.add(None, cams=ws, x=45.0, y=46.0)),
                         err("ICams", "New CAM position must not be inside a chip."))
        self.assertEqual(self.get(ws, "ICams", "Count"), 0)
        # Filling a chip ends with the resources refusal, leaving no CAM.
        got = None
        for _ in range(60):
            before = self.total_cams()
            got = self.error(lambda: self.add(chip, "KPx10 Standard\\FILTERBIQUAD"))
            if got:
                break
        self.assertEqual(got, err("ICams", "Not enough resources in chip W for CAM KPx10 Standard\\FILTERBIQUAD"))
        self.assertEqual(self.total_cams(), before)


class ParametersTest(CamModel):
    def test_parameters_of_a_cam(self):
        cam = self.add(self.a, SWITCHER, name="s")
        params = self.get(cam, "ICam", "Parameters")
        self.assertEqual(self.names(params, "ICamParameters", "ICamParameter"), ["G"])
        g = self.item(params, "ICamParameters", "G")
        self.assertEqual(self.get(params, "ICamParameters", "Parent"), cam)
        self.assertEqual(self.get(g, "ICamParameter", "Description"), "Gain")
        self.c.put(g, "ICamParameter", "Value", 3.0)
        self.assertEqual(self.get(g, "ICamParameter", "Value"), 3.0)
        self.assertEqual(self.get(g, "ICamParameter", "Realized"), 6.0)
        self.assertEqual((self.get(g, "ICamParameter", "LowerLimit"), self.get(g, "ICamParameter", "UpperLimit")),
                         (0.5, 50.0))
        # The value is not held to the limits.
        self.c.put(g, "ICamParameter", "Value", 500.0)
        self.assertEqual(self.get(g, "ICamParameter", "Value"), 500.0)
        self.assertEqual(self.error(lambda: self.item(params, "ICamParameters", "g")),
                         err("ICamParameters", "No such parameter: g"))
        # An option that switches the list changes Count; the realized texts read as numbers.
        self.c.call(self.choice(cam, "mode", "Split"), "ICamOptionChoice", "Select")
        self.assertEqual(self.names(params, "ICamParameters", "ICamParameter"), ["G", "H", "K"])
        self.assertEqual(self.item(params, "ICamParameters", "G"), g)
        h, k = self.item(params, "ICamParameters", "H"), self.item(params, "ICamParameters", "K")
        self.assertEqual((self.get(h, "ICamParameter", "Realized"), self.get(k, "ICamParameter", "Realized")),
                         (12.0, 0.0))
        # Back to one list: H is not current; Application and Parent still answer.
        self.c.call(self.choice(cam, "mode", "Single"), "ICamOptionChoice", "Select")
        self.assertEqual(self.get(params, "ICamParameters", "Count"), 1)
        text = 'Parameter "H" is not a valid parameter with the current CAM settings.'
        for member in ("Name", "Description", "Value", "UpperLimit", "LowerLimit", "Realized"):
            self.assertEqual(self.error(lambda: self.get(h, "ICamParameter", member)), err("ICamParameter", text))
        self.assertEqual(self.error(lambda: self.c.put(h, "ICamParameter", "Value", 1.0)), err("ICamParameter", text))
        self.assertEqual(self.get(h, "ICamParameter", "Parent"), cam)
        self.assertEqual(self.get(h, "ICamParameter", "Application"), self.c.app)

    def test_parameters_and_options_of_an_io_cell(self):
        cells = self.get(self.a, "IChip", "IOCells")
        checked = 0
        for cell in self.items(cells, "IIOCells"):
            params = self.get(cell, "IIOCell", "Parameters")
            self.assertEqual(self.get(params, "ICamParameters", "Parent"), cell)
            for p in self.items(params, "ICamParameters"):
                value = self.get(p, "ICamParameter", "Value")
                self.c.put(p, "ICamParameter", "Value", value)
                self.assertEqual(self.get(p, "ICamParameter", "Value"), value)
                checked += 1
            for opt in self.items(self.get(cell, "IIOCell", "Options"), "ICamOptions"):
                choices = self.get(opt, "ICamOption", "Choices")
                selected = [self.get(ch, "ICamOptionChoice", "Selected") for ch in self.items(choices, "ICamOptionChoices")]
                self.assertEqual(selected.count(True), 1)
        self.assertGreater(checked, 0)


class OptionsTest(CamModel):
    def test_options_and_choices(self):
        cam = self.add(self.a, SWITCHER, name="s")
        options = self.get(cam, "ICam", "Options")
        self.assertEqual(self.names(options, "ICamOptions", "ICamOption"), ["mode"])
        mode = self.item(options, "ICamOptions", "mode")
        self.assertEqual(self.get(mode, "ICamOption", "Description"), "Mode")
        choices = self.get(mode, "ICamOption", "Choices")
        self.assertEqual(self.get(choices, "ICamOptionChoices", "Parent"), mode)
        self.assertEqual(self.names(choices, "ICamOptionChoices", "ICamOptionChoice"), ["Single", "Split", "Locked"])
        selected = lambda: [self.get(p, "ICamOptionChoice", "Selected") for p in self.items(choices, "ICamOptionChoices")]
        self.assertEqual(selected(), [True, False, False])
        # A greyed choice: refused, nothing changes.
        locked = self.item(choices, "ICamOptionChoices", "Locked")
        self.assertEqual(self.get(locked, "ICamOptionChoice", "Disabled"), True)
        self.assertEqual(self.error(lambda: self.c.call(locked, "ICamOptionChoice", "Select")),
                         err("ICamOptionChoice", "A disabled choice cannot be selected."))
        self.assertEqual(selected(), [True, False, False])
        self.assertEqual(self.error(lambda: self.item(options, "ICamOptions", "x")), err("ICamOptions", "No such option: x"))
        self.assertEqual(self.error(lambda: self.item(choices, "ICamOptionChoices", "x")),
                         err("ICamOptionChoices", "No such option: x"))
        # A Select that switches the netlist rebuilds the contacts.
        contacts = self.get(cam, "ICam", "Contacts")
        self.assertEqual(self.names(contacts, "IContacts", "IContact"), ["In", "Out"])
        self.c.call(self.item(choices, "ICamOptionChoices", "Split"), "ICamOptionChoice", "Select")
        self.assertEqual(selected(), [False, True, False])
        self.assertEqual(sorted(self.names(contacts, "IContacts", "IContact")), ["Aux", "In", "Out"])
        # A choice of an option that goes away keeps its identity.
        route = self.item(options, "ICamOptions", "route")
        b = self.item(self.get(route, "ICamOption", "Choices"), "ICamOptionChoices", "B")
        route_choices = self.get(route, "ICamOption", "Choices")
        self.c.call(self.item(choices, "ICamOptionChoices", "Single"), "ICamOptionChoice", "Select")
        self.assertEqual(self.get(options, "ICamOptions", "Count"), 1)
        gone = err("ICamOption", '"route" is not currently a valid option.')
        for member in ("Name", "Description", "Choices"):
            self.assertEqual(self.error(lambda: self.get(route, "ICamOption", member)), gone)
        self.assertEqual(self.error(lambda: self.get(route_choices, "ICamOptionChoices", "Count")),
                         err("ICamOptionChoices", '"route" is not currently a valid option.'))
        for member in ("Name", "Selected", "Disabled"):
            self.assertEqual(self.error(lambda: self.get(b, "ICamOptionChoice", member)),
                             err("ICamOptionChoice", '"B" is not currently a valid choice.'))
        self.assertEqual(self.error(lambda: self.c.call(b, "ICamOptionChoice", "Select")),
                         err("ICamOptionChoice", '"B" is not currently a valid choice.'))
        self.assertEqual(self.get(b, "ICamOptionChoice", "Parent"), route)
        self.c.call(self.item(choices, "ICamOptionChoices", "Split"), "ICamOptionChoice", "Select")
        self.assertEqual(self.item(options, "ICamOptions", "route"), route)
        self.assertEqual(self.item(route_choices, "ICamOptionChoices", "B"), b)
        self.assertEqual(self.get(b, "ICamOptionChoice", "Name"), "B")


class ContactsTest(CamModel):
    def test_contacts_and_connect_wire(self):
        g1, g2, g3, g5 = (self.add(self.a, name=n) for n in ("g1", "g2", "g3", "g5"))
        out1, in2, in3 = self.contact(g1, "Out"), self.contact(g2, "In"), self.contact(g3, "In")
        self.assertEqual((self.get(in2, "IContact", "Type"), self.get(out1, "IContact", "Type")), (0, 1))
        self.assertEqual(self.get(in2, "IContact", "WireMesh"), "/")
        self.assertEqual(self.get(in2, "IContact", "Parent"), g2)
        self.c.call(in2, "IContact", "Disconnect")  # no wire: nothing happens
        ws_cam = self.add(None, cams=self.get(self.workspace, "IWorkspace", "Cams"), x=90.0, y=90.0)
        peer = FakePeer("A", "g5", "In")
        self.addCleanup(peer.close)
        fmt = "Parameter contact must be of the format \"cam\\contact\" or \"chip\\cam\\contact\" when passed as a string."
        rows = [
            (out1, "g2", err("IContact", fmt)),
            (out1, "A\\g2\\In\\x", err("IContact", fmt)),
            (out1, "Z\\g2\\In", err("IContact", 'No such chip "Z"')),
            (out1, "A\\nope\\In", err("IContact", 'No such CAM "A\\nope"')),
            (out1, "g2\\nope", err("IContact", 'No such contact "g2\\nope"')),
            (out1, 7, err("IContact", 'No such chip ""')),
            (out1, dbus.ObjectPath(self.contact(ws_cam, "In")), err("IContact", "Cannot wire a CAM that is not inside a chip.")),
            (self.contact(ws_cam, "Out"), "g2\\In", err("IContact", "Cannot wire a CAM that is not inside a chip.")),
            (out1, dbus.ObjectPath(g2), err("IContact", 'Parameter "contact" must support IContact when passed as an interface.')),
            (out1, "g2\\In", None),
            (out1, "\\A\\\\g3\\In", None),
            (out1, "g2\\In", err("IContact", "The contacts are already connected.")),
            (self.contact(g2, "Out"), peer.pair("/Contact"), None),
        ]
        for mine, arg, want in rows:
            with self.subTest(arg=arg):
                self.assertEqual(self.error(lambda: self.c.call(mine, "IContact", "ConnectWire", arg)), want)
        mesh = self.get(out1, "IContact", "WireMesh")
        self.assertNotEqual(mesh, "/")
        self.assertEqual((self.get(in2, "IContact", "WireMesh"), self.get(in3, "IContact", "WireMesh")), (mesh, mesh))
        # A contact path and an IO cell by chip, cell and contact.
        g4 = self.add(self.a, name="g4")
        self.c.call(self.contact(g4, "In"), "IContact", "ConnectWire", dbus.ObjectPath(self.contact(g3, "Out")))
        self.assertNotEqual(self.get(self.contact(g4, "In"), "IContact", "WireMesh"), "/")
        wired = False
        for cell in self.items(self.get(self.a, "IChip", "IOCells"), "IIOCells"):
            for k in self.items(self.get(cell, "IIOCell", "Contacts"), "IContacts"):
                if self.get(k, "IContact", "Type") != 0 or wired:
                    continue
                arg = "A\\%s\\%s" % (self.get(cell, "IIOCell", "Name"), self.get(k, "IContact", "Name"))
                if self.error(lambda: self.c.call(self.contact(g4, "Out"), "IContact", "ConnectWire", arg)) is None:
                    wired = True
                    self.assertEqual(self.get(k, "IContact", "WireMesh"), self.get(self.contact(g4, "Out"), "IContact", "WireMesh"))
        self.assertTrue(wired)
        # Disconnect takes the contact out of its mesh.
        self.c.call(in3, "IContact", "Disconnect")
        self.assertEqual(self.get(in3, "IContact", "WireMesh"), "/")

    def test_contact_keeps_its_identity_across_a_rebuild(self):
        cam = self.add(self.a, SWITCHER, name="s")
        k = self.contact(cam, "In")
        self.c.call(self.choice(cam, "mode", "Split"), "ICamOptionChoice", "Select")
        self.assertEqual(self.contact(cam, "In"), k)
        self.assertEqual(self.get(k, "IContact", "Name"), "In")
        aux = self.contact(cam, "Aux")
        self.c.call(self.choice(cam, "mode", "Single"), "ICamOptionChoice", "Select")
        text = err("IContact", '"Aux" is not currently a valid contact.')
        for member in ("Name", "Type", "WireMesh"):
            self.assertEqual(self.error(lambda: self.get(aux, "IContact", member)), text)
        self.assertEqual(self.error(lambda: self.c.call(aux, "IContact", "Disconnect")), text)
        self.assertEqual(self.get(aux, "IContact", "Parent"), cam)


class MeshesTest(CamModel):
    def test_meshes(self):
        g = [self.add(self.a, name="g%d" % i) for i in range(4)]
        out0 = self.contact(g[0], "Out")
        self.c.call(self.contact(g[1], "In"), "IContact", "ConnectWire", "g0\\Out")
        self.c.call(self.contact(g[2], "In"), "IContact", "ConnectWire", "g0\\Out")
        first = self.get(out0, "IContact", "WireMesh")
        self.assertEqual(self.get(self.contact(g[2], "In"), "IContact", "WireMesh"), first)
        self.assertEqual(self.get(first, "IWireMesh", "VoltageSource"), out0)
        self.assertEqual(self.get(first, "IWireMesh", "Parent"), g[0])
        members = self.get(first, "IWireMesh", "Contacts")
        self.assertEqual(self.get(members, "IContacts", "Parent"), first)
        listed = self.items(members, "IContacts")
        self.assertEqual(sorted(set(listed)), sorted([out0, self.contact(g[1], "In"), self.contact(g[2], "In")]))
        # A second mesh; two meshes may share a name.
        in3 = self.contact(g[3], "In")
        self.c.call(self.contact(g[1], "Out"), "IContact", "ConnectWire", "g3\\In")
        second = self.get(in3, "IContact", "WireMesh")
        self.assertNotEqual(second, first)
        self.c.put(first, "IWireMesh", "Name", "N")
        self.c.put(second, "IWireMesh", "Name", "N")
        self.assertEqual((self.get(first, "IWireMesh", "Name"), self.get(second, "IWireMesh", "Name")), ("N", "N"))
        self.assertEqual(self.get(second, "IWireMesh", "Parent"), g[1])

    def test_undriven_mesh_and_merge(self):
        g = [self.add(self.a, name="m%d" % i) for i in range(4)]
        in1, in2, in3 = (self.contact(g[i], "In") for i in (1, 2, 3))
        self.c.call(in1, "IContact", "ConnectWire", "m0\\Out")
        first = self.get(in1, "IContact", "WireMesh")
        # Two inputs: a mesh without a driver.
        self.c.call(in2, "IContact", "ConnectWire", "m3\\In")
        second = self.get(in2, "IContact", "WireMesh")
        self.assertNotIn(second, ("/", first))
        self.assertEqual(self.get(second, "IWireMesh", "VoltageSource"), "/")
        self.assertIn(self.get(second, "IWireMesh", "Parent"), (g[2], g[3]))
        # Wiring the second mesh to the first joins them: the mesh that goes is cut off.
        self.c.call(in3, "IContact", "ConnectWire", "m0\\Out")
        stays = self.get(in1, "IContact", "WireMesh")
        self.assertEqual({self.get(k, "IContact", "WireMesh") for k in (in1, in2, in3)}, {stays})
        went = ({first, second} - {stays}).pop()
        self.assertEqual(self.error(lambda: self.get(went, "IWireMesh", "Name"))[0], UNKNOWN)
        self.assertEqual(self.get(stays, "IWireMesh", "VoltageSource"), self.contact(g[0], "Out"))


class CollectionsTest(CamModel):
    def test_collections_table(self):
        cam = self.add(self.a, SWITCHER, name="s")
        g = self.add(self.a, name="g")
        self.c.call(self.contact(g, "Out"), "IContact", "ConnectWire", "s\\In")
        mode = self.item(self.get(cam, "ICam", "Options"), "ICamOptions", "mode")
        mesh = self.get(self.contact(g, "Out"), "IContact", "WireMesh")
        cells = self.get(self.a, "IChip", "IOCells")
        rows = [
            (self.cams(self.a), "ICams", "ICam", "No such cam: "),
            (cells, "IIOCells", "IIOCell", "No such cam: "),
            (self.get(cam, "ICam", "Parameters"), "ICamParameters", "ICamParameter", "No such parameter: "),
            (self.get(cam, "ICam", "Options"), "ICamOptions", "ICamOption", "No such option: "),
            (self.get(mode, "ICamOption", "Choices"), "ICamOptionChoices", "ICamOptionChoice", "No such option: "),
            (self.get(cam, "ICam", "Contacts"), "IContacts", "IContact", "No such contact: "),
            (self.get(mesh, "IWireMesh", "Contacts"), "IContacts", "IContact", "No such contact: "),
        ]
        for path, iface, member, not_found in rows:
            with self.subTest(iface=iface, path=path):
                count = self.get(path, iface, "Count")
                self.assertGreater(count, 0)
                first = self.item(path, iface, 0)
                self.assertEqual(self.item(path, iface, ref("0")), first)
                name = self.get(first, member, "Name")
                self.assertEqual(self.item(path, iface, name), first)
                self.assertEqual(self.error(lambda: self.item(path, iface, count)),
                                 err(iface, "The requested member of the collection does not exist."))
                self.assertEqual(self.error(lambda: self.item(path, iface, name + "?")), err(iface, not_found + name + "?"))
                self.assertEqual(self.error(lambda: self.item(path, iface, dbus.Double(1e12))), (MISMATCH, "Type Mismatch"))
                e = self.get(path, iface, "_NewEnum")
                self.assertEqual(self.c.call(e, "IEnumVARIANT", "Next", dbus.UInt32(count + 1)),
                                 (self.items(path, iface), 1))
                self.assertEqual(self.get(path, iface, "Application"), self.c.app)


if __name__ == "__main__":
    unittest.main()
