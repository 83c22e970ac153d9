#!/usr/bin/env python3
"""Writes a zip of every file under a folder, named by their paths in it.

The same files give the same bytes: entries in sorted order, each with the
same time (SOURCE_DATE_EPOCH when set, else 1980-01-01, the earliest a zip
can hold), plain file permissions, and no extra fields.

    zip_folder.py OUTPUT.zip FOLDER
"""
import os
import sys
import time
import zipfile


def entry_time():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        return (1980, 1, 1, 0, 0, 0)
    # A zip stores local time without a zone; UTC keeps it the same everywhere.
    return tuple(time.gmtime(max(int(epoch), 315532800))[:6])


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: zip_folder.py OUTPUT.zip FOLDER")
    output, folder = sys.argv[1], sys.argv[2]
    names = []
    for root, _, files in os.walk(folder):
        for name in files:
            names.append(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    names.sort()
    stamp = entry_time()
    partial = output + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in names:
            info = zipfile.ZipInfo(name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so the permissions below are read
            executable = os.access(os.path.join(folder, name), os.X_OK)
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            with open(os.path.join(folder, name), "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    # Renamed over the old archive only once whole.
    os.replace(partial, output)


if __name__ == "__main__":
    main()
