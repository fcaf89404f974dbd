"""Every run finishes the clean-up of earlier interrupted runs: work folders that nothing holds
any more lose the packaged files and go, and nothing else in the temporary folder is touched."""
import os
import shutil
import subprocess
import threading
import unittest
import uuid
from pathlib import Path

from harness import (EXTRACT_FAILED, LANGUAGE_NAME, PAYLOAD, PAYLOAD_NAMES, PROBE_HELPER, LauncherTestCase,
                     base_env, keep_wine_up, read_report, run_and_look_inside, run_launcher, run_launcher_with_temp,
                     to_unix, to_windows, unavailable_here, wait_for, wait_for_report, work_folders)

WITHOUT_SSLEAY = Path(os.environ["LAUNCHER_WITHOUT_SSLEAY"])


def date_back(path):
    """Makes `path` two hours old, as a folder left by a run long ago is."""
    subprocess.run(["touch", "-h", "-d", "2 hours ago", str(path)], check=True)


def end_every_wine_process():
    """Ends every process of the tests' prefix at once, as a power cut would (the keeper of its
    Wine session too), and waits until they are gone."""
    subprocess.run(["wineserver", "-k"], env=base_env(), capture_output=True, timeout=60)
    subprocess.run(["wineserver", "-w"], env=base_env(), capture_output=True, timeout=60)


class SweepCase(LauncherTestCase):
    def setUp(self):
        super().setUp()
        self.background = []  # threads and processes of this test's that may still run

    def tearDown(self):
        # Whatever a test left running (a probe that stays, a killed launcher's main program)
        # is ended before the next one starts.
        end_every_wine_process()
        for started in self.background:
            if isinstance(started, threading.Thread):
                started.join()
            else:
                started.wait(timeout=60)
        super().tearDown()

    def assertCleanRun(self, run):
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [])

    def normal_run(self):
        env, report = self.probe_env()
        run = run_launcher(self.place_launcher(), self.display, env)
        self.assertCleanRun(run)
        self.assertTrue(report.exists(), "the main program ran")
        return run

    def start_run(self, launcher=None, **probe):
        """Starts a run in the background; gives its outcome (filled in once it has ended) and
        its work folder, once the main program has written its report."""
        env, report = self.probe_env(**probe)
        outcome = {"ended": threading.Event()}
        # A copy of its own: the next run's copy must not overwrite a running launcher.
        launcher = launcher or self.place_launcher(folder=self.dir / "in-progress")

        def go():
            outcome["run"] = run_launcher(launcher, self.display, env, at_exit=outcome["ended"].set)
            outcome["ended"].set()

        runner = threading.Thread(target=go)
        runner.start()
        self.background.append(runner)
        outcome["runner"] = runner
        return outcome, to_unix(wait_for_report(report)["current_directory"])

    def work_folder(self, names=PAYLOAD_NAMES, name=None, other_bytes=False):
        """A folder in the temporary folder named as a work folder (by a new UUID unless
        `name` is given), holding the files `names` (copies where they are packaged ones,
        unless `other_bytes`), two hours old."""
        folder = self.temp_dir / (name or str(uuid.uuid4()))
        folder.mkdir()
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        for file in names:
            if file in PAYLOAD and not other_bytes:
                shutil.copyfile(PAYLOAD[file], folder / file)
            else:
                (folder / file).write_bytes(b"the main program's own\r\n")
        date_back(folder)
        return folder


