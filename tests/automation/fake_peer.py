"""Objects of another process for the object model's interface arguments: a CAM type with its
library at /CamType and /Library, an object that is no CAM type at /Other, and a contact whose CAM
and chip answer by name at /Contact (names from the command line: chip, CAM, contact)."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

P = "QuorlexDesigner2."
PROPS = "org.freedesktop.DBus.Properties"


class Peer(dbus.service.Object):
    def __init__(self, bus, path, iface, values):
        super().__init__(bus, path)
        self.iface, self.values = iface, values

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, iface, name):
        if iface != P + self.iface or name not in self.values:
            raise dbus.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")
        return self.values[name]


def interface(name):
    """A class that declares the interface so that introspection lists it."""
    def Ping(self):
        return None
    return type(name, (Peer,), {"Ping": dbus.service.method(P + name)(Ping)})


def main():
    chip, cam, contact = sys.argv[1:4]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = [
        interface("ICamType")(bus, "/CamType", "ICamType",
                              {"Name": "GainInv", "Library": dbus.ObjectPath("/Library")}),
        interface("ICamLibrary")(bus, "/Library", "ICamLibrary", {"Name": "KPx10 Standard"}),
        interface("IApplication")(bus, "/Other", "IApplication", {"Name": "x"}),
        interface("IContact")(bus, "/Contact", "IContact", {"Name": contact, "Parent": dbus.ObjectPath("/Cam")}),
        interface("ICam")(bus, "/Cam", "ICam", {"Name": cam, "Parent": dbus.ObjectPath("/Chip")}),
        interface("IChip")(bus, "/Chip", "IChip", {"Name": chip}),
    ]
    print(bus.get_unique_name(), flush=True)
    GLib.MainLoop().run()
    del keep


if __name__ == "__main__":
    main()
