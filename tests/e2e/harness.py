"""Runs the built launcher under Wine as a user would, and looks at what it leaves behind.

Every run happens under a private Xvfb display with Wine's message-box trace on: a box that
appears is seen (its caption and text are recorded) and closed with a key press, so a test can
assert both "this message and no other" and "no message at all".

Each test class keeps its prefix's Wine session up between its runs (see `keep_wine_up`).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import uuid
from pathlib import Path

TESTS_DIR = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TESTS_DIR))
import pinned  # noqa: E402
from payload_files import LANGUAGE_NAME, PAYLOAD  # noqa: E402

BUILD_DIR = Path(os.environ["LAUNCHER_BUILD_DIR"])
LAUNCHER = Path(os.environ["LAUNCHER_EXE"])
# The suite's own prefix (none for the checks that run nothing under Wine).
WINEPREFIX = Path(os.environ["WINEPREFIX"]) if "WINEPREFIX" in os.environ else None
PAYLOAD_NAMES = list(PAYLOAD)
PROBE_HELPER = PAYLOAD["Quorvane.exe"]
RUNS_DIR = BUILD_DIR / "e2e-runs"
# tests/e2e/keeper.c (none for the checks that run nothing under Wine).
KEEPER = Path(os.environ["KEEPER_EXE"]) if "KEEPER_EXE" in os.environ else None
ARTIFACTS_DIR = Path(os.environ.get("ARTIFACTS_DIR", BUILD_DIR / "artifacts"))
UUID_NAME = re.compile(pinned.work_folder_name_pattern())
MSGBOX_TRACE = re.compile(r'trace:msgbox:MSGBOX_OnInit L"(.*)"')

# The message shown when a packaged file cannot be written, by the file's name, and the one
# shown when the main program cannot be started.
EXTRACT_FAILED = {
    "ssleay32.dll": pinned.MESSAGE_SSLEAY,
    "libeay32.dll": pinned.MESSAGE_LIBEAY,
    "Quorvane.exe": pinned.MESSAGE_MAIN_PROGRAM,
    LANGUAGE_NAME: pinned.MESSAGE_LANGUAGE_FILE,
}
START_FAILED = pinned.MESSAGE_START_FAILED


def read_wine_env():
    """The Wine environment that tests/wine_env.sh exports, for the scripts and the build too,
    as a shell that sources it has it (from an empty environment: the shell adds only PWD)."""
    done = subprocess.run(["env", "-i", "sh", "-c", '. "$0" && exec env -0', str(TESTS_DIR / "wine_env.sh")],
                          capture_output=True, text=True, check=True, timeout=30)
    env = dict(line.split("=", 1) for line in done.stdout.split("\0") if line)
    env.pop("PWD", None)
    return env


WINE_ENV = read_wine_env()
# The libraries Wine must not load (its Mono and Gecko installers).
WINE_DLL_OVERRIDES = WINE_ENV["WINEDLLOVERRIDES"]
# Wine's messages for a run whose message boxes the harness reads from the trace.
WINEDEBUG_MSGBOX = WINE_ENV["WINEDEBUG"] + ",+msgbox"


def unavailable_here(reason):
    """Stops a test (or a class's set-up) that cannot run here: skipped with `reason`, or
    failed under CI, which must run every test."""
    if os.environ.get("CI"):
        raise AssertionError(reason)
    raise unittest.SkipTest(reason)


def base_env(display=None):
    """The tests' environment for a Wine run (the suite's prefix comes from CTest) with the
    message-box trace on, no probe switches and the display `display`."""
    env = dict(os.environ)
    for name in list(env):
        if name.startswith("QUORVANE_PROBE_"):
            del env[name]
    env.update(WINE_ENV, WINEDEBUG=WINEDEBUG_MSGBOX)
    if display:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
    return env


def to_windows(path):
    """The Wine path of a Unix path, through drive Z: (the Unix root)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def to_unix(windows_path, prefix=WINEPREFIX):
    """The Unix path of a Wine path on a drive of `prefix` (the tests' own by default)."""
    drive, rest = windows_path[:2].lower(), windows_path[2:]
    root = os.path.realpath(Path(prefix) / "dosdevices" / drive)
    return Path(root + rest.replace("\\", "/"))


