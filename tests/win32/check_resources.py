#!/usr/bin/env python3
"""Reads the built program's resources back: its version (as git describe gives it, and its four
numbers in the fixed fields), its names, publisher and licence, the icon
(every picture of data/icons/melodane.ico, byte for byte) and the manifest that lets it run
on Windows 7 to 11 with visual styles and per-monitor DPI.

    check_resources.py PROGRAM.exe VERSION X.Y.Z.N melodane.ico
"""
import struct
import sys

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SUPPORTED_OS = {
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}

faults = []


def expect(condition, message):
    if not condition:
        faults.append(message)


def resources(pe, kind):
    """{id: data} of one resource type, the first language of each."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != kind:
            continue
        for item in entry.directory.entries:
            language = item.directory.entries[0].data.struct
            found[item.id] = pe.get_data(language.OffsetToData, language.Size)
    return found


def ico_images(path):
    """[(width, height, image bytes)] of an .ico file; 0 in the directory means 256."""
    with open(path, "rb") as ico:
        data = ico.read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    assert kind == 1, f"{path} is not an icon"
    images = []
    for n in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * n)
        images.append((width or 256, height or 256, data[offset:offset + size]))
    return images


def check_version(pe, version, fixed_version):
    numbers = [int(n) for n in fixed_version.split(".")]
    expect(len(numbers) == 4 and version.startswith(".".join(map(str, numbers[:3]))),
           f"fixed version {fixed_version} for {version}")
    numbers += [0, 0, 0, 0]
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        faults.append("no version resource")
        return
    fixed = pe.VS_FIXEDFILEINFO[0]
    for name, ms, ls in (("file", fixed.FileVersionMS, fixed.FileVersionLS),
                         ("product", fixed.ProductVersionMS, fixed.ProductVersionLS)):
        got = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
        expect(got == numbers[:4], f"fixed {name} version {got}, not {numbers[:4]}")
    strings = {}
    for info in pe.FileInfo[0]:
        for table in getattr(info, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    print("version strings:", strings)
    for key, value in (("ProductName", "Melodane"), ("FileVersion", version),
                       ("ProductVersion", version), ("OriginalFilename", "Melodane.exe"),
                       ("CompanyName", "The Melodane developers")):
        expect(strings.get(key) == value, f"{key} is {strings.get(key)!r}, not {value!r}")
    description = strings.get("FileDescription", "")
    expect(description.startswith("Melodane "), f"FileDescription {description!r}")
    copyright_ = strings.get("LegalCopyright", "")
    expect("The Melodane developers" in copyright_ and "GPL-3.0-or-later" in copyright_,
           f"LegalCopyright {copyright_!r}")


def check_icon(pe, ico):
    groups = resources(pe, RT_GROUP_ICON)
    icons = resources(pe, RT_ICON)
    expect(groups, "no icon")
    if not groups:
        return
    # The shell shows the group with the lowest id.
    group = groups[min(groups)]
    _, _, count = struct.unpack_from("<HHH", group, 0)
    pictures = {}
    for n in range(count):
        width, height, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * n)
        pictures[(width or 256, height or 256)] = icons.get(icon_id)
    expected = {(w, h): image for w, h, image in ico_images(ico)}
    print("icon sizes:", sorted(w for w, _ in pictures))
    expect(sorted(pictures) == sorted(expected), f"icon sizes {sorted(pictures)}")
    for size in (16, 32, 48, 256):
        expect((size, size) in pictures, f"no {size}x{size} icon")
    for size, image in expected.items():
        expect(pictures.get(size) == image, f"the {size[0]}px icon is not the .ico's picture")


def check_manifest(pe):
    manifests = resources(pe, RT_MANIFEST)
    expect(1 in manifests, "no manifest with id 1 (CREATEPROCESS_MANIFEST_RESOURCE_ID)")
    text = manifests.get(1, b"").decode("utf-8").lower()
    for system, guid in SUPPORTED_OS.items():
        expect(guid in text, f"the manifest does not name {system}")
    for needed in ("microsoft.windows.common-controls", "<dpiaware", ">true/pm<",
                   "<dpiawareness", "permonitorv2"):
        expect(needed in text, f"the manifest lacks {needed}")


def main():
    program, version, fixed_version, ico = sys.argv[1:5]
    pe = pefile.PE(program)
    check_version(pe, version, fixed_version)
    check_icon(pe, ico)
    check_manifest(pe)
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
