"""Runs the launcher as an unprivileged user, for the cases where file and folder permissions
must hold: as root, Wine writes through read-only files and folder modes.

The runs switch to uid/gid 65534 (nobody) with setpriv, in a Wine prefix and a HOME of that
user's own in the suite's folder outside the clone (UNPRIVILEGED_DIR: the clone may lie below a
folder that user cannot pass), set up by tests/wine_prefix_unprivileged.sh (a CTest fixture,
which also ends that user's wineserver after the suite). The launchers and reports of its runs
lie there too. The switch is made by the
`wine` and `wineserver` commands that the set-up writes: `user_env()` puts them first in PATH, so
`run_launcher` and every other helper that takes an environment run Wine as that user.

Xvfb, started by root without `-auth`, lets every local client in, so that user's message boxes
appear on the test's display and are closed as any other.
"""
import os
import tempfile
from pathlib import Path

import harness
from harness import LauncherTestCase, run_launcher, unavailable_here, work_folders

USER_ID = 65534
# A command as that user, with no groups.
AS_USER = ["setpriv", "--reuid=%d" % USER_ID, "--regid=%d" % USER_ID, "--clear-groups"]
FOLDER = Path(os.environ["UNPRIVILEGED_DIR"])
PREFIX = FOLDER / "wineprefix"
BIN = FOLDER / "bin"
RUNS_DIR = FOLDER / "runs"
STAMP = PREFIX / ".launcher-tests-configured"


def reachable_folder(path):
    """Makes `path`, in the suite's folder, a folder of root's that that user may pass through
    and list, as the folders up to the build tree's own outside the clone are."""
    path = Path(path)
    path.mkdir(parents=True, exist_ok=True)
    for folder in [path, *path.parents]:
        folder.chmod(0o755)
        if folder == FOLDER.parent:
            return path
    raise ValueError("%s is not in %s" % (path, FOLDER.parent))


def user_env(extra=None):
    """The environment additions of a run as the unprivileged user, with `extra` on top."""
    env = {"PATH": "%s:%s" % (BIN, os.environ["PATH"]), "WINEPREFIX": str(PREFIX)}
    env.update(extra or {})
    return env


def unavailable():
    """Why runs as the unprivileged user cannot be made here, or None when they can."""
    if os.geteuid() != 0:
        return "the tests do not run as root, so setpriv cannot switch to uid %d" % USER_ID
    said = BIN / "unavailable"  # written by the set-up
    if said.is_file():
        return said.read_text().strip()
    if not STAMP.is_file():
        return "uid %d has no Wine prefix at %s: the wine_prefix_unprivileged set-up did not run" % (
            USER_ID, PREFIX)
    return None


def own(path):
    """Makes `path` itself the unprivileged user's."""
    os.chown(path, USER_ID, USER_ID, follow_symlinks=False)


def to_unix(windows_path):
    """The Unix path of a Wine path on a drive of the unprivileged user's prefix."""
    return harness.to_unix(windows_path, PREFIX)


def user_temp():
    """%TEMP% as the launcher sees it when run as that user (with its trailing backslash), and
    its Unix side. Wine made it when it set the prefix up, so it is that user's."""
    return harness.wine_temp(PREFIX, user_env())


class UnprivilegedCase(LauncherTestCase):
    """A LauncherTestCase whose runs are the unprivileged user's: its folder (`self.dir`), the
    launchers placed in it and the reports of `probe_env` belong to that user, `probe_env` gives
    an environment that runs Wine as that user (`user_env()` one without the probe), and
    `self.temp_dir` is that user's temporary folder. Skipped with the reason when such runs
    cannot be made here, and failed instead under CI, which must run them."""

    @classmethod
    def setUpClass(cls):
        reason = unavailable()
        if reason:
            unavailable_here(reason)
        super().setUpClass()
        reachable_folder(RUNS_DIR)

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix=self.id().split(".")[-1] + "-", dir=RUNS_DIR))
        own(self.dir)
        self.temp_windows, self.temp_dir = user_temp()
        self.folders_before = work_folders(self.temp_dir)

    def probe_env(self, **values):
        env, report = super().probe_env(**values)
        return user_env(env), report

    def run_as_user(self, exe, extra_env=None, **options):
        """`run_launcher` on this test's display, as the unprivileged user."""
        return run_launcher(exe, self.display, user_env(extra_env), **options)

    def place_launcher(self, *args, **kwargs):
        target = super().place_launcher(*args, **kwargs)
        path = target
        while self.dir in path.parents:  # the copy and any folders made for it
            own(path)
            path = path.parent
        return target

    def user_folder(self, name, mode=0o755):
        """A new folder `name` in this test's folder, the user's, with Unix mode `mode`."""
        folder = self.dir / name
        folder.mkdir()
        own(folder)
        folder.chmod(mode)
        return folder

    def place_launcher_in_folder_that_cannot_be_entered(self, name="QuorvanePortable.exe"):
        """A launcher in a folder of its own that the user may pass through but not list (mode
        0111). Under Wine such a launcher starts (by its full path) and finds its own path, but
        `SetCurrentDirectoryA` to its folder fails with ERROR_ACCESS_DENIED, and so does any
        name in the folder that is not exactly a present file's. Start it with a `cwd` the
        user can enter (the test's folder): in a Unix current directory it cannot enter, Wine
        starts a program in C:\\ instead."""
        launcher = self.place_launcher(name, self.dir / "cannot-be-entered")
        launcher.parent.chmod(0o111)
        return launcher