_temps = {}


def wine_temp(prefix=WINEPREFIX, env=None):
    """%TEMP% as the launcher sees it (with its trailing backslash), and its Unix side, in
    `prefix`, for Wine run with the additions `env`."""
    if prefix not in _temps:
        out = subprocess.run(["wine", "cmd.exe", "/c", "echo %TEMP%"], env={**base_env(), **(env or {})},
                             capture_output=True, text=True, check=True, timeout=120).stdout
        windows = out.strip().rstrip("\\") + "\\"
        unix = to_unix(windows.rstrip("\\"), prefix)
        unix.mkdir(parents=True, exist_ok=True)
        _temps[prefix] = (windows, unix)
    return _temps[prefix]


def folder_of_length(parent, windows_length):
    """A new folder below `parent` whose Wine path has exactly `windows_length` characters."""
    folder = Path(tempfile.mkdtemp(prefix="deep-", dir=parent))
    while len(to_windows(folder)) < windows_length:
        room = windows_length - len(to_windows(folder)) - 1  # one for the separator
        part = "d" * min(room, 200)
        if room > 200 and room - 200 < 2:
            part = part[:-2]  # leave room for a last part
        folder = folder / part
        folder.mkdir()
    if len(to_windows(folder)) != windows_length:
        raise ValueError("no folder of %d characters below %s" % (windows_length, parent))
    return folder


