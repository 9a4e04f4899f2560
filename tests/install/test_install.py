"""The suite installed from the build into a prefix of its own (`cmake --install`), started from there as
a user would start it, and packaged with `cpack -G DEB` (the package is looked into, never installed)."""
import glob
import io
import json
import os
import shutil
import subprocess
import re
import sys
import tarfile
import tempfile
import unittest

BUILD = os.environ["VEMO_BUILD_DIR"]
CMAKE = os.environ.get("CMAKE", "cmake")
CPACK = os.environ.get("CPACK", "cpack")
SOURCE = os.environ["VEMO_SOURCE"]
HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX = None
PROGRAMS = ["VEMO", "QuorlexFilter", "Quosvr", "Regtool"]
COMPONENTS = ["libEqnpack.so", "libzuzuririda.so"]
# Notes of Qt's offscreen platform, not of the programs.
QT_NOTES = ("This plugin does not support",)


def setUpModule():
    global PREFIX
    PREFIX = tempfile.mkdtemp(prefix="vemo-prefix-")
    out = subprocess.run([CMAKE, "--install", BUILD, "--prefix", PREFIX], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("cmake --install failed:\n" + out.stdout + out.stderr)


def tearDownModule():
    shutil.rmtree(PREFIX, ignore_errors=True)


def tree(root):
    """Every file under root with its size and time, and every folder (its name ending in "/"), relative
    to root."""
    found = {}
    for folder, subfolders, files in os.walk(root):
        for name in subfolders:
            found[os.path.relpath(os.path.join(folder, name), root) + "/"] = None
        for name in files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            found[os.path.relpath(path, root)] = (st.st_size, st.st_mtime_ns)
    return found


# Made by the router beside a design routed in the source tree; never data.
NOT_DATA = "RouterDiagnostics"


def data_files():
    """The run-time data the build copies beside the programs: every folder of data/ with its folders and
    files, and the sound."""
    files = set()
    for name in sorted(os.listdir(os.path.join(SOURCE, "data"))):
        top = os.path.join(SOURCE, "data", name)
        if os.path.isdir(top):
            files.add(name + "/")
            files |= {os.path.join(name, f) for f in tree(top)
                      if os.path.basename(f) != ".keep" and NOT_DATA not in f.split(os.sep)}
    return files | {"error.wav"}


def user_env(home, **extra):
    """A user's session: nothing but a home of its own and the offscreen platform."""
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "QT_QPA_PLATFORM": "offscreen", "XDG_RUNTIME_DIR": home,
           "LANG": "C.UTF-8"}
    env.update(extra)
    return env


def program_messages(stderr):
    return [line for line in stderr.splitlines() if line.strip() and not line.startswith(QT_NOTES)]


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="vemo-home-")
        os.chmod(self.home, 0o700)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def share(self, *parts):
        return os.path.join(PREFIX, "share", *parts)


class LayoutTest(InstallTest):
    def test_programs_components_and_data(self):
        for name in PROGRAMS:
            self.assertTrue(os.access(os.path.join(PREFIX, "bin", name), os.X_OK), name)
        for name in COMPONENTS:
            self.assertTrue(os.path.isfile(os.path.join(PREFIX, "lib", "vemo", name)), name)
        # The program finds the equation library where it was installed, not in the build.
        ldd = subprocess.run(["ldd", os.path.join(PREFIX, "bin", "VEMO")], capture_output=True, text=True).stdout
        line = next(l for l in ldd.splitlines() if "libEqnpack.so" in l)
        self.assertEqual(os.path.realpath(line.split("=>")[1].split("(")[0].strip()),
                         os.path.join(os.path.realpath(PREFIX), "lib", "vemo", "libEqnpack.so"))
        self.assertEqual(set(tree(self.share("vemo"))), data_files())


