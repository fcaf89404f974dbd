"""Runs the launcher as an unprivileged user, for the cases where file and folder permissions
must hold: as root, Wine writes through read-only files and folder modes.

That user, its Wine prefix and its HOME in the suite's folder outside the clone
(UNPRIVILEGED_DIR: the clone may lie below a folder that user cannot pass) are set up by
tests/wine_prefix_unprivileged.sh (a CTest fixture, which also ends that user's wineserver after
the suite), the one description of them: this module knows only the commands that the set-up
writes into the folder's `bin`. `as-user` runs a command as that user, and the `wine` and
`wineserver` there run through it: `user_env()` puts them first in PATH, so `run_launcher` and
every other helper that takes an environment run Wine as that user. The launchers and reports
of its runs lie in the suite's folder too.

Xvfb, started by root without `-auth`, lets every local client in, so that user's message boxes
appear on the test's display and are closed as any other.
"""
import functools
import os
import subprocess
import tempfile
from pathlib import Path

import harness
from harness import LauncherTestCase, run_launcher, unavailable_here, work_folders

FOLDER = Path(os.environ["UNPRIVILEGED_DIR"])
BIN = FOLDER / "bin"
# A command as that user, with no groups, in that user's environment.
AS_USER = [str(BIN / "as-user")]
RUNS_DIR = FOLDER / "runs"


@functools.lru_cache(maxsize=None)
def as_user_says(*command):
    """What `command`, run as that user, prints."""
    return subprocess.run([*AS_USER, *command], capture_output=True, text=True, check=True,
                          timeout=30).stdout.strip()


def user_ids():
    """That user's uid and gid."""
    return int(as_user_says("id", "-u")), int(as_user_says("id", "-g"))


def prefix():
    """That user's Wine prefix."""
    return Path(as_user_says("printenv", "WINEPREFIX"))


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
    env = {"PATH": "%s:%s" % (BIN, os.environ["PATH"]), "WINEPREFIX": str(prefix())}
    env.update(extra or {})
    return env


def unavailable():
    """Why runs as the unprivileged user cannot be made here, or None when they can."""
    if os.geteuid() != 0:
        return "the tests do not run as root, so setpriv cannot switch to another user"
    said = BIN / "unavailable"  # written by the set-up
    if said.is_file():
        return said.read_text().strip()
    if not Path(AS_USER[0]).is_file():
        return "no unprivileged user in %s: the wine_prefix_unprivileged set-up did not run or did not finish" % (
            FOLDER)
    return None


def own(path):
    """Makes `path` itself the unprivileged user's."""
    os.chown(path, *user_ids(), follow_symlinks=False)


def to_unix(windows_path):
    """The Unix path of a Wine path on a drive of the unprivileged user's prefix."""
    return harness.to_unix(windows_path, prefix())


def user_temp():
    """%TEMP% as the launcher sees it when run as that user (with its trailing backslash), and
    its Unix side. Wine made it when it set the prefix up, so it is that user's."""
    return harness.wine_temp(prefix(), user_env())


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