def wait_for(condition, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def work_folders(temp_dir):
    return {p.name for p in temp_dir.iterdir() if UUID_NAME.match(p.name)}


class Display:
    """A private Xvfb server."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            self.name = ":" + pipe.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


_keeper = None


def keep_wine_up(display):
    """Starts tests/e2e/keeper.c on `display`, unless it runs there already: from then on
    Wine's own processes stay up between runs, inheriting nothing of theirs, so a run's output
    ends when the run (and what it started) ends, not a second or two later. A test that ends
    every Wine process ends the keeper too; the next test starts it again."""
    global _keeper
    if _keeper is not None and _keeper.poll() is None and _keeper.display is display:
        return
    let_wine_go()
    ready = RUNS_DIR / ("keeper-%d.ready" % os.getpid())
    ready.unlink(missing_ok=True)
    env = base_env(display.name)
    env["WINEDEBUG"] = WINE_ENV["WINEDEBUG"]
    # Its current directory is no work folder that it would hold.
    _keeper = subprocess.Popen(["wine", str(KEEPER), to_windows(ready)], cwd=str(RUNS_DIR),
                               env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _keeper.display = display
    if not wait_for(ready.exists, timeout=60):
        _keeper.kill()
        raise AssertionError("the keeper of the Wine session never got ready")
    ready.unlink()


def let_wine_go(wait=False):
    """Ends the keeper, so that the prefix's Wine session ends once nothing else runs in it;
    with `wait`, waits (for a while) until it has ended."""
    global _keeper
    if _keeper is not None:
        _keeper.stdin.close()
        try:
            _keeper.wait(timeout=30)
        except subprocess.TimeoutExpired:
            _keeper.kill()
            _keeper.wait()
        _keeper = None
    if wait:
        try:
            subprocess.run(["wineserver", "-w"], env=base_env(), capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            pass  # a process a test left running; the session ends with it


class Run:
    """The outcome of one launcher run."""

    def __init__(self, returncode, messages, captions, elapsed, stderr):
        self.returncode = returncode
        self.messages = messages
        self.captions = captions
        self.elapsed = elapsed
        self.stderr = stderr


def x_command(display, *command):
    """The output of an X client run on `display`."""
    return subprocess.run(list(command), env={"DISPLAY": display, "PATH": os.environ["PATH"]},
                          capture_output=True, text=True).stdout


def find_window(display, caption, timeout=20.0):
    """The id of the shown window named `caption`, once there is one (None after `timeout`)."""
    found = []

    def shown():
        # Only once it shows: a box is named before it is mapped, and takes no key until then.
        found[:] = x_command(display, "xdotool", "search", "--onlyvisible", "--name",
                             "^" + re.escape(caption) + "$").split()
        return found

    return found[0] if wait_for(shown, timeout) else None


def close_box(display, window, process, timeout=60.0):
    """Closes the box `window` with one press of Return, once it has the keyboard focus (or
    `process` has ended): a key pressed before then goes to no window. The prefix lets Wine
    place its windows itself (no window manager runs on the display), so Wine gives the box the
    focus as soon as it is active, and takes it away at once when the box is closed."""
    def ended():
        return process.poll() is not None

    def focused():
        return ended() or x_command(display.name, "xdotool", "getwindowfocus").strip() == window

    def gone():
        return ended() or "IsViewable" not in x_command(display.name, "xwininfo", "-id", window)

    if not wait_for(focused, timeout):
        raise AssertionError("the box never got the keyboard focus")
    if ended():
        return
    # A key of the keyboard (XTEST), which goes where the focus is, as a user's would.
    x_command(display.name, "xdotool", "key", "Return")
    if not wait_for(gone, timeout):
        raise AssertionError("the box did not close on Return")


def run_launcher(exe, display, extra_env=None, program=None, args=(), **watching):
    """Runs `exe` under Wine, closing every message box that appears (see `watch_run` for
    `watching`). `program` is the Wine path to start it by, when not its Unix path, and `args`
    its arguments."""
    return watch_run(["wine", program or str(exe), *args], exe, display, extra_env, **watching)


def run_launcher_with_temp(exe, display, temp, extra_env=None, program=None, **watching):
    """`run_launcher` with `temp` as the temporary folder (TMP and TEMP), a Wine path or any
    other text. Wine takes a process's TEMP from its Windows parent, so the launcher is started
    through cmd, which reads the value from its environment, since Wine would quote it on cmd's
    command line."""
    env = dict(extra_env or {}, LAUNCHER_TEST_TEMP=temp)
    command = ["wine", "cmd.exe", "/c", "set TMP=%LAUNCHER_TEST_TEMP%&& set TEMP=%LAUNCHER_TEST_TEMP%&& "
               'start /wait "" ' + (program or to_windows(exe))]
    return watch_run(command, exe, display, env, **watching)


def watch_run(command, exe, display, extra_env=None, cwd=None, timeout=120, box_caption=None,
              on_box=None, at_exit=None):
    """Runs `command`, which starts the launcher `exe`, with the additions `extra_env` to the
    environment, in `cwd` (the launcher's folder by default). `box_caption` is the caption
    expected on a box (the executable's name without extension); `on_box(window_id)` may look
    at a box before it is closed; `at_exit()` runs the moment the launcher has ended (processes
    it left running may keep its output open for longer)."""
    exe = Path(exe)
    caption = box_caption or exe.stem
    env = base_env(display.name)
    env.update(extra_env or {})
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=str(cwd or exe.parent), env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               errors="replace")
    stderr = process.stderr
    messages, captions, lines, failures = [], [], [], []

    def watch():
        for line in stderr:
            lines.append(line)
            match = MSGBOX_TRACE.search(line)
            if not match:
                continue
            messages.append(match.group(1))
            window = find_window(display.name, caption)
            captions.append(caption if window else None)
            if window is None:
                continue
            try:
                if on_box:
                    on_box(window)
                close_box(display, window, process)
            except AssertionError as failure:
                failures.append(failure)
                process.kill()

    watcher = threading.Thread(target=watch, daemon=True)
    watcher.start()
    try:
        returncode = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        raise
    elapsed = time.monotonic() - started
    if at_exit:
        at_exit()
    watcher.join(timeout=30)
    stderr.close()
    if failures:
        raise failures[0]
    return Run(returncode, messages, captions, elapsed, "".join(lines))


def wait_for_report(report, timeout=60.0):
    """The probe's report, once it is there (the probe renames it into place whole)."""
    if not wait_for(report.exists, timeout):
        raise AssertionError("the main program wrote no report to %s" % report)
    return read_report(report)


def release_file(report):
    """The file whose appearance lets a probe that waits for it (its wait_for) go on."""
    return report.with_name(report.stem + ".release")


def run_and_look_inside(test, launcher, env, report, also=None, temp=None):
    """Runs `launcher` (with the temporary folder `temp`, when given) and gives, besides the
    run, the work folder's files as they were while the main program ran: the probe writes its
    report when it starts, after all files were written, and waits until it is released once
    they have been read. `also(work)` looks at the work folder (a Unix path) at the same
    moment."""
    seen = {}
    release = release_file(report)
    env = dict(env, QUORVANE_PROBE_WAIT_FOR=to_windows(release))

    def look():
        try:
            work = to_unix(wait_for_report(report)["current_directory"])
            seen.update({p.name: p.read_bytes() for p in work.iterdir()})
            if also:
                also(work)
        finally:
            release.touch()

    looker = threading.Thread(target=look)
    looker.start()
    if temp is None:
        run = run_launcher(launcher, test.display, env)
    else:
        run = run_launcher_with_temp(launcher, test.display, temp, env)
    looker.join()
    return run, seen


def read_report(path, encoding="cp1252"):
    """The probe's report: its lines as written, in the ANSI code page of the run."""
    report = {}
    for line in Path(path).read_bytes().decode(encoding, "replace").split("\r\n"):
        if "=" in line:
            key, value = line.split("=", 1)
            report[key] = value
    return report


class LauncherTestCase(unittest.TestCase):
    """Gives each test a display, a folder of its own for launchers and reports, and a check
    that runs leave the temporary folder as they found it unless the test says otherwise."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        RUNS_DIR.mkdir(parents=True, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        # Wine's desktop, which the keeper kept up, ends before the display it shows on.
        let_wine_go(wait=True)
        cls.display.close()

    def setUp(self):
        keep_wine_up(self.display)
        self.dir = Path(tempfile.mkdtemp(prefix=self.id().split(".")[-1] + "-", dir=RUNS_DIR))
        self.temp_windows, self.temp_dir = wine_temp()
        self.folders_before = work_folders(self.temp_dir)

    def tearDown(self):
        for name in work_folders(self.temp_dir) - self.folders_before:
            shutil.rmtree(self.temp_dir / name, ignore_errors=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    def new_work_folders(self):
        return sorted(work_folders(self.temp_dir) - self.folders_before)

    def place_launcher(self, name="QuorvanePortable.exe", folder=None, source=LAUNCHER):
        folder = Path(folder or self.dir)
        folder.mkdir(parents=True, exist_ok=True)
        target = folder / name
        shutil.copyfile(source, target)
        return target

    def probe_env(self, **values):
        report = self.dir / ("report-%s.txt" % uuid.uuid4().hex[:8])
        env = {"QUORVANE_PROBE_REPORT": to_windows(report),
               "QUORVANE_PROBE_HELPER": to_windows(PROBE_HELPER)}
        env.update({"QUORVANE_PROBE_" + key.upper(): str(value) for key, value in values.items()})
        return env, report

    def assertFolderHolds(self, folder, names):
        self.assertEqual(sorted(p.name for p in Path(folder).iterdir()), sorted(names))

    def assertPayloadCopies(self, files, names=PAYLOAD_NAMES):
        """The files `names` are the packaged ones byte for byte: in the folder `files`, or in
        `files` as read from one (a name's bytes by its name)."""
        for name in names:
            with self.subTest(file=name):
                data = files[name] if isinstance(files, dict) else (Path(files) / name).read_bytes()
                self.assertEqual(data, PAYLOAD[name].read_bytes())