class StartTest(InstallTest):
    def test_each_sample_design_opens_from_the_installed_data_and_paints(self):
        before = tree(PREFIX)
        samples = sorted(glob.glob(self.share("vemo", "Circuits", "*.vmo")))
        self.assertGreaterEqual(len(samples), 5)
        for design in samples:
            with self.subTest(design=os.path.basename(design)):
                out = subprocess.run([os.path.join(PREFIX, "bin", "VEMO"), "-nosplash", design],
                                     env=user_env(self.home, VEMO_QUIT_AFTER_FIRST_PAINT="1"), capture_output=True,
                                     text=True, timeout=120)
                # A message box shown without a screen writes its text to the error stream.
                self.assertEqual((out.returncode, program_messages(out.stderr)), (0, []))
        # What the program wrote lies in the user's folders; the installed tree is as installed.
        self.assertEqual(tree(PREFIX), before)
        for sub in ("Documents/VEMO", ".local/state/vemo/Log", ".local/share/vemo"):
            self.assertTrue(os.path.isdir(os.path.join(self.home, sub)), sub)
        with open(os.path.join(self.home, ".config", "Quorlex", "VEMO.ini")) as f:
            self.assertIn("ToolsMenuItem0=QuorlexFilter", f.read())
        # The Tools menu's filter designer is the installed one.
        with open(os.path.join(self.home, ".config", "Quorlex", "VEMO.conf")) as f:
            self.assertIn("QuorlexFilter.exe=" + os.path.join(PREFIX, "bin", "QuorlexFilter"), f.read())


class DesktopTest(InstallTest):
    def test_desktop_entries_are_valid(self):
        for name in ("vemo.desktop", "quorlexfilter.desktop"):
            with self.subTest(entry=name):
                out = subprocess.run(["desktop-file-validate", self.share("applications", name)],
                                     capture_output=True, text=True)
                self.assertEqual((out.returncode, out.stdout + out.stderr), (0, ""))
        for name in ("vemo.svg", "quorlexfilter.svg"):
            self.assertTrue(os.path.isfile(self.share("icons", "hicolor", "scalable", "apps", name)), name)

    def test_a_double_click_opens_the_file_in_its_program(self):
        own = os.path.join(self.home, "My design.vmo")
        shutil.copy(self.share("vemo", "Circuits", "OneChip.vmo"), own)
        filter_file = os.path.join(self.home, "low pass.tzo")
        with open(filter_file, "w") as f:
            f.write("V200 Quorlex Filter Designer Parameters\n3\n2\n10\n1\n20\n0\n16000\n30\n" +
                    "".join("%10u\n" % v for v in (0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0)) + "50.314\n         0\n4\n")
        env = user_env(self.home, XDG_DATA_DIRS=self.share(), VEMO_QUIT_AFTER_FIRST_PAINT="1")
        out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "launch_by_type.py"),
                              self.share("vemo", "Circuits", "OneChip.vmo"), own, filter_file],
                             env=env, capture_output=True, text=True, timeout=180)
        self.assertEqual(out.returncode, 0, out.stderr)
        got = [(r["type"], r["desktop"], r["program"], r["arguments"], r["exit"]) for r in json.loads(out.stdout)]
        vemo = os.path.join(PREFIX, "bin", "VEMO")
        self.assertEqual(got, [
            ("application/x-vemo-design", "vemo.desktop", vemo, [self.share("vemo", "Circuits", "OneChip.vmo")], 0),
            ("application/x-vemo-design", "vemo.desktop", vemo, [own], 0),
            # The filter designer stays open on the file it read (a file it cannot read ends it).
            ("application/x-quorlexfilter-parameters", "quorlexfilter.desktop",
             os.path.join(PREFIX, "bin", "QuorlexFilter"), [filter_file], "running"),
        ])


class ActivationTest(InstallTest):
    def test_the_installed_service_files_start_the_installed_programs(self):
        # A bus of its own that looks for services in the prefix (and an empty user folder) only.
        env = user_env(self.home, XDG_DATA_DIRS=self.share(), XDG_DATA_HOME=os.path.join(self.home, "data"))
        before = tree(PREFIX)
        out = subprocess.run(["dbus-run-session", "--", "/usr/bin/python3", os.path.join(HERE, "activation.py"), PREFIX,
                              "-v"], env=env, capture_output=True, text=True, timeout=180)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        # The server's log lies with the user's logs, not beside the installed program.
        self.assertEqual(tree(PREFIX), before)
        self.assertTrue(os.path.isfile(os.path.join(self.home, ".local/state/vemo/Log/quosvr_CKP40Server.log")))
        for service, program in (("KP40AutoServer.KP40Server", "Quosvr"), ("KP40AutoServer.KP40Client", "Quosvr"),
                                 ("QuorlexDesigner2.Application", "VEMO")):
            with open(self.share("dbus-1", "services", service + ".service")) as f:
                self.assertIn('Exec="%s"' % os.path.join(PREFIX, "bin", program), f.read())


