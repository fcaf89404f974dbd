"""Temporary folders with too little room for the files: too deep to write in or to enter, or
on a small disk that fills up during each write. What the user sees, what stays on disk, the
exit status. A suite of its own beside test_temporary_folder.py, so that the two run side by
side."""
import os
import unittest
from pathlib import Path

from harness import EXTRACT_FAILED, LANGUAGE_NAME, PAYLOAD, PAYLOAD_NAMES, folder_of_length, run_and_look_inside
from test_temporary_folder import Mount, StartDirectoryCase

PAGE = 4096
# The demo payload with a main program of 3 MiB and more (the probe with a pattern appended).
LARGE_LAUNCHER = Path(os.environ["LAUNCHER_LARGE_MAIN_PROGRAM"])
LARGE_PROGRAM = Path(os.environ["LARGE_MAIN_PROGRAM"])


def pages(size):
    return (size + PAGE - 1) // PAGE


class DeepTemporaryFolder(StartDirectoryCase):
    def test_full_path_of_260_characters_cannot_be_written(self):
        # The temporary folder (with its backslash), the 36-character folder name, a backslash
        # and "ssleay32.dll" make the full path of the first file. At 259 characters the
        # twelve-character names fit, and the longer language file's name does not. Either way
        # the files written so far go once the message is closed, and so does the folder.
        cases = [
            (259, ["ssleay32.dll", "libeay32.dll", "Quorvane.exe"], EXTRACT_FAILED[LANGUAGE_NAME]),
            (260, [], EXTRACT_FAILED["ssleay32.dll"]),
        ]
        for full_length, written, message in cases:
            with self.subTest(full_path_length=full_length):
                temp = folder_of_length(self.dir, full_length - len("ssleay32.dll") - 1 - 36 - 1)
                run, folders = self.run_with_temp(temp)
                self.assertEqual(run.messages, [message])
                self.assertEqual(len(self.at_box), 1)
                at_box = list(self.at_box.values())[0]
                self.assertEqual(sorted(at_box), sorted(written))
                self.assertPayloadCopies(at_box, written)
                self.assertEqual(folders, [], "nothing is left")

    def test_work_folder_too_deep_to_be_entered_is_removed_again(self):
        # Under Wine a folder can be created where its path (the temporary folder's and 36
        # characters) is too long to be made the current directory: from a temporary folder of
        # 225 characters on, its backslash included. Such a run says it could not write the
        # first file, and leaves nothing.
        for temp_length in (225, 240):
            with self.subTest(temp_length=temp_length):
                temp = folder_of_length(self.dir, temp_length - 1)
                run, folders = self.run_with_temp(temp)
                self.assertEqual(run.messages, [EXTRACT_FAILED["ssleay32.dll"]])
                self.assertEqual(run.captions, [self.launcher.stem])
                self.assertEqual(folders, [], "the folder it made is gone again")
                self.assertFolderHolds(temp, [])


class DiskFull(StartDirectoryCase):
    def test_space_runs_out_during_each_write(self):
        sizes = [PAYLOAD[name].stat().st_size for name in PAYLOAD_NAMES]
        for index, name in enumerate(PAYLOAD_NAMES):
            with self.subTest(running_out_during=name):
                # Room for the files before this one and for all but the last page of it.
                room = sum(pages(size) for size in sizes[:index]) + pages(sizes[index]) - 1
                temp = self.dir / ("small-disk-%d" % index)
                Mount(self, temp, "size=%dk" % (room * PAGE // 1024 or 4))
                if room == 0:
                    # tmpfs cannot be smaller than a page: fill that page first.
                    (temp / "filler").write_bytes(b"\0" * PAGE)
                run, folders = self.run_with_temp(temp)
                self.assertEqual(run.messages, [EXTRACT_FAILED[name]])
                # While the message is up: the files before, and part of this one.
                self.assertEqual(len(self.at_box), 1)
                at_box = list(self.at_box.values())[0]
                self.assertEqual(sorted(at_box), sorted(PAYLOAD_NAMES[: index + 1]))
                self.assertPayloadCopies(at_box, PAYLOAD_NAMES[:index])
                partial = at_box[name]
                self.assertLess(len(partial), sizes[index])
                self.assertEqual(partial, PAYLOAD[name].read_bytes()[: len(partial)])
                # Once it is closed, all of them go, the partial one too, and the folder.
                self.assertEqual(folders, [])
                self.assertFolderHolds(temp, ["filler"] if room == 0 else [])


class LargeMainProgram(StartDirectoryCase):
    """A main program of more than 1 MiB, which is made as new and written in pieces."""

    def setUp(self):
        super().setUp()
        self.launcher = self.place_launcher(folder=self.start, source=LARGE_LAUNCHER)

    def test_written_byte_for_byte(self):
        env, report = self.probe_env()
        run, seen = run_and_look_inside(self, self.launcher, env, report)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.messages, [])
        self.assertEqual(sorted(seen), sorted(PAYLOAD_NAMES))
        self.assertTrue(seen["Quorvane.exe"] == LARGE_PROGRAM.read_bytes(), "the 3 MiB program byte for byte")
        self.assertPayloadCopies(seen, [name for name in PAYLOAD_NAMES if name != "Quorvane.exe"])
        self.assertEqual(self.new_work_folders(), [])

    def test_space_runs_out_in_a_middle_piece(self):
        sizes = {name: PAYLOAD[name].stat().st_size for name in PAYLOAD_NAMES}
        program = LARGE_PROGRAM.read_bytes()
        # Room for both libraries and for 1.5 MiB and 100 KiB of the program: its seventh piece
        # of 256 KiB is the one the disk cannot take whole.
        room = pages(sizes["ssleay32.dll"]) + pages(sizes["libeay32.dll"]) + pages(1536 * 1024 + 100 * 1024)
        temp = self.dir / "small-disk"
        Mount(self, temp, "size=%dk" % (room * PAGE // 1024))
        run, folders = self.run_with_temp(temp)
        self.assertEqual(run.messages, [EXTRACT_FAILED["Quorvane.exe"]])
        self.assertEqual(len(self.at_box), 1)
        at_box = list(self.at_box.values())[0]
        self.assertEqual(sorted(at_box), ["Quorvane.exe", "libeay32.dll", "ssleay32.dll"])
        partial = at_box["Quorvane.exe"]
        self.assertLess(len(partial), len(program))
        self.assertGreater(len(partial), 1024 * 1024, "some pieces went before the disk was full")
        self.assertTrue(partial == program[: len(partial)])
        # Once the box is closed, everything goes, the part of the program too.
        self.assertEqual(folders, [])
        self.assertFolderHolds(temp, [])


if __name__ == "__main__":
    unittest.main()