class InterruptedRuns(SweepCase):
    def test_run_ended_with_its_main_program_is_finished_by_the_next_run(self):
        outcome, left = self.start_run(stay_ms=60000)
        end_every_wine_process()
        outcome["runner"].join()
        keep_wine_up(self.display)
        self.assertFolderHolds(left, PAYLOAD_NAMES)
        date_back(left)

        # The next run touches it only after its own main program has ended.
        seen = {}

        def look(_work):
            seen["while the main program ran"] = sorted(p.name for p in left.iterdir())

        env, report = self.probe_env()
        run, _ = run_and_look_inside(self, self.place_launcher(), env, report, also=look)
        self.assertCleanRun(run)
        self.assertEqual(seen, {"while the main program ran": sorted(PAYLOAD_NAMES)})
        self.assertFalse(left.exists())
        self.assertEqual(self.new_work_folders(), [], "its own folder went too")

    def test_run_that_showed_a_message_finishes_earlier_runs_too(self):
        # What a run of that build leaves: it has no ssleay32.dll of its own, so one in the
        # folder would not be its to delete.
        left = self.work_folder([name for name in PAYLOAD_NAMES if name != "ssleay32.dll"])
        run = run_launcher(self.place_launcher(source=WITHOUT_SSLEAY), self.display)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [EXTRACT_FAILED["ssleay32.dll"]])
        self.assertFalse(left.exists())
        self.assertEqual(self.new_work_folders(), [])

    def test_folder_held_by_a_process_of_the_main_program_goes_once_that_has_ended(self):
        marker, release = self.dir / "helper-ended", self.dir / "helper-release"
        env, report = self.probe_env(spawn_here=1, spawn_ms=0, helper_wait_for=to_windows(release),
                                     marker=to_windows(marker))
        # The helper stays until the launcher has ended; the run's output stays open until the
        # helper, which inherits it, has ended too.
        run = run_launcher(self.place_launcher(), self.display, env, at_exit=release.touch)
        self.assertCleanRun(run)
        self.assertTrue(wait_for(marker.exists, timeout=30), "the helper ran to its end")
        left = to_unix(read_report(report)["current_directory"])
        self.assertFolderHolds(left, [])
        date_back(left)

        self.normal_run()
        self.assertFalse(left.exists())
        self.assertEqual(self.new_work_folders(), [])

    def test_run_in_progress_keeps_its_folder_and_cleans_up_itself(self):
        release = self.dir / "release"
        first, in_use = self.start_run(wait_for=to_windows(release))
        try:
            date_back(in_use)
            self.normal_run()
            self.assertFalse(first["ended"].is_set(), "the first run was still in progress")
            self.assertPayloadCopies(in_use)
            self.assertFolderHolds(in_use, PAYLOAD_NAMES)
            self.assertEqual(self.new_work_folders(), [in_use.name], "the second run's folder went")
        finally:
            release.touch()
        first["runner"].join()
        self.assertCleanRun(first["run"])
        self.assertFalse(in_use.exists())
        self.assertEqual(self.new_work_folders(), [])


class WhoMayChangeTheTemporaryFolder(SweepCase):
    def test_only_one_that_others_may_not_write_to_is_swept(self):
        """Where another user may make or rename an entry, a folder or a file the run checks
        could be swapped for a link to something of this user's after its check, which no
        check can see under Wine. Wine shows the others' bits of the mode, not the group's."""
        launcher = self.place_launcher()
        for mode, swept in [(0o1777, False), (0o777, False), (0o755, True), (0o700, True)]:
            with self.subTest(mode=oct(mode)):
                temp = self.dir / ("temp-%o" % mode)
                temp.mkdir()
                left = self.abandoned_folder_in(temp)
                temp.chmod(mode)
                env, report = self.probe_env()
                run = run_launcher_with_temp(launcher, self.display, to_windows(temp), env)
                self.assertCleanRun(run)
                self.assertTrue(report.exists(), "the main program ran")
                if swept:
                    self.assertFalse(left.exists())
                else:
                    self.assertPayloadCopies(left)
                    self.assertFolderHolds(left, PAYLOAD_NAMES)
                self.assertEqual(sorted(work_folders(temp) - {left.name}), [], "the run's own folder went")

    @staticmethod
    def abandoned_folder_in(temp):
        """An interrupted run's folder with this build's four files, two hours old."""
        folder = temp / str(uuid.uuid4())
        folder.mkdir()
        for name in PAYLOAD_NAMES:
            shutil.copyfile(PAYLOAD[name], folder / name)
        date_back(folder)
        return folder


