"""Helpers for driving Quosvr on a private session bus: the bus itself, a program copy of its own
(its log lies beside it), a command server that plays VEMO, and clients."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVER_NAME = "KP40AutoServer.KP40Server"
CLIENT_NAME = "KP40AutoServer.KP40Client"
FACTORY = "KP40AutoServer.ClassFactory"
IFACE_SERVER = "KP40AutoServer.IKP40Server"
IFACE_CLIENT = "KP40AutoServer.IKP40Client"
IFACE_OBJECT = "KP40AutoServer.Object"
WINDOW_PATH = "/KP40AutoServer/Window"

CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def run_on_private_bus():
    """Re-runs this script inside dbus-run-session with a bus whose service folder lies in a
    temporary XDG_DATA_HOME; returns inside that run."""
    if os.environ.get("KP40_TEST_HOME"):
        return os.environ["KP40_TEST_HOME"]
    home = tempfile.mkdtemp(prefix="kp40bus-")
    services = os.path.join(home, "dbus-1", "services")
    os.makedirs(services)
    conf = os.path.join(home, "session.conf")
    with open(conf, "w") as f:
        f.write(CONFIG.format(services=services))
    env = dict(os.environ, KP40_TEST_HOME=home, XDG_DATA_HOME=home)
    rc = subprocess.call(["dbus-run-session", "--config-file=" + conf, "--", sys.executable] + sys.argv, env=env)
    shutil.rmtree(home, ignore_errors=True)
    sys.exit(rc)


DBusGMainLoop(set_as_default=True)


def pump(seconds=0.0, until=None):
    """Runs the GLib loop for the given time, or until the condition holds."""
    ctx = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while ctx.pending():
            ctx.iteration(False)
        if until and until():
            return True
        if time.monotonic() >= end:
            return bool(until and until())
        ctx.iteration(False) if ctx.pending() else time.sleep(0.005)


def bus_connection():
    return dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])


class Quosvr:
    """A Quosvr copy in its own folder, started directly (not through activation)."""

    def __init__(self, args=(), program=None):
        self.folder = tempfile.mkdtemp(prefix="quosvr-")
        self.program = os.path.join(self.folder, "Quosvr")
        shutil.copy(program or os.environ["QUOSVR"], self.program)
        self.log = os.path.join(self.folder, "quosvr_CKP40Server.log")
        self.proc = subprocess.Popen([self.program] + list(args))
        self.bus = bus_connection()

    def wait_serving(self, timeout=5.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.bus.name_has_owner(CLIENT_NAME) and self.bus.name_has_owner(SERVER_NAME):
                return True
            if self.proc.poll() is not None:
                return False
            time.sleep(0.02)
        return False

    def log_text(self):
        try:
            with open(self.log, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.bus.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Obj:
    """An object of one class, reached on its own connection; texts come back as bytes."""

    def __init__(self, bus, cls, path=None):
        self.bus = bus
        name = SERVER_NAME if cls == "KP40Server" else CLIENT_NAME
        if path is None:
            factory = bus.get_object(name, "/KP40AutoServer/" + cls)
            path = factory.CreateInstance(dbus_interface=FACTORY)
        self.path = str(path)
        self.proxy = bus.get_object(name, self.path)
        self.iface = IFACE_SERVER if cls == "KP40Server" else IFACE_CLIENT

    def __getattr__(self, method):
        def call(*args):
            args = [dbus.ByteArray(a) if isinstance(a, bytes) else a for a in args]
            return self.proxy.get_dbus_method(method, self.iface)(*args, byte_arrays=True)

        return call

    def Release(self):
        self.proxy.Release(dbus_interface=IFACE_OBJECT)


class WindowTarget(dbus.service.Object):
    """VEMO's window: counts the messages Quosvr posts to it."""

    def __init__(self, bus):
        super().__init__(bus, WINDOW_PATH)
        self.posted = []

    @dbus.service.method("KP40AutoServer.MessageTarget", in_signature="uutx", out_signature="")
    def PostMessage(self, window, message, wparam, lparam):
        self.posted.append((int(window), int(message), int(wparam), int(lparam)))


class FakeVemo:
    """A command server on a connection of its own: its object, window and command file."""

    def __init__(self, folder, window=0x4242, wake=1430, register=True, tag="a"):
        self.bus = bus_connection()
        self.window = WindowTarget(self.bus)
        self.server = Obj(self.bus, "KP40Server")
        self.command_file = os.path.join(folder, "autocommandfile_fromCom_%s.txt" % tag)
        self.window_handle = window
        if register:
            self.server.RegisterWindowHandle_ProcessID_WakeUpCommand(dbus.UInt32(os.getpid()), dbus.UInt32(window),
                                                                     dbus.UInt32(wake))
            self.server.Register_Incoming_Command_file(self.command_file.encode())
            self.server.ReportCommandServerNameAndVersion(b"2.2.7", b"QuorlexDesigner2")

    def command(self):
        with open(self.command_file, "rb") as f:
            return f.read()

    def respond(self, *pieces):
        for p in pieces[:-1]:
            self.server.SendPartialServerResponse(p, 0)
        self.server.SendFinalServerResponseBuffer(pieces[-1], 0)
        self.server.CommandProcessed(b"", 0)

    def close(self):
        self.window.remove_from_connection()
        self.bus.close()
