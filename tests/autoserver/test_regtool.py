"""Regtool against stand-in Quosvr programs that record how they were started."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

REGTOOL = os.environ["REGTOOL"]

RECORDER = """#!/bin/sh
echo "$(basename "$0") $* $(pwd)" >> "{log}"
{body}
"""
OK = "exit 0"
FAIL_ONCE = 'case "$1" in /RegServer) [ -e "{dir}/failed" ] && exit 0; touch "{dir}/failed"; exit 1;; esac'
HANG_ONCE = ('case "$1" in /RegServer) [ -e "{dir}/hung" ] && exit 0; touch "{dir}/hung"; echo $$ > "{dir}/pid"; '
             'exec sleep 60;; esac')


class RegtoolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="regtool-")
        self.cwd = tempfile.mkdtemp(prefix="regtool-cwd-")
        self.log = os.path.join(self.dir, "calls.log")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.rmtree(self.cwd, ignore_errors=True)

    def fake(self, name, body):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(RECORDER.format(log=self.log, body=body.format(dir=self.dir)))
        os.chmod(path, 0o755)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.rsplit(" ", 1)[0] for line in f.read().splitlines()]

    def run_regtool(self, own_folder=False):
        args = [REGTOOL] if not own_folder else [shutil.copy(REGTOOL, os.path.join(self.dir, "Regtool"))]
        if not own_folder:
            args.append(self.dir)
        start = time.monotonic()
        code = subprocess.call(args, cwd=self.cwd, timeout=60)
        return code, time.monotonic() - start

    def test_runs(self):
        cases = [
            # name, Quosvr's body, atl.exe's body (None: no file), calls, exit code
            ("registers", OK, OK, ["Quosvr /UnregServer", "Quosvr /RegServer"], 0),
            ("fails once", FAIL_ONCE, OK,
             ["Quosvr /UnregServer", "Quosvr /RegServer", "atl.exe /Q", "Quosvr /RegServer"], 0),
            ("fails once, no installer", FAIL_ONCE, None,
             ["Quosvr /UnregServer", "Quosvr /RegServer", "Quosvr /RegServer"], 0),
            ("always fails", "exit 3", OK,
             ["Quosvr /UnregServer", "Quosvr /RegServer", "atl.exe /Q", "Quosvr /RegServer"], 255),
            ("no Quosvr", None, OK, ["atl.exe /Q"], 255),
        ]
        for name, quosvr, atl, calls, code in cases:
            with self.subTest(case=name):
                self.tearDown()
                self.setUp()
                if quosvr is not None:
                    self.fake("Quosvr", quosvr)
                if atl is not None:
                    self.fake("atl.exe", atl)
                self.assertEqual(self.run_regtool()[0], code)
                self.assertEqual(self.calls(), calls)

    def test_current_folder_and_own_folder(self):
        self.fake("Quosvr", OK)
        self.assertEqual(self.run_regtool(own_folder=True)[0], 0)
        with open(self.log) as f:
            self.assertEqual({line.rsplit(" ", 1)[1] for line in f.read().splitlines()}, {self.cwd})

    def test_hung_registration(self):
        self.fake("Quosvr", HANG_ONCE)
        self.fake("atl.exe", OK)
        code, took = self.run_regtool()
        self.assertEqual(code, 0)
        self.assertGreater(took, 7.5)
        self.assertLess(took, 12)
        self.assertEqual(self.calls(),
                         ["Quosvr /UnregServer", "Quosvr /RegServer", "atl.exe /Q", "Quosvr /RegServer"])
        with open(os.path.join(self.dir, "pid")) as f:
            pid = int(f.read())
        self.assertFalse(os.path.exists("/proc/%d" % pid) and
                         open("/proc/%d/stat" % pid).read().split()[2] != "Z")


class RunningBusTest(unittest.TestCase):
    def test_the_running_bus_knows_the_names_at_once(self):
        # A bus started before the service folder existed: Regtool with the real Quosvr tells it.
        home = tempfile.mkdtemp(prefix="regtool-home-")
        try:
            env = dict(os.environ, XDG_DATA_HOME=home, XDG_RUNTIME_DIR=home)
            listing = ("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                       "--method org.freedesktop.DBus.ListActivatableNames")
            script = '%s; "$1" "$2" || exit 9; %s' % (listing, listing)
            out = subprocess.run(["dbus-run-session", "--", "sh", "-c", script, "sh", REGTOOL,
                                  os.path.dirname(os.environ["QUOSVR"])],
                                 env=env, capture_output=True, text=True, timeout=60)
            self.assertEqual(out.returncode, 0, out.stderr)
            before, after = out.stdout.splitlines()
            for name in ("KP40AutoServer.KP40Server", "KP40AutoServer.KP40Client"):
                self.assertNotIn(name, before)
                self.assertIn("'%s'" % name, after)
        finally:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