class PackageTest(InstallTest):
    def test_the_debian_package_holds_the_suite_and_runs_where_unpacked(self):
        work = os.path.join(self.home, "package")
        out = subprocess.run([CPACK, "-G", "DEB", "-B", work, "--config", os.path.join(BUILD, "CPackConfig.cmake")],
                             cwd=BUILD, capture_output=True, text=True, timeout=240)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        debs = glob.glob(os.path.join(work, "*.deb"))
        self.assertEqual(len(debs), 1, debs)
        listing = subprocess.run(["dpkg-deb", "-c", debs[0]], capture_output=True, text=True, check=True).stdout
        paths = {line.split(None, 5)[5].lstrip(".") for line in listing.splitlines()}
        wanted = {"/usr/bin/" + p for p in PROGRAMS} | {"/usr/lib/vemo/" + c for c in COMPONENTS}
        wanted |= {"/usr/share/vemo/" + f for f in data_files()}
        wanted |= {"/usr/share/applications/vemo.desktop", "/usr/share/applications/quorlexfilter.desktop",
                   "/usr/share/mime/packages/vemo.xml", "/usr/share/icons/hicolor/scalable/apps/vemo.svg",
                   "/usr/share/dbus-1/services/QuorlexDesigner2.Application.service",
                   "/usr/share/dbus-1/services/KP40AutoServer.KP40Server.service"}
        self.assertEqual(wanted - paths, set())
        self.assertEqual([p for p in paths if NOT_DATA in p], [])
        # The copyright as the program states it; the project states no licence, and the file says so.
        with open(os.path.join(SOURCE, "foundation", "ModuleInfo.cpp")) as f:
            stated = re.search(r'\{"LegalCopyright", "([^"]*)"\}', f.read()).group(1)
        copyright_text = subprocess.run(["dpkg-deb", "--fsys-tarfile", debs[0]], capture_output=True, check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(copyright_text)) as tar:
            text = tar.extractfile("./usr/share/doc/vemo/copyright").read().decode()
        self.assertIn("\n" + stated + "\n", text)
        self.assertIn("states no licence", text)
        depends = subprocess.run(["dpkg-deb", "-f", debs[0], "Depends"], capture_output=True, text=True,
                                 check=True).stdout
        for package in ("libqt6widgets6", "libqt6dbus6", "libdw1", "libsndfile1", "zlib1g"):
            self.assertIn(package, depends)

        # The files that name the programs name them where the package puts them.
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", debs[0], root], check=True)
        with open(os.path.join(root, "usr/share/dbus-1/services/QuorlexDesigner2.Application.service")) as f:
            self.assertEqual(f.read(), '[D-BUS Service]\nName=QuorlexDesigner2.Application\nExec="/usr/bin/VEMO" /Automation\n')
        with open(os.path.join(root, "usr/share/applications/vemo.desktop")) as f:
            self.assertIn('\nExec="/usr/bin/VEMO" %f\n', f.read())
        # Unpacked anywhere, the program runs on the package's own data.
        design = os.path.join(root, "usr/share/vemo/Circuits/TwoChips.vmo")
        run = subprocess.run([os.path.join(root, "usr/bin/VEMO"), "-nosplash", design],
                             env=user_env(self.home, VEMO_QUIT_AFTER_FIRST_PAINT="1"), capture_output=True, text=True,
                             timeout=120)
        self.assertEqual((run.returncode, program_messages(run.stderr)), (0, []))


if __name__ == "__main__":
    unittest.main()
