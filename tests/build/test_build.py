"""The build's inputs: those that stop the configure step, named plainly, and the language name
entry. (Builds in different folders that give the same bytes: test_reproducible_build.py;
signed builds: test_signed_build.py.)"""
import atexit
import concurrent.futures
import functools
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import crafted
from build_tree import SOURCE_DIR, configure, pe_resources

WRITE_LANGUAGE_NAME = SOURCE_DIR / "tools" / "write_language_name.py"


def payload(main_program=None, libeay=None, ssleay=None, language_file=None, name="ChineseSimplified.ini"):
    """The options of a whole payload: the demo's files (as a publisher's), any of them replaced."""
    files = {"LAUNCHER_MAIN_PROGRAM": main_program or DEMO_MAIN_PROGRAM, "LAUNCHER_LIBEAY": libeay or DEMO_LIBEAY,
             "LAUNCHER_SSLEAY": ssleay or DEMO_SSLEAY, "LAUNCHER_LANGUAGE_FILE": language_file or DEMO_LANGUAGE_FILE}
    return ["-D%s=%s" % item for item in files.items()] + ["-DLAUNCHER_LANGUAGE_NAME=" + name]


COMPILERS = {"i386": "i686-w64-mingw32-gcc", "amd64": "x86_64-w64-mingw32-gcc"}
FIXTURE_DIR = Path(tempfile.mkdtemp(prefix="build-fixtures-"))
atexit.register(shutil.rmtree, FIXTURE_DIR, True)


@functools.lru_cache(maxsize=None)
def compiled(machine, name):
    """The bytes of a two-line program (name.exe) or library (a DLL that exports one function and
    whose export directory gives it `name`) built by mingw's compiler for `machine`."""
    folder = FIXTURE_DIR / machine
    folder.mkdir(exist_ok=True)
    source, output = folder / "marker.c", folder / name
    source.write_text("__declspec(dllexport) int marker(void);\nint marker(void) { return 1; }\n")
    kind = [] if name.endswith(".exe") else ["-shared"]
    subprocess.run([COMPILERS[machine], *kind, "-nostdlib", "-s", "-Wl,-e,0", str(source), "-o", str(output)],
                   check=True, capture_output=True)
    return output.read_bytes()


@functools.lru_cache(maxsize=None)
def linked(name, exports=(), imports=(), library="libeay32.dll"):
    """The bytes of a program (name.exe) or library (name.dll) built by mingw's i686 compiler
    that exports `exports` and imports `imports` from `library`, each a line of a module
    definition file: "alpha" by name, "beta @7 NONAME" by ordinal 7 alone."""
    folder = FIXTURE_DIR / "linked" / hashlib.sha256(repr((name, exports, imports, library)).encode()).hexdigest()
    folder.mkdir(parents=True, exist_ok=True)
    functions = [line.split()[0] for line in imports]
    source = "".join("int %s(void);\n" % f for f in functions)
    source += "int start(void) { return 0%s; }\n" % "".join(" + %s()" % f for f in functions)
    source += "".join("int %s(void) { return 1; }\n" % line.split()[0] for line in exports)
    (folder / "code.c").write_text(source)
    command = [COMPILERS["i386"], "-nostdlib", "-s", "-Wl,-e,0", "code.c", "-o", name]
    if name.endswith(".dll"):
        (folder / "exports.def").write_text("LIBRARY %s\nEXPORTS\n%s\n" % (name, "\n".join(exports)))
        command[1:1] = ["-shared", "exports.def"]
    if imports:
        (folder / "imports.def").write_text("LIBRARY %s\nEXPORTS\n%s\n" % (library, "\n".join(imports)))
        subprocess.run(["i686-w64-mingw32-dlltool", "-d", "imports.def", "-l", "imports.a"], cwd=folder,
                       check=True, capture_output=True)
        command.append("imports.a")
    subprocess.run(command, cwd=folder, check=True, capture_output=True)
    return (folder / name).read_bytes()


def imports_payload(libeay_exports, program_imports, ssleay_imports=(), library="libeay32.dll"):
    """The files of a payload whose main program (tool.exe) and ssleay32.dll import these from
    `library`, which libeay32.dll exports `libeay_exports` under its own name."""
    return {"tool.exe": linked("tool.exe", imports=program_imports, library=library),
            "libeay32.dll": linked("libeay32.dll", exports=libeay_exports),
            "ssleay32.dll": linked("ssleay32.dll", exports=("marker",), imports=ssleay_imports)}


