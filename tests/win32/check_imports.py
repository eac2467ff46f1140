#!/usr/bin/env python3
"""Fails unless the program starts on Windows 7 SP1: it imports only the DLLs and functions of
windows7_exports.txt (no C++ runtime or winpthread DLL beside it, nothing newer than Windows 7)
and asks for no newer subsystem than Windows 7's (6.1).

    check_imports.py OBJDUMP PROGRAM.exe windows7_exports.txt
"""
import re
import subprocess
import sys


def read_exports(path):
    exports, dll = {}, None
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            line = line.split("#", 1)[0].strip()
            if line.startswith("["):
                dll = line.strip("[]").lower()
                exports[dll] = set()
            elif line:
                exports[dll].update(line.split())
    return exports


def imports_of(dump):
    """{dll: [function names, or "ordinal N"]} from objdump -p's import tables."""
    imports, dll = {}, None
    for line in dump.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).lower()
            imports.setdefault(dll, [])
        elif dll and not line.strip():
            dll = None
        elif dll and not line.strip().startswith("vma:"):
            fields = line.split()
            # "<vma> <hint> <name>" by name, "<vma> <ordinal>" (or "<none>") by ordinal
            imports[dll].append(fields[2] if len(fields) >= 3 else "ordinal " + fields[-1])
    return imports


def main():
    objdump, program, listing = sys.argv[1:4]
    dump = subprocess.run([objdump, "-p", program], check=True, capture_output=True,
                          text=True).stdout
    exports = read_exports(listing)
    imports = imports_of(dump)
    faults = []
    if not imports:
        faults.append("no imports found")
    for dll, functions in sorted(imports.items()):
        print(f"imports {dll}: {len(functions)} functions")
        if dll not in exports:
            faults.append(f"{dll}: not one of the Windows 7 DLLs this program may use")
            continue
        faults += [f"{dll}: {f} is not exported by Windows 7 SP1's {dll}"
                   for f in functions if f not in exports[dll]]
    # Functions a DLL would look up only when called are imported all the same.
    delay = re.search(r"Entry d [0-9a-fA-F]+ ([0-9a-fA-F]+) Delay Import Directory", dump)
    if delay and int(delay.group(1), 16) != 0:
        faults.append("has delay-loaded imports, which this check does not read")
    # The loader refuses a program that asks for a newer subsystem than the system's.
    major = re.search(r"MajorSubsystemVersion\s+(\d+)", dump)
    minor = re.search(r"MinorSubsystemVersion\s+(\d+)", dump)
    if not major or not minor:
        faults.append("no subsystem version in the header")
    elif (int(major.group(1)), int(minor.group(1))) > (6, 1):
        faults.append(f"subsystem version {major.group(1)}.{minor.group(1)} is newer than 6.1")
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
