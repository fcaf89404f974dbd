#!/usr/bin/env python3
"""Times the configure step for each row of the build checks' table of inputs, one at a time,
each in a fresh build folder, against the goal of 5 s for any input.

Run after `cmake --build --preset windows` (the rows use the built demo payload). Not a test:
the build checks run the same rows several at once and check only their messages.
"""
import os
import shutil
import sys
import tempfile
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parent.parent
BUILD_DIR = SOURCE_DIR / "build" / "windows"
DEMO = BUILD_DIR / "payload" / "demo"
GOAL_SECONDS = 5.0

os.environ.setdefault("LAUNCHER_SOURCE_DIR", str(SOURCE_DIR))
os.environ.setdefault("LAUNCHER_EXE", str(BUILD_DIR / "QuorvanePortable.exe"))
os.environ.setdefault("PAYLOAD_MAIN_PROGRAM", str(DEMO / "Quorvane.exe"))
os.environ.setdefault("PAYLOAD_LIBEAY", str(DEMO / "libeay32.dll"))
os.environ.setdefault("PAYLOAD_SSLEAY", str(DEMO / "ssleay32.dll"))
os.environ.setdefault("PAYLOAD_LANGUAGE_FILE", str(SOURCE_DIR / "payload" / "demo" / "ChineseSimplified.ini"))
sys.path.insert(0, str(SOURCE_DIR / "tests" / "build"))
import test_build  # noqa: E402


def main():
    if not Path(os.environ["PAYLOAD_MAIN_PROGRAM"]).is_file():
        sys.exit("build the windows preset first: no demo payload in " + str(DEMO))
    slowest = 0.0
    for row in test_build.input_rows():
        folder = Path(tempfile.mkdtemp(prefix="configure-time-"))
        try:
            done, seconds = test_build.run_row(row, folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        slowest = max(slowest, seconds)
        outcome = "stops" if done.returncode else "configures"
        print("%5.2f s  %-10s %s" % (seconds, outcome, row[0]))
    print("slowest configure step: %.2f s (goal: under %.0f s) %s"
          % (slowest, GOAL_SECONDS, "PASS" if slowest < GOAL_SECONDS else "MISS"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