# Exported by name with an ordinal (1), and by ordinal alone (7), as OpenSSL 1.0.2's libraries do.
EXPORTS = ("alpha @1", "beta @7 NONAME")
TOOL_PAYLOAD = ("{dir}/tool.exe", "{dir}/libeay32.dll", "{dir}/ssleay32.dll")


def named(name, code_page="1252"):
    return payload(name=name) + ["-DLAUNCHER_CODE_PAGE=" + code_page]


def version_strings(**strings):
    """A crafted main program with a version resource of these strings."""
    resource = pe_resources.version_resource(strings, (1, 0, 0, 0), (1, 0, 0, 0))
    return crafted.pe(crafted.resource_tree({crafted.RT_VERSION: {1: {1033: resource}}}))


class Note(str):
    """A row's text that a successful configure step prints."""


class Unsaid(str):
    """A row's text that a successful configure step does not print."""


# One row per input: its label, the files it needs (name: bytes, a size for a sparse file, or
# both: the bytes, then zeros up to the size), its options ({dir} is the row's folder), and
# what the configure step gives: a message (it fails; the text names the variable, the file
# and the rule), None (it succeeds), a Note (it succeeds and says so), or Unsaid (it succeeds
# and does not say so).
SEMICOLON_DIR = "a;b"
DEMO = Path(os.environ["PAYLOAD_MAIN_PROGRAM"])
DEMO_MAIN_PROGRAM = str(DEMO)
DEMO_LIBEAY, DEMO_SSLEAY = os.environ["PAYLOAD_LIBEAY"], os.environ["PAYLOAD_SSLEAY"]
DEMO_LANGUAGE_FILE = os.environ["PAYLOAD_LANGUAGE_FILE"]
MAX_PAYLOAD = 2000000000
LONGEST_NAME = 219
LONG_VERSION = "9" * 4301
ICON_IMAGE = b"\x89PNG image" * 4
AMD64_PAYLOAD = ("{dir}/tool.exe", "{dir}/libeay32.dll", "{dir}/ssleay32.dll")


