"""Configures and builds the launcher from a copy of the sources, for the checks of the build."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

SOURCE_DIR = Path(os.environ["LAUNCHER_SOURCE_DIR"])
BUILT_LAUNCHER = Path(os.environ["LAUNCHER_EXE"])
TOOLCHAIN = SOURCE_DIR / "cmake" / "toolchain-mingw-i686.cmake"
sys.path.insert(0, str(SOURCE_DIR / "tools"))
import pe_resources  # noqa: E402

def configure(source, build, *options):
    return subprocess.run(["cmake", "-S", str(source), "-B", str(build), "-DCMAKE_TOOLCHAIN_FILE=" + str(TOOLCHAIN),
                           "-DCMAKE_BUILD_TYPE=MinSizeRel", *options],
                          capture_output=True, text=True, timeout=600)


def build_launcher(test, folder, *options, env=None):
    """Configures and builds the launcher from a copy of the sources in `folder`; its path."""
    source, build = folder / "src", folder / "build"
    copy_sources(source)
    done = configure(source, build, *options)
    test.assertEqual(done.returncode, 0, done.stderr)
    build_again(test, build, env=env)
    return build / "QuorvanePortable.exe"


def run_build(build, env=None):
    """Builds the launcher in the configured folder `build`, successful or not."""
    return subprocess.run(["cmake", "--build", str(build), "--target", "QuorvanePortable",
                           "-j", str(os.cpu_count() or 2)], capture_output=True, text=True, timeout=900,
                          env=env)


def build_again(test, build, env=None):
    """Builds the launcher in the configured folder `build`; the build's output."""
    done = run_build(build, env=env)
    test.assertEqual(done.returncode, 0, done.stdout + done.stderr)
    return done.stdout


def resource_section_offset(exe):
    return next(s.raw_pointer for s in pe_resources.pe_sections(Path(exe).read_bytes()) if s.name == ".rsrc")


def copy_sources(target, source=SOURCE_DIR):
    """The checkout's files; outside a checkout (a source archive), or without git, the tree
    without its top-level build folder (a folder named build further down is a source)."""
    try:
        listed = subprocess.run(["git", "-C", str(source), "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], capture_output=True)
    except FileNotFoundError:
        listed = None
    if listed and listed.returncode == 0 and listed.stdout:
        for name in listed.stdout.decode().split("\0"):
            if name and (source / name).is_file():
                (target / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(source / name, target / name)
        return

    def left_out(folder, names):
        top = Path(folder) == Path(source)
        return [name for name in names if name == ".git" or (top and name == "build")]
    shutil.copytree(source, target, dirs_exist_ok=True, ignore=left_out)
