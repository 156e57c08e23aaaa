#!/usr/bin/env python3
"""Checks the structure of the sources: the folders of src/ as layers, and system calls only in
the platform's files.

  check_layers.py SOURCE_DIR    checks src/ and tests/ of SOURCE_DIR; status 1 with one line per
                                finding when there is any
  check_layers.py --self-test   checks that a small tree with one fault of each kind is refused

The rules:
- A file in a folder of src/ includes only headers of its own folder and of the folders below
  it in LAYERS. Folders on the same rung (namesfile and datasource, say) do not include each
  other.
- A file of src/ includes nothing of tests/; only its tests (*_test.cc) may.
- No file of src/ or tests/ but the POSIX files (*-posix.cc) and the desktop toolkit's
  (*-fltk.cc) includes a POSIX-only header or calls a POSIX-only function; likewise Windows
  headers and calls belong in the Windows files (*-win32.cc, *-win32.h) only, and in
  datasource/odbc_calls.h, whose ODBC headers need windows.h before them there.
- Paths reach the system only through src/platform (files.h), which takes them as UTF-8 on
  every system: no other file of src/ but the Linux-only ones (*-posix.cc, *-fltk.cc) uses
  std::filesystem, file streams, std::fopen, std::rename or std::remove, which on Windows read a
  narrow path in the system's code page.
"""

import os
import re
import sys
import tempfile

# The layers from the bottom; folders on one rung are listed together.
LAYERS = [
    ["platform"],
    ["ui"],
    ["diag"],
    ["namesfile", "datasource"],
    ["query", "extract"],
    ["draft"],
    ["app"],
    ["frontend/unattended"],
    ["frontend/terminal", "frontend/desktop"],
    ["main"],
]
RUNG = {folder: rung for rung, folders in enumerate(LAYERS) for folder in folders}

POSIX_HEADERS = re.compile(
    r"^(unistd|spawn|termios|signal|fcntl|dirent|pwd|grp|poll|pthread|dlfcn|glob|fnmatch|"
    r"libgen|syslog|netdb|wordexp|sys/.*|arpa/.*|netinet/.*)\.h$")
WINDOWS_HEADERS = re.compile(
    r"^(windows|winsock2|io|direct|shlobj|shellapi|conio|commdlg|commctrl|winuser|wingdi|"
    r"winbase|wincon|processenv|fileapi|consoleapi|shlwapi)\.h$", re.IGNORECASE)
WINDOWS_CALLS = re.compile(
    r"(?<![\w.>])(?<!\w::)(CreateProcess[AW]?|ShellExecute(?:Ex)?[AW]?|MessageBox[AW]?|"
    r"GetModuleFileName[AW]?|SetCurrentDirectory[AW]?|GetCurrentDirectory[AW]?|SetConsoleMode|"
    r"GetConsoleMode|SetConsoleCtrlHandler|MoveFileEx[AW]?|CreateFile[AW]?|DeleteFile[AW]?|"
    r"GetOpenFileName[AW]?|DialogBoxParam[AW]?|CreateWindowEx[AW]?|_get_osfhandle|_putenv|"
    r"gmtime_s)\s*\(")
# The one header outside the Windows files that includes a Windows header.
WINDOWS_HEADER_EXCEPTIONS = {"src/datasource/odbc_calls.h"}
POSIX_CALLS = re.compile(
    r"(?<![\w.>])(?<!\w::)(fork|vfork|waitpid|wait3|wait4|readlink|posix_spawnp?|execl|execlp|execle|"
    r"execv|execvp|execve|pipe2?|dup2|fcntl|ioctl|isatty|tcgetattr|tcsetattr|kill|killpg|"
    r"sigaction|sigprocmask|getpid|getppid|getuid|geteuid|chdir|getcwd|mkstemps?|mkdtemp|"
    r"fmemopen|popen|pclose|setenv|unsetenv|setrlimit|getrlimit|gmtime_r|localtime_r|realpath|"
    r"lstat|unlink|access|fsync|ftruncate)\s*\(")