def input_rows():
    demo = DEMO.read_bytes()
    libraries = sum(Path(f).stat().st_size for f in (DEMO_LIBEAY, DEMO_SSLEAY))
    # The launcher's face, manifest and code, counted at their largest.
    rest = pe_resources.MAX_FACE_AND_CODE_BYTES + (SOURCE_DIR / "payload" / "launcher.manifest").stat().st_size
    others = libraries + Path(DEMO_LANGUAGE_FILE).stat().st_size + rest
    text = b"This file is no program.\n"
    good_icon = crafted.ico((16, ICON_IMAGE), (32, ICON_IMAGE))
    amd64 = {"tool.exe": compiled("amd64", "tool.exe"), "libeay32.dll": compiled("amd64", "libeay32.dll"),
             "ssleay32.dll": compiled("amd64", "ssleay32.dll")}
    # One image of 4 KiB, and as many different ones as an icon may hold, and one more.
    image = b"\x28" + bytes(4095)
    images = [b"%d" % i + bytes(60) for i in range(pe_resources.MAX_ICON_IMAGES + 1)]
    # Twenty different images of 100 KiB: twice what the launcher's icon may hold.
    large = [b"%d" % i + bytes(100 << 10) for i in range(20)]
    large_bytes = sum(len(image) for image in large)
    tool = compiled("i386", "tool.exe")
    # An icon group that says it has five images and holds one.
    short_group = struct.pack("<HHH", 0, 1, 5) + crafted.icon_group((16, 1))[6:]
    short = crafted.pe(crafted.resource_tree({crafted.RT_GROUP_ICON: {1: {1033: short_group}},
                                              crafted.RT_ICON: {1: {1033: ICON_IMAGE}}}))
    signers = {}
    for name, password in (("a", None), ("b", None)):
        folder = FIXTURE_DIR / ("signer-" + name)
        folder.mkdir(exist_ok=True)
        signers[name] = [path.read_bytes() for path in crafted.throwaway_signer(folder, password)]
    main = "-DLAUNCHER_MAIN_PROGRAM={dir}/"
    return [
        # The main program.
        ("main program is text", {"text.exe": text}, payload("{dir}/text.exe"),
         "LAUNCHER_MAIN_PROGRAM: {dir}/text.exe: not a PE file"),
        ("main program cut in its section table", {"cut.exe": demo[:0x200]}, payload("{dir}/cut.exe"),
         "LAUNCHER_MAIN_PROGRAM: {dir}/cut.exe: truncated"),
        ("main program cut in its last section", {"cut.exe": demo[:-700]}, payload("{dir}/cut.exe"),
         "LAUNCHER_MAIN_PROGRAM: {dir}/cut.exe: truncated: the file ends inside its section .reloc"),
        ("main program cut in its certificate table", {"signed.exe": crafted.with_certificate_past_the_end(demo)},
         payload("{dir}/signed.exe"), "LAUNCHER_MAIN_PROGRAM: {dir}/signed.exe: truncated: the file ends inside "
                                       "its certificate table"),
        ("main program whose resource directories share subdirectories",
         {"shared.exe": crafted.pe(crafted.shared_directories(2000))}, payload("{dir}/shared.exe"),
         "LAUNCHER_MAIN_PROGRAM: {dir}/shared.exe: damaged: a resource directory is reached twice"),
        ("main program with more resource entries than any program",
         {"many.exe": crafted.pe(crafted.many_entries(0x1FFFE))}, payload("{dir}/many.exe"),
         "LAUNCHER_MAIN_PROGRAM: {dir}/many.exe: damaged: more than 65536 resource directory entries"),
        ("main program that does not exist", {}, payload("/no/such/Quorvane.exe"),
         "LAUNCHER_MAIN_PROGRAM: no such file: /no/such/Quorvane.exe"),
        ("main program in a folder with a semicolon", {SEMICOLON_DIR + "/Quorvane.exe": demo},
         payload("{dir}/" + SEMICOLON_DIR + "/Quorvane.exe"),
         "LAUNCHER_MAIN_PROGRAM: the path must not contain a semicolon, which CMake takes for a list separator; "
         "rename the file or its folder: {dir}/" + SEMICOLON_DIR + "/Quorvane.exe"),
        # As given: a relative path is not made absolute part by part.
        ("library given by a relative path with a semicolon", {}, payload(libeay="semi;colon/libeay32.dll"),
         "LAUNCHER_LIBEAY: the path must not contain a semicolon, which CMake takes for a list separator; "
         "rename the file or its folder: semi;colon/libeay32.dll"),
        ("launcher one byte over the limit", {"big.exe": MAX_PAYLOAD - others + 1}, payload("{dir}/big.exe"),
         "LAUNCHER_MAIN_PROGRAM: {dir}/big.exe: the launcher would take up to %d bytes (LAUNCHER_MAIN_PROGRAM %d, "
         % (MAX_PAYLOAD + 1, MAX_PAYLOAD - others + 1)),
        ("launcher at the limit", {"big.exe": (demo, MAX_PAYLOAD - others)}, payload("{dir}/big.exe"), None),
        # The largest file is blamed, whichever it is.
        ("language file that makes the launcher one byte too large",
         {"big.ini": MAX_PAYLOAD - libraries - len(demo) - rest + 1}, payload(language_file="{dir}/big.ini"),
         "LAUNCHER_LANGUAGE_FILE: {dir}/big.ini: the launcher would take up to %d bytes" % (MAX_PAYLOAD + 1)),
        ("main program whose icon group of 8000 images all hold the same 4 KiB", {"icons.exe": crafted.pe(
            crafted.resource_tree({crafted.RT_GROUP_ICON: {1: {1033: crafted.icon_group(
                *[(32, i) for i in range(1, 8001)])}}, crafted.RT_ICON: {i: {1033: image} for i in range(1, 8001)}}))},
         payload("{dir}/icons.exe"), None),
        ("main program whose icon group holds more different images than an icon may", {"icons.exe": crafted.pe(
            crafted.resource_tree({crafted.RT_GROUP_ICON: {1: {1033: crafted.icon_group(
                *[(32, i + 1) for i in range(len(images))])}},
                crafted.RT_ICON: {i + 1: {1033: data} for i, data in enumerate(images)}}))},
         payload("{dir}/icons.exe"),
         Note("LAUNCHER_MAIN_PROGRAM: {dir}/icons.exe: its first icon group holds more than 64 different images, "
              "more than any icon needs: the launcher's icon takes its first 64")),
        ("main program whose version strings do not fit",
         {"long.exe": version_strings(ProductName="P", CompanyName="c" * 30000)}, payload("{dir}/long.exe"),
         Note("LAUNCHER_MAIN_PROGRAM: {dir}/long.exe: its CompanyName takes 30000 UTF-16 units, more than the "
              "4000 that fit in the launcher's version resource: the launcher shows its own version strings")),
        # The payload as a set.
        ("main program alone", {}, [main + "x.exe"],
         "LAUNCHER_LIBEAY, LAUNCHER_SSLEAY, LAUNCHER_LANGUAGE_FILE, LAUNCHER_LANGUAGE_NAME: not given, though "
         "LAUNCHER_MAIN_PROGRAM is"),
        ("language name alone", {}, ["-DLAUNCHER_LANGUAGE_NAME=English.ini"],
         "LAUNCHER_MAIN_PROGRAM, LAUNCHER_LIBEAY, LAUNCHER_SSLEAY, LAUNCHER_LANGUAGE_FILE: not given"),
        ("the demo's language name alone: the demo payload", {}, ["-DLAUNCHER_LANGUAGE_NAME=ChineseSimplified.ini"],
         None),
        ("language name left empty", {}, payload(name=""), "LAUNCHER_LANGUAGE_NAME: not given"),
        ("no libraries: empty files", {"none.dll": b""}, payload(libeay="{dir}/none.dll", ssleay="{dir}/none.dll"),
         None),
        ("libraries that are no PE files", {"data.dll": text}, payload(libeay="{dir}/data.dll", ssleay="{dir}/data.dll"),
         None),
        # The machine types, and the libraries by the names their export directories give them.
        ("64-bit main program with 64-bit libraries", amd64, payload(*AMD64_PAYLOAD),
         Note("LAUNCHER_MAIN_PROGRAM: {dir}/tool.exe: a program for AMD64 (64-bit x86), not for i386 (32-bit x86) "
              "as the launcher is: the launcher can start it only on 64-bit Windows")),
        ("32-bit library with a 64-bit main program", amd64, payload(*AMD64_PAYLOAD[:2], DEMO_SSLEAY),
         "LAUNCHER_SSLEAY: %s: a library for i386 (32-bit x86), but LAUNCHER_MAIN_PROGRAM is a program for "
         "AMD64 (64-bit x86): the main program cannot load it" % DEMO_SSLEAY),
        ("64-bit library with a 32-bit main program", amd64, payload(libeay="{dir}/libeay32.dll"),
         "LAUNCHER_LIBEAY: {dir}/libeay32.dll: a library for AMD64 (64-bit x86), but LAUNCHER_MAIN_PROGRAM is a "
         "program for i386 (32-bit x86): the main program cannot load it"),
        ("the two libraries swapped", {}, payload(libeay=DEMO_SSLEAY, ssleay=DEMO_LIBEAY),
         "LAUNCHER_LIBEAY: %s: its export directory names it ssleay32.dll, the library of LAUNCHER_SSLEAY: "
         "LAUNCHER_LIBEAY and LAUNCHER_SSLEAY look swapped" % DEMO_SSLEAY),
        ("a library named as the other in capitals", {"x.dll": compiled("i386", "LIBEAY32.DLL")},
         payload(ssleay="{dir}/x.dll"), "LAUNCHER_SSLEAY: {dir}/x.dll: its export directory names it LIBEAY32.DLL, "
                                        "the library of LAUNCHER_LIBEAY"),
        # A main program that imports nothing, so that only the names count.
        ("a library named otherwise", {"x.dll": compiled("i386", "libcrypto-1_1.dll"), "tool.exe": tool},
         payload("{dir}/tool.exe", "{dir}/x.dll", "{dir}/x.dll"), None),
        ("a library without an export directory", {"x.dll": crafted.pe(dll=True), "tool.exe": tool},
         payload("{dir}/tool.exe", libeay="{dir}/x.dll"), None),
        # What each file is.
        ("a library as the main program", {"tool.dll": compiled("i386", "tool.dll")}, payload("{dir}/tool.dll"),
         "LAUNCHER_MAIN_PROGRAM: {dir}/tool.dll: a library (its file header has the DLL flag), not a program: "
         "Windows cannot start it"),
        ("a program as a library", {"tool.exe": tool}, payload(ssleay="{dir}/tool.exe"),
         "LAUNCHER_SSLEAY: {dir}/tool.exe: a program (its file header has no DLL flag), not a library: the main "
         "program cannot load it"),
        ("a main program of machine 0x1234", {"odd.exe": crafted.patched(tool, machine=0x1234)},
         payload("{dir}/odd.exe"), "LAUNCHER_MAIN_PROGRAM: {dir}/odd.exe: a file for machine type 0x1234, which no "
                                   "Windows starts that runs the launcher (i386, AMD64 and ARM64 do)"),
        ("a library for 32-bit ARM", {"arm.dll": crafted.patched(Path(DEMO_LIBEAY).read_bytes(), machine=0x1C4)},
         payload(libeay="{dir}/arm.dll"), "LAUNCHER_LIBEAY: {dir}/arm.dll: a file for ARM (32-bit), which no "
                                          "Windows starts"),
        ("an i386 main program with a PE32+ optional header", {"wide.exe": crafted.patched(tool, magic=0x20B)},
         payload("{dir}/wide.exe"), "LAUNCHER_MAIN_PROGRAM: {dir}/wide.exe: its file header says i386 (32-bit x86), "
                                    "but its optional header is PE32+ (64-bit)"),
        ("an AMD64 library with a PE32 optional header",
         dict(amd64, **{"libeay32.dll": crafted.patched(amd64["libeay32.dll"], magic=0x10B)}),
         payload(*AMD64_PAYLOAD), "LAUNCHER_LIBEAY: {dir}/libeay32.dll: its file header says AMD64 (64-bit x86), "
                                  "but its optional header is PE32 (32-bit)"),
        # What the main program and ssleay32.dll import from libeay32.dll, it must export.
        ("imports by name and by ordinal that the library exports",
         imports_payload(EXPORTS, ("alpha", "beta @7 NONAME"), ssleay_imports=("beta @7 NONAME",)),
         payload(*TOOL_PAYLOAD), None),
        ("an import by name that the library lacks, from LIBEAY32.dll in capitals",
         imports_payload(EXPORTS, ("alpha", "gamma", "beta @7 NONAME"), library="LIBEAY32.dll"),
         payload(*TOOL_PAYLOAD), "LAUNCHER_LIBEAY: {dir}/libeay32.dll: does not export the function that "
                                 "LAUNCHER_MAIN_PROGRAM ({dir}/tool.exe) imports from LIBEAY32.dll: gamma; the "
                                 "system's loader refuses"),
        ("an import by ordinal that the library lacks, beside one by an ordinal it has",
         imports_payload(EXPORTS, ("alpha", "alpha2 @1 NONAME", "beta2 @9 NONAME")), payload(*TOOL_PAYLOAD),
         "LAUNCHER_LIBEAY: {dir}/libeay32.dll: does not export the function that LAUNCHER_MAIN_PROGRAM "
         "({dir}/tool.exe) imports from libeay32.dll: ordinal 9;"),
        ("an import of the other library that it lacks",
         imports_payload(EXPORTS, ("alpha",), ssleay_imports=("delta", "epsilon @3 NONAME")), payload(*TOOL_PAYLOAD),
         "LAUNCHER_LIBEAY: {dir}/libeay32.dll: does not export 2 functions that LAUNCHER_SSLEAY "
         "({dir}/ssleay32.dll) imports from libeay32.dll: delta, ordinal 3;"),
        ("an import of a library that is no PE file: nothing to check",
         dict(imports_payload(EXPORTS, ("gamma",)), **{"libeay32.dll": text}), payload(*TOOL_PAYLOAD), None),
        ("library that is a folder", {"folder/x": b""}, payload(libeay="{dir}/folder"),
         "LAUNCHER_LIBEAY: no such file"),
        # The language name: the code page, then the launcher's own rule, a row for each part.
        ("name outside the code page", {}, named("\u65e5\u672c\u8a9e.ini"), "cannot be written in code page 1252"),
        ("unknown code page", {}, named("x.ini", "99999"), "code page 99999 is not known"),
        ("name with a backslash", {}, named("..\\evil.ini"),
         "LAUNCHER_LANGUAGE_NAME: the language name '..\\\\evil.ini' holds a character that a file name cannot hold"),
        ("name that is a path", {}, named("Z:/Users/me/notes.ini"), "holds a character that a file name cannot hold"),
        ("name ..", {}, named(".."), "is . or .."),
        ("name ending with a dot", {}, named("lang.ini."), "ends with a dot or a blank"),
        ("name of another packaged file", {}, named("LIBEAY32.dll"), "is the name of another packaged file"),
        ("name of 220 bytes", {}, named("n" * (LONGEST_NAME - 3) + ".ini"), "takes more than 219 bytes"),
        ("name of 220 bytes in code page 936", {}, named("\u7b80" * 108 + ".ini", "936"), "takes more than 219 bytes"),
        ("name of 219 bytes", {}, named("n" * (LONGEST_NAME - 4) + ".ini"), None),
        ("name of 219 bytes in code page 936", {}, named("\u7b80" * 107 + "n.ini", "936"), None),
        ("device name with a blank", {}, named("com1 .ini"), "is a reserved device name"),
        ("device name CONIN$", {}, named("CONIN$"), "is a reserved device name"),
        ("device name CONOUT$", {}, named("conout$.ini"), "is a reserved device name"),
        ("device name COM0", {}, named("COM0.ini"), "is a reserved device name"),
        ("device name LPT0", {}, named("LPT0"), "is a reserved device name"),
        ("device name COM superscript one", {}, named("COM\u00b9.ini"), "is a reserved device name"),
        ("device name LPT superscript three", {}, named("lpt\u00b3"), "is a reserved device name"),
        # Code page 949 writes a superscript in two bytes.
        ("device name COM superscript two in code page 949", {}, named("COM\u00b2.ini", "949"),
         "is a reserved device name"),
        ("name COM1x", {}, named("COM1x.ini"), None),
        # The bytes of code page 1252's superscript two are a Cyrillic letter in 1251.
        ("name COM and a Cyrillic letter in code page 1251", {}, named("COM\u0406.ini", "1251"), None),
        ("name with a semicolon", {}, named("lang;v2.ini"), None),
        ("name with a trail byte like a backslash in code page 936", {}, named("\u4e57.ini", "936"), None),
        ("name with blanks and dots", {}, named("Chinese Simplified.v2.ini"), None),
        # The icon.
        ("icon that is no .ico file", {"icon.ico": text}, ["-DLAUNCHER_ICON={dir}/icon.ico"],
         "LAUNCHER_ICON: {dir}/icon.ico: not an .ico file"),
        ("icon with more images than the file holds", {"icon.ico": crafted.ico((16, ICON_IMAGE), count=9)},
         ["-DLAUNCHER_ICON={dir}/icon.ico"],
         "LAUNCHER_ICON: {dir}/icon.ico: truncated: the file ends inside its list of 9 images"),
        ("icon image past the end", {"icon.ico": good_icon[:-len(ICON_IMAGE)]},
         ["-DLAUNCHER_ICON={dir}/icon.ico"], "LAUNCHER_ICON: {dir}/icon.ico: truncated: image 2 of 2 ends past "
                                             "the end of the file"),
        ("icon with a cut image", {"icon.ico": good_icon[:-1]}, ["-DLAUNCHER_ICON={dir}/icon.ico"],
         "LAUNCHER_ICON: {dir}/icon.ico: truncated: image 2 of 2"),
        ("icon with an empty image", {"icon.ico": crafted.ico((16, ICON_IMAGE), (32, b""))},
         ["-DLAUNCHER_ICON={dir}/icon.ico"], "LAUNCHER_ICON: {dir}/icon.ico: damaged: image 2 of 2 is empty"),
        ("icon in a folder with a semicolon", {SEMICOLON_DIR + "/icon.ico": good_icon},
         ["-DLAUNCHER_ICON={dir}/" + SEMICOLON_DIR + "/icon.ico"],
         "LAUNCHER_ICON: the path must not contain a semicolon, which CMake takes for a list separator; rename the "
         "file or its folder: {dir}/" + SEMICOLON_DIR + "/icon.ico"),
        ("icon of two images", {"icon.ico": good_icon}, ["-DLAUNCHER_ICON={dir}/icon.ico"], None),
        ("icon with more different images than an icon may", {"icon.ico": crafted.ico(*[(16, i) for i in images])},
         ["-DLAUNCHER_ICON={dir}/icon.ico"],
         Note("LAUNCHER_ICON: {dir}/icon.ico: the icon holds more than 64 different images, more than any icon "
              "needs: the launcher's icon takes its first 64")),
        ("icon of twenty large different images", {"icon.ico": crafted.ico(*[(0, i) for i in large])},
         ["-DLAUNCHER_ICON={dir}/icon.ico"],
         Note("LAUNCHER_ICON: {dir}/icon.ico: the images taken from the icon hold %d bytes, more than the "
              "1048576 that the launcher's icon may hold: it leaves out the 10 largest and keeps 10" % large_bytes)),
        ("main program whose icon group holds twenty large different images", {"icons.exe": crafted.pe(
            crafted.resource_tree({crafted.RT_GROUP_ICON: {1: {1033: crafted.icon_group(
                *[(0, i + 1) for i in range(len(large))])}},
                crafted.RT_ICON: {i + 1: {1033: data} for i, data in enumerate(large)}}))},
         payload("{dir}/icons.exe"),
         Note("LAUNCHER_MAIN_PROGRAM: {dir}/icons.exe: the images taken from its first icon group hold %d "
              "bytes, more than the 1048576 that the launcher's icon may hold: it leaves out the 10 largest"
              % large_bytes)),
        ("main program whose icon group is cut short", {"short.exe": short}, payload("{dir}/short.exe"),
         Note("LAUNCHER_MAIN_PROGRAM: {dir}/short.exe: its first icon group cannot be read (damaged: a short icon "
              "group): the launcher shows the drawn icon")),
        ("main program whose icon group is cut short, with an icon given",
         {"short.exe": short, "icon.ico": good_icon}, payload("{dir}/short.exe") + ["-DLAUNCHER_ICON={dir}/icon.ico"],
         Unsaid("icon group")),
        # The version strings.
        ("product name with a line break", {}, ["-DLAUNCHER_PRODUCT_NAME=Quorvane\nPortable"],
         "LAUNCHER_PRODUCT_NAME: holds a control character"),
        ("product version with a tab", {}, ["-DLAUNCHER_PRODUCT_VERSION=4.2\tbeta"],
         "LAUNCHER_PRODUCT_VERSION: holds a control character"),
        # The C1 controls (U+0085 is a line break) and the line and paragraph separators.
        ("product name with U+0085", {}, ["-DLAUNCHER_PRODUCT_NAME=Quorvane\u0085Portable"],
         "LAUNCHER_PRODUCT_NAME: holds a control character (U+0085"),
        ("product name with U+009F", {}, ["-DLAUNCHER_PRODUCT_NAME=Quorvane\u009f"],
         "LAUNCHER_PRODUCT_NAME: holds a control character (U+009F"),
        ("product version with U+2028", {}, ["-DLAUNCHER_PRODUCT_VERSION=4.2\u2028beta"],
         "LAUNCHER_PRODUCT_VERSION: holds a control character (U+2028"),
        ("product version with U+2029", {}, ["-DLAUNCHER_PRODUCT_VERSION=4.2\u2029"],
         "LAUNCHER_PRODUCT_VERSION: holds a control character (U+2029"),
        ("product name with U+00A0 and U+2027", {}, ["-DLAUNCHER_PRODUCT_NAME=Quorvane\u00a0\u2027Portable"], None),
        ("product version of 4301 digits", {}, ["-DLAUNCHER_PRODUCT_VERSION=" + LONG_VERSION],
         "LAUNCHER_PRODUCT_VERSION: takes 4301 UTF-16 units, more than the 4000 that fit in the version resource"),
        ("product name of 16400 characters", {}, ["-DLAUNCHER_PRODUCT_NAME=" + "n" * 16400],
         "LAUNCHER_PRODUCT_NAME: takes 16400 UTF-16 units, more than the 3991 that fit"),
        ("longest product name and version", {}, ["-DLAUNCHER_PRODUCT_NAME=" + "n" * 3991,
                                                 "-DLAUNCHER_PRODUCT_VERSION=" + "9" * 4000], None),
        ("product name with a semicolon", {}, ["-DLAUNCHER_PRODUCT_NAME=Quorvane; the tool"], None),
        # Signing.
        ("certificate without a key", {"cert.pem": text}, ["-DLAUNCHER_SIGN_CERT={dir}/cert.pem"],
         "LAUNCHER_SIGN_CERT and LAUNCHER_SIGN_KEY: give both, or neither"),
        ("a key of another certificate", {"cert.pem": signers["a"][0], "key.pem": signers["b"][1]},
         ["-DLAUNCHER_SIGN_CERT={dir}/cert.pem", "-DLAUNCHER_SIGN_KEY={dir}/key.pem"],
         "LAUNCHER_SIGN_KEY: {dir}/key.pem: not the private key of the certificate in LAUNCHER_SIGN_CERT "
         "({dir}/cert.pem)"),
        ("a time-stamp URL that is no http(s) URL", {"cert.pem": signers["a"][0], "key.pem": signers["a"][1]},
         ["-DLAUNCHER_SIGN_CERT={dir}/cert.pem", "-DLAUNCHER_SIGN_KEY={dir}/key.pem",
          "-DLAUNCHER_SIGN_TIMESTAMP_URL=timestamp.example.com"],
         "LAUNCHER_SIGN_TIMESTAMP_URL: 'timestamp.example.com' is no http or https URL"),
        ("the certificate's own key and an https time-stamp URL",
         {"cert.pem": signers["a"][0], "key.pem": signers["a"][1]},
         ["-DLAUNCHER_SIGN_CERT={dir}/cert.pem", "-DLAUNCHER_SIGN_KEY={dir}/key.pem",
          "-DLAUNCHER_SIGN_TIMESTAMP_URL=https://timestamp.example.com:8443/tsa"], None),
    ]


