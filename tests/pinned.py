"""Facts that stored files and callers outside the launcher rely on, written here apart from the
product's headers, so that a change to those headers that breaks them fails a test.

The Python tests import this module; the host tests read its `NAME = value` lines through CMake
(tests/host/CMakeLists.txt writes them into pinned_facts.h), so every value stays a plain
integer or a double-quoted ASCII text on a line of its own.
"""
import re

# The store's entries (resource type "BIN") by number: a publisher's tools and earlier
# launchers write and read them by these numbers. 133 is not used.
ENTRY_LANGUAGE_FILE = 129
ENTRY_LIBEAY = 130
ENTRY_SSLEAY = 131
ENTRY_MAIN_PROGRAM = 132
ENTRY_LANGUAGE_NAME = 134
# The table of the other entries' checksums (XXH32, seed 0): for each entry its number and its
# sum, two little-endian 32-bit words.
ENTRY_SUMS = 135
# The launcher's icon group (resource type 14).
ICON_GROUP = 128

# The texts of the message boxes a user may see.
MESSAGE_SSLEAY = "Failed to extract ssleay32.dll"
MESSAGE_LIBEAY = "Failed to extract libeay32.dll"
MESSAGE_MAIN_PROGRAM = "Failed to extract Quorvane.exe"
MESSAGE_LANGUAGE_FILE = "Failed to extract language.ini"
MESSAGE_START_FAILED = "Failed to start Quorvane.exe"
MESSAGE_DAMAGED = "The launcher is damaged. Please download it again."

# The work folder's name in the temporary folder, as a mask: each x is a lower-case hexadecimal
# digit, every other character stands for itself. Earlier runs' folders are found by it.
WORK_FOLDER_NAME_FORM = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"


def work_folder_name_pattern():
    """WORK_FOLDER_NAME_FORM as a regular expression for a whole name."""
    return "^" + "".join("[0-9a-f]" if c == "x" else re.escape(c) for c in WORK_FOLDER_NAME_FORM) + "$"