NARROW_PATH_HEADERS = re.compile(r"^(filesystem|fstream)$")
NARROW_PATH_CALLS = re.compile(
    r"(?<![\w.>])(std::filesystem|std::[io]?fstream|std::fopen|fopen|std::rename|"
    r"std::remove)\b(?!\.h)")
# Files of src/ outside the platform that may keep a narrow path: desktop/file_choice.cc serves
# only the FLTK chooser (Linux).
NARROW_PATH_EXCEPTIONS = {"src/frontend/desktop/file_choice.cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_SUFFIXES = (".cc", ".h")


def strip_comments_and_strings(text):
    """The code of `text` with comments, string and character literals blanked out."""
    pattern = re.compile(
        r'//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
        re.DOTALL)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def layer_of(path, root):
    """The folder of LAYERS that holds `path` (relative to src/), or None."""
    relative = os.path.relpath(path, os.path.join(root, "src")).replace(os.sep, "/")
    if relative.startswith(".."):
        return None
    parts = relative.split("/")
    for depth in (2, 1):
        folder = "/".join(parts[:depth])
        if folder in RUNG and len(parts) > depth:
            return folder
    return None


def resolve(include, including_file, root):
    """Where a quoted include is found: beside the including file, then in src/, then in tests/
    (the include path of the build)."""
    for base in (os.path.dirname(including_file), os.path.join(root, "src"),
                 os.path.join(root, "tests")):
        candidate = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(candidate):
            return candidate
    return None


def check_file(path, root):
    findings = []
    name = os.path.basename(path)
    relative = os.path.relpath(path, root).replace(os.sep, "/")
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code = strip_comments_and_strings(text)
    posix_file = name.endswith("-posix.cc") or name.endswith("-fltk.cc")
    windows_file = name.endswith("-win32.cc") or name.endswith("-win32.h")
    is_test = name.endswith("_test.cc")
    layer = layer_of(path, root)
    tests_dir = os.path.join(root, "tests")
    narrow_paths_allowed = (layer in (None, "platform") or posix_file or is_test or
                            relative in NARROW_PATH_EXCEPTIONS)

    for match in INCLUDE.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        where = f"{relative}:{line}"
        kind, include = match.group(1), match.group(2)
        if kind == "<":
            if NARROW_PATH_HEADERS.match(include) and not narrow_paths_allowed:
                findings.append(f"{where}: <{include}> outside src/platform: paths go through "
                                "platform/files.h")
            if POSIX_HEADERS.match(include) and not posix_file:
                findings.append(f"{where}: POSIX header <{include}> outside a *-posix.cc file")
            if (WINDOWS_HEADERS.match(include) and not windows_file and
                    relative not in WINDOWS_HEADER_EXCEPTIONS):
                findings.append(f"{where}: Windows header <{include}> outside a *-win32.cc file")
            continue
        target = resolve(include, path, root)
        if target is None:
            continue
        if layer is not None and target.startswith(tests_dir + os.sep) and not is_test:
            findings.append(f"{where}: \"{include}\" of tests/ included by the program")
        target_layer = layer_of(target, root)
        if layer is None or target_layer is None or target_layer == layer:
            continue
        if RUNG[target_layer] >= RUNG[layer]:
            findings.append(f"{where}: {layer} includes \"{include}\" of {target_layer}, "
                            "which is not below it")

    if not posix_file:
        for match in POSIX_CALLS.finditer(code):
            line = code.count("\n", 0, match.start()) + 1
            findings.append(f"{relative}:{line}: POSIX call {match.group(1)}() outside a "
                            "*-posix.cc file")
    if not windows_file:
        for match in WINDOWS_CALLS.finditer(code):
            line = code.count("\n", 0, match.start()) + 1
            findings.append(f"{relative}:{line}: Windows call {match.group(1)}() outside a "
                            "*-win32.cc file")
    if not narrow_paths_allowed:
        for match in NARROW_PATH_CALLS.finditer(code):
            line = code.count("\n", 0, match.start()) + 1
            findings.append(f"{relative}:{line}: {match.group(1)} outside src/platform: paths go "
                            "through platform/files.h")
    return findings


def check_tree(root):
    findings = []
    for top in ("src", "tests"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    findings += check_file(os.path.join(folder, name), root)
    return findings


def self_test():
    """A tree with one fault of each kind, and a file without any: each fault must be found."""
    files = {
        "src/platform/platform.h": "",
        "src/platform/thing-posix.cc": "#include <unistd.h>\nint f() { return getpid(); }\n",
        "src/ui/ui.h": "",
        "src/diag/report.h": '#include "ui/ui.h"\n// fork() in a comment is no call\n',
        "src/namesfile/reader.cc": '#include "datasource/odbc.h"\n',
        "src/datasource/odbc.h": '#include "app/run.h"\n',
        "src/app/run.h": '#include "scripted.h"\n',
        "src/app/run_test.cc": '#include "scripted.h"\n',
        "src/frontend/terminal/ui.cc": '#include <termios.h>\nvoid f() { waitpid(1, 0, 0); }\n',
        "src/main/main.cc": '#include "frontend/terminal/ui.h"\n',
        "src/frontend/terminal/ui.h": "",
        "tests/scripted.h": "",
        "tests/support.cc": 'const char* s = "fork()";\nvoid g() { ::kill(1, 9); }\n',
        "src/platform/thing-win32.cc": "#include <windows.h>\nvoid f() { MessageBoxA(0, 0, 0, 0); }\n",
        "src/datasource/odbc_calls.h": "#include <windows.h>\n#include <sql.h>\n",
        "src/datasource/odbc.cc": "#include <windows.h>\n",
        "src/frontend/desktop/box.cc": "void f() { ::MessageBoxA(0, 0, 0, 0); }\n",
        "src/app/save.cc": "#include <fstream>\nvoid f() { std::ofstream out(\"x\"); }\n",
        "src/extract/file.cc": "void f() { std::filesystem::exists(p); std::fopen(\"x\", \"r\"); }\n",
        "src/platform/files.cc": "#include <filesystem>\nvoid f() { std::fopen(\"x\", \"r\"); }\n",
        "src/frontend/desktop/chooser-fltk.cc": "#include <filesystem>\n",
    }
    expected = [
        "src/namesfile/reader.cc:1: namesfile includes \"datasource/odbc.h\" of datasource",
        "src/datasource/odbc.h:1: datasource includes \"app/run.h\" of app",
        "src/app/run.h:1: \"scripted.h\" of tests/ included by the program",
        "src/frontend/terminal/ui.cc:1: POSIX header <termios.h>",
        "src/frontend/terminal/ui.cc:2: POSIX call waitpid()",
        # `::kill(` calls the system's kill as much as `kill(` does.
        "tests/support.cc:2: POSIX call kill()",
        "src/datasource/odbc.cc:1: Windows header <windows.h>",
        "src/frontend/desktop/box.cc:1: Windows call MessageBoxA()",
        "src/app/save.cc:1: <fstream> outside src/platform",
        "src/app/save.cc:2: std::ofstream outside src/platform",
        "src/extract/file.cc:1: std::filesystem outside src/platform",
        "src/extract/file.cc:1: std::fopen outside src/platform",
    ]
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        findings = check_tree(root)
    missing = [e for e in expected if not any(f.startswith(e) for f in findings)]
    unexpected = [f for f in findings if not any(f.startswith(e) for e in expected)]
    for line in missing:
        print("not found:", line)
    for line in unexpected:
        print("found wrongly:", line)
    return 1 if missing or unexpected else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    findings = check_tree(argv[1])
    for line in findings:
        print(line)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