def run_row(row, folder):
    """Configures the project for one row in a folder of its own; the output and the time."""
    label, files, options, _ = row
    for name, data in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        data, size = (data, None) if isinstance(data, bytes) else (b"", data) if isinstance(data, int) else data
        with open(path, "wb") as f:
            f.write(data)
            if size is not None:
                f.truncate(size)
    start = time.monotonic()
    done = configure(SOURCE_DIR, folder / "build", *(o.replace("{dir}", str(folder)) for o in options))
    return done, time.monotonic() - start


class BuildInputs(unittest.TestCase):
    """Every bad build input stops the configure step with a message that names its variable,
    its file and the rule it breaks; the good neighbours of each configure."""

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="configure-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_each_input_stops_the_configure_step_with_its_message_or_configures(self):
        rows = input_rows()
        folders = [self.dir / ("row%02d" % i) for i in range(len(rows))]
        # One configure run per row; they are independent, so several run at once.
        with concurrent.futures.ThreadPoolExecutor(max(2, (os.cpu_count() or 2) // 2)) as pool:
            results = list(pool.map(run_row, rows, folders))
        for (label, _, _, message), folder, (done, seconds) in zip(rows, folders, results):
            with self.subTest(label):
                output = " ".join((done.stdout + done.stderr).split())
                self.assertNotIn("Traceback", output)
                if isinstance(message, Unsaid):
                    self.assertEqual(done.returncode, 0, output)
                    self.assertNotIn(message.replace("{dir}", str(folder)), output)
                elif message is None or isinstance(message, Note):
                    self.assertEqual(done.returncode, 0, output)
                    self.assertIn((message or "").replace("{dir}", str(folder)), output)
                else:
                    self.assertNotEqual(done.returncode, 0, output)
                    self.assertIn(message.replace("{dir}", str(folder)), output)
            print("%5.1f s  %s" % (seconds, label), file=sys.stderr)


class LanguageNameEntry(unittest.TestCase):
    def test_name_is_stored_in_the_target_code_page_with_one_nul(self):
        cases = [
            ("ChineseSimplified.ini", "1252", b"ChineseSimplified.ini\0"),
            ("Fran\u00e7ais.ini", "1252", b"Fran\xe7ais.ini\0"),
            ("\u7b80\u4f53\u4e2d\u6587.ini", "936", "\u7b80\u4f53\u4e2d\u6587".encode("gbk") + b".ini\0"),
            ("\u65e5\u672c\u8a9e.ini", "932", "\u65e5\u672c\u8a9e".encode("cp932") + b".ini\0"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for name, code_page, expected in cases:
                with self.subTest(name=name, code_page=code_page):
                    output = Path(folder) / "name.bin"
                    subprocess.run([sys.executable, str(WRITE_LANGUAGE_NAME), "--name", name,
                                    "--code-page", code_page, "--output", str(output)], check=True)
                    self.assertEqual(output.read_bytes(), expected)


if __name__ == "__main__":
    unittest.main()
