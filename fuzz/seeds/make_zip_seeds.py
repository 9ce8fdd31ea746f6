#!/usr/bin/env python3
"""Writes the seed archives of the zip_reader fuzz target into corpus/zip_reader.

Small archives that reach the reader's paths: a well-formed package, hostile
entry names, symbolic links, permissions, extra fields, damaged data and
damaged records. Run again only to rebuild the seeds; the fuzzer keeps its
own findings elsewhere.
"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "zip_reader")


def archive(entries, zip64=False):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for entry in entries:
            name, data = entry[0], entry[1]
            options = entry[2] if len(entry) > 2 else {}
            info = zipfile.ZipInfo(name, date_time=(2021, 6, 15, 13, 45, 30))
            info.compress_type = options.get("method", zipfile.ZIP_DEFLATED)
            if "unix" in options:
                info.create_system = 3
                info.external_attr = options["unix"] << 16
            if "dos" in options:
                info.create_system = 0
                info.external_attr = options["dos"]
            if "extra" in options:
                info.extra = options["extra"]
            with z.open(info, "w", force_zip64=zip64) as f:
                f.write(data)
    return buffer.getvalue()


def save(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    package = archive([
        ("tarvolin_verze.txt", b"0.19\r\n"),
        ("tarvolin_copy.txt", b"[.sql]\r\ninstall\r\n[.dll]\r\nlib\r\n"),
        ("Tarvolin.exe", b"MZ" + bytes(range(256)) * 2),
        ("tarvolin.sql", b"ALTER TABLE t ADD c INT;\r\n" * 20),
        ("docs/", b"", {"dos": 0x10}),
        ("docs/readme.txt", b"read me\r\n"),
        ("lib/x.dll", b"\0" * 300),
    ])
    save("package.zip", package)
    save("truncated.zip", package[: len(package) // 2])
    save("tail_only.zip", package[len(package) - 200:])
    save("empty.zip", archive([]))

    save("hostile_names.zip", archive([
        ("../outside.txt", b"escaped by parent step"),
        ("/abs/outside.txt", b"absolute"),
        ("C:\\windows\\outside.txt", b"drive"),
        ("a/../../outside.txt", b"inner parent"),
        ("..\\..\\outside.txt", b"backslash parent"),
        ("\\\\server\\share\\x.txt", b"unc"),
        ("link.txt", b"replaces the link, never follows it"),
        ("", b"empty name"),
        (".", b"dot"),
    ]))

    save("links.zip", archive([
        ("link.txt", b"../outside.txt", {"unix": 0o120777}),
        ("up", b"..", {"unix": 0o120777}),
        ("up/outside.txt", b"through a link"),
        ("folder_link", b"/", {"unix": 0o120777}),
    ]))

    save("modes.zip", archive([
        ("setuid", b"#!/bin/sh\n", {"unix": 0o104755, "method": zipfile.ZIP_STORED}),
        ("no_access", b"x", {"unix": 0o100000}),
        ("readonly.txt", b"ro", {"dos": 0x01}),
        ("dir_by_mode", b"", {"unix": 0o040755}),
        ("dir_by_mode/inside", b"y"),
        ("fifo", b"z", {"unix": 0o010644}),
    ]))

    ut_full = struct.pack("<HHBll", 0x5455, 9, 3, 1600000000, 1600000001)
    ut_short = struct.pack("<HHB", 0x5455, 1, 1)
    ut_lying = struct.pack("<HHBl", 0x5455, 40, 1, 1600000000)
    save("extra_fields.zip", archive([
        ("full.txt", b"a", {"extra": ut_full}),
        ("short.txt", b"b", {"extra": ut_short}),
        ("lying.txt", b"c", {"extra": ut_lying}),
    ]))

    save("clash.zip", archive([
        ("a", b"file first"),
        ("a/b", b"then a folder of the same name"),
        ("c/", b""),
        ("c", b"file over a folder"),
        ("same.txt", b"one"),
        ("same.txt", b"two"),
    ]))

    save("zip64.zip", archive([("big/one.txt", b"zip64 records" * 10)], zip64=True))

    damaged = bytearray(archive([("crc.txt", b"checksum will not match" * 4,
                                  {"method": zipfile.ZIP_STORED})]))
    damaged[14] ^= 0xFF  # CRC-32 in the local header
    at = damaged.find(b"PK\x01\x02")
    damaged[at + 16] ^= 0xFF  # and in the central directory
    save("bad_crc.zip", bytes(damaged))

    broken = bytearray(archive([("inflate.txt", b"deflated data" * 30)]))
    broken[40:60] = b"\xff" * 20
    save("bad_deflate.zip", bytes(broken))

    # Encrypted entries need the zip tool.
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "secret.txt"), "wb") as f:
            f.write(b"secret data\n")
        target = os.path.join(folder, "enc.zip")
        if subprocess.run(["zip", "-q", "-P", "pw", target, "secret.txt"], cwd=folder).returncode == 0:
            with open(target, "rb") as f:
                save("encrypted.zip", f.read())
        else:
            print("zip not found: no encrypted seed", file=sys.stderr)


if __name__ == "__main__":
    main()
