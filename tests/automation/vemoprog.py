"""A VEMO program folder of its own: the program, its data copied, the libraries and components linked."""
import os
import shutil
import tempfile

BIN = os.environ["VEMO_BIN"]


def program_folder(copy_libraries=False):
    folder = tempfile.mkdtemp(prefix="vemo-prog-")
    target = os.path.join(folder, "VEMO")
    try:
        os.link(os.path.join(BIN, "VEMO"), target)
    except OSError:
        shutil.copy(os.path.join(BIN, "VEMO"), target)
    shutil.copytree(os.path.join(BIN, "VMdata"), os.path.join(folder, "VMdata"))
    if copy_libraries:
        shutil.copytree(os.path.join(BIN, "Libraries"), os.path.join(folder, "Libraries"))
    else:
        os.symlink(os.path.join(BIN, "Libraries"), os.path.join(folder, "Libraries"))
    for lib in os.listdir(BIN):
        if lib.endswith(".so"):
            os.symlink(os.path.join(BIN, lib), os.path.join(folder, lib))
    for sub in ("Circuits", "Log"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    return folder
