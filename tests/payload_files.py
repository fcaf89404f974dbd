"""The packaged files as the build gives them to the tests (through CTest's environment), by the
name each is written under in the work folder."""
import os
from pathlib import Path

# The name the language file is written under, as the build was configured.
LANGUAGE_NAME = os.environ["LAUNCHER_LANGUAGE_NAME"]
PAYLOAD = {
    "ssleay32.dll": Path(os.environ["PAYLOAD_SSLEAY"]),
    "libeay32.dll": Path(os.environ["PAYLOAD_LIBEAY"]),
    "Quorvane.exe": Path(os.environ["PAYLOAD_MAIN_PROGRAM"]),
    LANGUAGE_NAME: Path(os.environ["PAYLOAD_LANGUAGE_FILE"]),
}