class EntriesOfTheTemporaryFolder(SweepCase):
    def test_what_a_run_leaves_of_each(self):
        upper_case = str(uuid.uuid4()).upper()
        cases = [
            # (label, the entry, what it holds after the run: its names, or None when gone)
            ("young work folder", self.young_folder(), PAYLOAD_NAMES),
            ("folder of another program", self.work_folder(name="nsA1B2.tmp"), PAYLOAD_NAMES),
            ("upper-case UUID", self.work_folder(name=upper_case), PAYLOAD_NAMES),
            ("file named as a work folder", self.file_named_by_uuid(), "file"),
            # Wine shows a Unix symbolic link to a folder as a folder that is a reparse point.
            ("link to a folder elsewhere", self.link_to_folder(), PAYLOAD_NAMES),
            ("a file of the main program's besides the packaged ones",
             self.work_folder(PAYLOAD_NAMES + ["settings.dat"]), ["settings.dat"]),
            ("packaged file made read-only", self.with_read_only_file(), None),
            ("main program missing", self.work_folder(PAYLOAD_NAMES[:2] + PAYLOAD_NAMES[3:]), None),
            ("empty", self.work_folder([]), None),
            ("another process's current directory", self.held_as_current_directory(), PAYLOAD_NAMES),
            ("main program runs on after its launcher was killed", self.main_program_running_on(),
             PAYLOAD_NAMES),
        ]
        self.normal_run()
        for label, entry, after in cases:
            with self.subTest(label):
                if after is None:
                    self.assertFalse(entry.exists(), "the interrupted run's clean-up was finished")
                elif after == "file":
                    self.assertEqual(entry.read_bytes(), b"not a folder")
                else:
                    self.assertFolderHolds(entry, after)
        self.assertEqual(sorted(set(self.new_work_folders()) - {c[1].name for c in cases}), [],
                         "the run's own folder went")

    def young_folder(self):
        folder = self.work_folder()
        # A folder written a moment ago may belong to a run that is only starting.
        os.utime(folder)
        return folder

    def file_named_by_uuid(self):
        file = self.temp_dir / str(uuid.uuid4())
        file.write_bytes(b"not a folder")
        self.addCleanup(file.unlink, missing_ok=True)
        date_back(file)
        return file

    def link_to_folder(self):
        target = self.dir / "linked-folder"
        target.mkdir()
        for name in PAYLOAD_NAMES:
            shutil.copyfile(PAYLOAD[name], target / name)
        date_back(target)
        link = self.temp_dir / str(uuid.uuid4())
        link.symlink_to(target, target_is_directory=True)
        self.addCleanup(link.unlink, missing_ok=True)
        date_back(link)
        return link

    def with_read_only_file(self):
        folder = self.work_folder()
        (folder / "libeay32.dll").chmod(0o444)  # what Wine shows as the read-only attribute
        date_back(folder)
        return folder

    def held_as_current_directory(self):
        """A work folder that nothing runs from but is the current directory of a running
        process (the probe, started from the build tree in that folder)."""
        folder = self.work_folder()
        env, report = self.probe_env(stay_ms=60000)
        holder = subprocess.Popen(["wine", str(PROBE_HELPER)], cwd=str(folder),
                                  env={**base_env(), **env}, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.background.append(holder)
        self.assertEqual(to_unix(wait_for_report(report)["current_directory"]), folder)
        date_back(folder)
        return folder

    def main_program_running_on(self):
        """The work folder of a main program that went on running, in another current
        directory, after its launcher was killed."""
        launcher = self.place_launcher("KilledLauncher.exe")
        outcome, folder = self.start_run(launcher, stay_ms=60000, chdir=to_windows(self.dir))
        killed = subprocess.run(["wine", "taskkill", "/F", "/IM", launcher.name], env=base_env(),
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(killed.returncode, 0, killed.stdout + killed.stderr)
        self.assertTrue(outcome["ended"].wait(timeout=60), "the launcher was killed")
        self.assertFolderHolds(folder, PAYLOAD_NAMES)
        date_back(folder)
        return folder


class WhatOfAFolderGoes(SweepCase):
    """In an abandoned folder a packaged file goes only when its bytes are this build's for its
    name, or a first part of them, and only in this user's folders."""

    def test_only_this_builds_bytes_go(self):
        """One run per row, the row's folder alone in the temporary folder: a run may spend its
        share on other folders first, and leave the rest to later runs."""
        elsewhere = self.dir / "elsewhere"
        elsewhere.mkdir()
        rows = [
            # Each makes its folder and gives (label, the folder, what it holds after the run
            # (None: gone), files that must keep their bytes, files that must be gone).
            lambda: self.links_to_other_files(elsewhere),
            lambda: self.link_to_a_copy_of_this_builds_file(elsewhere),
            self.another_programs_folder,
            self.another_builds_folder,
            self.cut_short_and_empty,
            self.this_builds_bytes_and_more,
        ]
        if os.geteuid() == 0:
            rows.append(self.another_users_folder)
        for make in rows:
            label, folder, after, kept, gone = (make() + ([], []))[:5]
            with self.subTest(label):
                before = {path: path.read_bytes() for path in kept}
                self.normal_run()
                if after is None:
                    self.assertFalse(folder.exists(), "the interrupted run's clean-up was finished")
                else:
                    self.assertFolderHolds(folder, after)
                for path in gone:
                    self.assertFalse(path.exists(), path)
                for path, data in before.items():
                    self.assertEqual(path.read_bytes(), data, path)
                self.assertEqual(sorted(set(self.new_work_folders()) - {folder.name}), [],
                                 "the run's own folder went")
            shutil.rmtree(folder, ignore_errors=True)
        if os.geteuid() != 0:
            unavailable_here("a folder of another user needs root to make (chown)")

    def links_to_other_files(self, elsewhere):
        """Under Wine a link is a plain file to Win32, and what a delete takes is its target."""
        folder = self.work_folder([])
        targets = []
        for name in PAYLOAD_NAMES:
            target = elsewhere / ("other-" + name)
            target.write_bytes(b"someone else's " + name.encode() + b"\r\n")
            (folder / name).symlink_to(target)
            targets.append(target)
        date_back(folder)
        return ("links to other files under the four names", folder, PAYLOAD_NAMES, targets)

    def link_to_a_copy_of_this_builds_file(self, elsewhere):
        """The one thing Win32 under Wine cannot show: a link whose target holds this build's
        bytes is taken for this build's file, and the target goes; the link stays."""
        folder = self.work_folder([name for name in PAYLOAD_NAMES if name != "libeay32.dll"])
        target = elsewhere / "copy-of-libeay32.dll"
        shutil.copyfile(PAYLOAD["libeay32.dll"], target)
        (folder / "libeay32.dll").symlink_to(target)
        date_back(folder)
        return ("link to a copy of this build's bytes", folder, ["libeay32.dll"], [], [target])

    def another_programs_folder(self):
        folder = self.work_folder(["libeay32.dll", "ssleay32.dll", LANGUAGE_NAME], other_bytes=True)
        return ("another program's folder", folder, ["libeay32.dll", "ssleay32.dll", LANGUAGE_NAME],
                [folder / name for name in ["libeay32.dll", "ssleay32.dll", LANGUAGE_NAME]])

    def another_builds_folder(self):
        """A main program of other bytes: another product's or another version's folder."""
        folder = self.work_folder()
        (folder / "Quorvane.exe").write_bytes(PAYLOAD["Quorvane.exe"].read_bytes()[:-1] + b"\x01")
        date_back(folder)
        return ("a main program of other bytes", folder, PAYLOAD_NAMES,
                [folder / name for name in PAYLOAD_NAMES])

    def cut_short_and_empty(self):
        """What a run ended while it wrote its files leaves."""
        folder = self.work_folder([])
        for index, name in enumerate(PAYLOAD_NAMES):
            data = PAYLOAD[name].read_bytes()
            (folder / name).write_bytes(data[:len(data) // 2] if index % 2 else b"")
        date_back(folder)
        return ("files cut short and empty files", folder, None, [])

    def this_builds_bytes_and_more(self):
        folder = self.work_folder()
        with open(folder / "libeay32.dll", "ab") as out:
            out.write(b"more")
        date_back(folder)
        return ("this build's bytes and more", folder, ["libeay32.dll"], [folder / "libeay32.dll"])

    def another_users_folder(self):
        """Another Unix user's run in the same temporary folder: root's run sees its owner as
        the anonymous logon, and its own wineserver cannot see whether the folder is in use."""
        folder = self.work_folder()
        for path in [folder, *folder.iterdir()]:
            os.chown(path, 65534, 65534)
        date_back(folder)
        return ("a folder of another Unix user's", folder, PAYLOAD_NAMES,
                [folder / name for name in PAYLOAD_NAMES])


if __name__ == "__main__":
    unittest.main()
