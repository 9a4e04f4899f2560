"""The Quosvr process: its switches, the idle end, the end with the last object and the peer monitors."""
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kp40bus  # noqa: E402

HOME = kp40bus.run_on_private_bus()

from kp40bus import FakeVemo, Obj, Quosvr, bus_connection  # noqa: E402

SERVICES = os.path.join(HOME, "dbus-1", "services")
INTERFACES = os.path.join(HOME, "dbus-1", "interfaces")
FILES = [os.path.join(SERVICES, "KP40AutoServer.KP40Server.service"),
         os.path.join(SERVICES, "KP40AutoServer.KP40Client.service"),
         os.path.join(INTERFACES, "KP40AutoServer.xml")]


def wait_exit(q, timeout):
    """The exit code and the seconds it took, or (None, timeout)."""
    start = time.monotonic()
    try:
        return q.proc.wait(timeout), time.monotonic() - start
    except subprocess.TimeoutExpired:
        return None, timeout


class SwitchTest(unittest.TestCase):
    def test_register_and_unregister(self):
        for reg, unreg in (("/regserver", "-UnregServer"), ("-REGSERVER", "/unregserver"),
                           ("x -y /RegServer", "/UnregServer")):
            with self.subTest(switch=reg):
                q = Quosvr(args=reg.split())
                try:
                    self.assertEqual(q.proc.wait(10), 0)
                    for name in ("KP40Server", "KP40Client"):
                        with open(os.path.join(SERVICES, "KP40AutoServer.%s.service" % name)) as f:
                            self.assertEqual(f.read(), '[D-BUS Service]\nName=KP40AutoServer.%s\nExec="%s"\n'
                                             % (name, q.program))
                    with open(FILES[2], "rb") as f:
                        self.assertIn(b'<interface name="KP40AutoServer.IKP40Client">', f.read())
                    self.assertEqual(subprocess.call([q.program] + unreg.split()), 0)
                    self.assertEqual([os.path.exists(p) for p in FILES], [False] * 3)
                    self.assertTrue(os.path.isdir(SERVICES) and os.path.isdir(INTERFACES))
                finally:
                    q.close()

    def test_a_switch_with_more_words_starts_the_server(self):
        q = Quosvr(args=["/RegServer", "extra"])
        try:
            self.assertTrue(q.wait_serving())
            self.assertFalse(os.path.exists(FILES[0]))
        finally:
            q.close()


class EndingTest(unittest.TestCase):
    def setUp(self):
        self.q = Quosvr()
        self.assertTrue(self.q.wait_serving())
        self.children = []
        self.buses = []

    def tearDown(self):
        for c in self.children:
            c.kill()
            c.wait()
        for b in self.buses:
            b.close()
        self.q.close()

    def bus(self):
        b = bus_connection()
        self.buses.append(b)
        return b

    def sleeper(self):
        c = subprocess.Popen(["sleep", "60"])
        self.children.append(c)
        return c

    def test_idle_without_objects(self):
        subprocess.run(["gdbus", "introspect", "--session", "--dest", kp40bus.SERVER_NAME, "--object-path",
                        "/KP40AutoServer/KP40Server"], check=True, capture_output=True)
        code, took = wait_exit(self.q, 15)
        self.assertEqual(code, 0)
        self.assertGreater(took, 5.5)
        self.assertLess(took, 9.5)

    def test_last_release(self):
        client = Obj(self.bus(), "KP40Client")
        server = Obj(self.bus(), "KP40Server")
        server.Release()
        self.assertIsNone(self.q.proc.poll())
        client.Release()
        code, took = wait_exit(self.q, 5)
        self.assertEqual(code, 1)
        self.assertLess(took, 1.0)

    def test_last_client_release_with_a_registered_server(self):
        vemo = FakeVemo(self.q.folder)
        client = Obj(self.bus(), "KP40Client")
        client.Release()
        self.assertEqual(wait_exit(self.q, 2)[0], None)
        vemo.close()

    def test_peer_monitor(self):
        child = self.sleeper()
        Obj(self.bus(), "KP40Client").ReportClientProcessID(child.pid)
        time.sleep(0.3)
        start = time.monotonic()
        child.kill()
        child.wait()
        code, _ = wait_exit(self.q, 5)
        took = time.monotonic() - start
        self.assertEqual(code, 1)
        self.assertGreater(took, 1.0)
        self.assertLess(took, 2.5)

    def test_peer_monitor_with_a_live_peer_left(self):
        first, second = self.sleeper(), self.sleeper()
        Obj(self.bus(), "KP40Client").ReportClientProcessID(first.pid)
        Obj(self.bus(), "KP40Client").ReportClientProcessID(second.pid)
        first.kill()
        first.wait()
        self.assertEqual(wait_exit(self.q, 3.5)[0], None)
        second.kill()
        second.wait()
        self.assertEqual(wait_exit(self.q, 4)[0], 1)

    def test_server_peer_log(self):
        # A command server's monitor writes its texts once tracing is on.
        child = self.sleeper()
        keep = Obj(self.bus(), "KP40Client")
        server = Obj(self.bus(), "KP40Server")
        server.SetDebugTraceStatus(1)
        server.RegisterWindowHandle_ProcessID_WakeUpCommand(child.pid, 5, 1430)
        child.kill()
        child.wait()
        time.sleep(2.6)
        self.assertIsNone(self.q.proc.poll())
        self.assertIn(b"MonitorCompanionTaskShutdown terminating due to abnornal server shutdown\n", self.q.log_text())
        self.assertEqual(keep.GetKP40ConnectionStatus(), 7)

    def test_killed_client_ends_its_objects(self):
        script = ("import dbus, sys, time\n"
                  "b = dbus.SessionBus()\n"
                  "b.get_object('%s', '/KP40AutoServer/KP40Client').CreateInstance("
                  "dbus_interface='KP40AutoServer.ClassFactory')\n"
                  "print('ready', flush=True)\n"
                  "time.sleep(60)\n" % kp40bus.CLIENT_NAME)
        client = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True)
        self.children.append(client)
        self.assertEqual(client.stdout.readline().strip(), "ready")
        self.assertIsNone(self.q.proc.poll())
        client.send_signal(signal.SIGKILL)
        client.wait()
        client.stdout.close()
        code, took = wait_exit(self.q, 5)
        self.assertEqual(code, 1)
        self.assertLess(took, 1.0)


class RaceTest(unittest.TestCase):
    def test_second_process_exits(self):
        first = Quosvr()
        try:
            self.assertTrue(first.wait_serving())
            second = Quosvr()
            try:
                self.assertEqual(second.proc.wait(10), 1)
            finally:
                second.close()
            self.assertIsNone(first.proc.poll())
        finally:
            first.close()


if __name__ == "__main__":
    unittest.main()
