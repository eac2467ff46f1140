#!/usr/bin/env python3
"""Writes a .zip whose bytes depend on the files' names and contents alone: the entries in
name order, each dated SOURCE_DATE_EPOCH (UTC), with a fixed mode (0755 where the file is
executable, else 0644) and no owner, access or change time.

    write_zip.py ZIP FOLDER EPOCH      every file directly in FOLDER
"""
import os
import sys
import time
import zipfile


def main():
    target, folder, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    # A zip's dates are DOS dates, which begin in 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    names = sorted(name for name in os.listdir(folder)
                   if os.path.isfile(os.path.join(folder, name)))
    partial = target + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in names:
            path = os.path.join(folder, name)
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            with open(path, "rb") as source:
                archive.writestr(entry, source.read(), compresslevel=9)
    os.replace(partial, target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
