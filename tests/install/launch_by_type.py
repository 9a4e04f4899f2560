"""Opens files as a file manager does on a double click: the file's type from the MIME database, the
type's default application, its desktop entry launched with the file. Prints, per file, the desktop
entry, the program started and its arguments, and the exit code of the program (or "running", when it
is still running after a few seconds; it is then ended). Run with XDG_DATA_DIRS naming the prefix."""
import json
import os
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

results = []
for path in sys.argv[1:]:
    kind, _ = Gio.content_type_guess(path, None)
    app = Gio.AppInfo.get_default_for_type(kind, False)
    entry = {"file": path, "type": kind, "desktop": app.get_id() if app else None}
    if app:
        pids = []
        app.launch_uris_as_manager([Gio.File.new_for_path(path).get_uri()], None,
                                   GLib.SpawnFlags.DO_NOT_REAP_CHILD | GLib.SpawnFlags.SEARCH_PATH, None, None,
                                   lambda _app, pid, _data: pids.append(pid), None)
        pid = pids[0]
        # The child may still be this interpreter or GLib's launcher, which then becomes the program.
        end = time.monotonic() + 10
        while time.monotonic() < end:
            program = os.readlink("/proc/%d/exe" % pid)
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                arguments = [a.decode() for a in f.read().split(b"\0")[:-1]]
            if (program != os.readlink("/proc/self/exe") and not os.path.basename(program).startswith("gio-launch")
                    and arguments and os.path.basename(arguments[0]) == os.path.basename(program)):
                break
            time.sleep(0.02)
        entry["program"], entry["arguments"] = program, arguments[1:]
        end = time.monotonic() + 60 if os.path.basename(entry["program"]) == "VEMO" else time.monotonic() + 3
        status = None
        while time.monotonic() < end:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            status = None
            time.sleep(0.05)
        if status is None:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            entry["exit"] = "running"
        else:
            entry["exit"] = os.waitstatus_to_exitcode(status)
    results.append(entry)
print(json.dumps(results))
