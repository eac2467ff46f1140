#!/usr/bin/env python3
"""Reads the package for the halls back: the program as built and stripped (no debug
sections, a link to its debug file), the licences of the program (GPL-3.0) and of libmpg123
(LGPL-2.1, with where its source is, its Debian version and the patches applied, in order), and a read-me that Notepad on Windows 7 shows (UTF-8
with a BOM, CRLF line ends), Chinese first and English below, each naming the four keys,
sysmp3.ini and which of its encodings travel between code pages, the warning for an unsigned
download, the licence files, the oldest Windows it runs on, the source archive and
SHA256SUMS beside the zip, and how to link another libmpg123.

    check_dist.py Melodane-VERSION-win64.zip PROGRAM.exe VERSION MPG123_DIR
"""
import os
import re
import sys
import zipfile

import pefile

faults = []
CONTENTS = ["LGPL-2.1.txt", "LICENSE.txt", "Melodane.exe", "README.txt", "libebur128-LICENSE.txt",
            "libmpg123-LICENSE.txt"]
# Each licence file and the words of its title page.
LICENSES = {"LICENSE.txt": ("GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007"),
            "LGPL-2.1.txt": ("GNU LESSER GENERAL PUBLIC LICENSE", "Version 2.1, February 1999")}


def expect(condition, message):
    if not condition:
        faults.append(message)


def section_names(image):
    """The sections' names, the long ones (/N) read from the COFF string table."""
    pe = pefile.PE(data=image, fast_load=True)
    header = pe.FILE_HEADER
    strings = header.PointerToSymbolTable + header.NumberOfSymbols * 18
    names = []
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode("ascii", errors="replace")
        if name.startswith("/") and name[1:].isdigit():
            start = strings + int(name[1:])
            name = image[start:image.index(b"\0", start)].decode("ascii", errors="replace")
        names.append(name)
    return names


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as lines:
        return [line.strip() for line in lines if line.strip()]


def main():
    package, program, version, mpg123 = sys.argv[1:5]
    mpg123_version = read_lines(os.path.join(mpg123, "VERSION"))
    patches = read_lines(os.path.join(mpg123, "PATCHES"))
    expect(package.endswith(f"Melodane-{version}-win64.zip"), f"package named {package}")
    with zipfile.ZipFile(package) as archive:
        names = sorted(archive.namelist())
        expect(names == CONTENTS, f"the package holds {names}")
        with open(program, "rb") as built:
            expect(archive.read("Melodane.exe") == built.read(), "not the program as built")
        if "Melodane.exe" in names:
            sections = section_names(archive.read("Melodane.exe"))
            debug = [name for name in sections if name.startswith(".debug")]
            expect(not debug, f"Melodane.exe is not stripped: {debug}")
            expect(".gnu_debuglink" in sections, "Melodane.exe has no link to its debug file")
        readme = archive.read("README.txt") if "README.txt" in names else b""
        for name, title in LICENSES.items():
            licence = archive.read(name) if name in names else b""
            expect(all(words.encode() in licence[:500] for words in title),
                   f"{name} is not the {title[0]}")
            expect(licence.count(b"\n") > 100 and
                   licence.count(b"\n") == licence.count(b"\r\n"),
                   f"the lines of {name} do not all end in CRLF")
        licence = archive.read("libmpg123-LICENSE.txt") if "libmpg123-LICENSE.txt" in names else b""
        ebur128 = (archive.read("libebur128-LICENSE.txt")
                   if "libebur128-LICENSE.txt" in names else b"")
    expect(b"libebur128" in ebur128 and b"Permission is hereby granted" in ebur128,
           "libebur128-LICENSE.txt does not carry libebur128's notice")
    expect(readme.startswith(b"\xef\xbb\xbf"), "the read-me has no UTF-8 BOM")
    expect(readme.count(b"\n") > 10 and readme.count(b"\n") == readme.count(b"\r\n"),
           "the read-me's lines do not all end in CRLF")
    text = readme[3:].decode("utf-8", errors="replace")
    expect("\ufffd" not in text, "the read-me is not UTF-8")
    english_at = text.find("\r\nEnglish\r\n")
    expect(english_at > 0, "no English part below")
    chinese, english = text[:english_at], text[english_at:]
    expect(version in chinese.splitlines()[0], "the version is not on the first line")
    licences = ("LICENSE.txt", "GPL-3.0-or-later", "LGPL-2.1.txt", "libmpg123-LICENSE.txt",
                f"Melodane-{version}-source.tar.gz", "SHA256SUMS", "third_party/mpg123",
                "third_party/ebur128",
                "-DMELODANE_MPG123_WIN32_DIR=")
    # What a user of the zip looks for in it: the large display, the settings, the fade and
    # the log, in both parts.
    features = ("大屏显示", "设置…", "FadeOut", "KeyDisplay", "请按键…", "交换", "MELODANE_LOG=1",
                "DebugView", "不是文件夹：")
    for part, name, words in ((chinese, "Chinese", ("播放 / 停止", "暂停 / 继续", "上一首", "下一首",
                                                      "sysmp3.ini", "Windows 7 SP1", "64 位",
                                                      "UTF-8", "UTF-16", "GBK", "代码页相同",
                                                      "没有数字签名", "仍要运行", "淡出") +
                                                     licences + features),
                              (english, "English", ("play / stop", "pause / continue",
                                                    "previous song", "next song", "sysmp3.ini",
                                                    "Windows 7 SP1", "64-bit", "UTF-8", "UTF-16",
                                                    "GBK", "same code page", "no digital signature",
                                                    "Run anyway", "fade") + licences + features)):
        for word in words + tuple("→←↑↓"):
            expect(word in part, f"the {name} part does not say {word!r}")
    # libmpg123 is linked in: the LGPL's text, and which Debian source package it came from.
    licence = licence.decode("utf-8", errors="replace")
    expect(licence.startswith("\ufeff") and "\n" in licence and "\r\n" in licence,
           "the libmpg123 licence is not a Notepad text")
    expect("GNU LESSER GENERAL PUBLIC LICENSE" in licence and "Version 2.1" in licence,
           "the libmpg123 licence does not hold the LGPL 2.1")
    expect(re.search(r"Debian's mpg123 source package, version \S*\d", licence) is not None,
           "the libmpg123 licence does not say where its source is")
    expect(f"in Melodane-{version}-source.tar.gz (third_party/mpg123)" in licence,
           "the libmpg123 licence does not name the source archive")
    for wanted in mpg123_version:
        expect(f"version {wanted}:" in licence and f"mpg123_{wanted}.dsc" in licence,
               f"the libmpg123 licence does not say the package version {wanted}")
    # Every patch named, in the order applied; none named that was not.
    listed = re.findall(r"^  (\S+\.(?:patch|diff))\r?$", licence, re.MULTILINE)
    expect(listed == patches, f"the libmpg123 licence lists the patches {listed}, not {patches}")
    for fault in faults:
        print("FAIL:", fault)
    print(f"{package}: {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
