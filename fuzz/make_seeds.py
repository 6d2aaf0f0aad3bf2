#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/: replies as the emulated handset sends them, and the
property lists the program reads. Run again after changing it; the seeds are committed."""
import pathlib
import plistlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"


def frame(command, sub, payload=b""):
    """A frame from the handset: magic, direction 2, command (big-endian), length (little-endian),
    sub-command spread over four bytes, payload."""
    return (bytes([0xE1, 0x02, command >> 8, command & 0xFF]) + struct.pack("<I", len(payload) + 4)
            + bytes([0, sub >> 8, 0, sub & 0xFF]) + payload)


def entry(name, kind, size, date):
    return frame(0x03, 0x0607, b"\t".join([name, kind, str(size).encode(), date]))


def bookmark_payload(name, location, number, folder):
    out = bytearray([0x1C])
    for field, data in ((1, name), (2, location), (3, b"%02d" % number), (4, b"%02d" % folder)):
        out += bytes([0x1E, field, 0x02]) + struct.pack("<I", len(data)) + data
    return bytes(out)


def without_doctype(plist):
    """The XML form without its document type line, which no reader here needs."""
    return b"".join(line for line in plist.splitlines(keepends=True) if not line.startswith(b"<!DOCTYPE"))


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


SJIS_NAME = "写真①.jpg".encode("cp932")
LISTING = (frame(0x02, 0x0601, b"3")
           + entry(b"memo.txt", b"other", 20480, b"2006/01/31/18/45")
           + entry(SJIS_NAME, b"jpeg", 12, b"2007/12/01/00/00")
           + entry(b"ring.mid", b"melody", 0, b"1999/02/03/04/05"))

# The receiver: two selector bytes (maximum length, payload or header only), then the stream.
write("frame_receiver", "listing-4096", b"\xff\x0f" + LISTING)
write("frame_receiver", "noise-split", b"\xff\x0f" + b"\x00\x55\xe1\x01\x7f\xe1" + frame(0x00, 0x0101, b"OK"))
write("frame_receiver", "header-only", b"\xff\x8f" + frame(0x03, 0x0602, b"memo.txt\tother\tdata"))
write("frame_receiver", "cut-at-100", b"\x56\x00" + frame(0x03, 0x0607, b"x" * 300) + frame(0x01, 0x0201, b"OK"))
write("frame_receiver", "short-length", b"\xff\x0f" + bytes([0xE1, 0x02, 0, 3, 3, 0, 0, 0, 0, 6, 0, 7]))

# After the login.
write("directory_listing", "three-entries", LISTING)
write("directory_listing", "empty", frame(0x02, 0x0601, b"0"))
write("directory_listing", "two-fields-and-five", frame(0x02, 0x0601, b" +2")
      + frame(0x03, 0x0607, b"a\tother") + frame(0x03, 0x0607, b"b\tother\t0012\t2006/01/31/18/45\textra"))
write("directory_listing", "wrong-subcommand", frame(0x02, 0x0601, b"1") + frame(0x03, 0x0601, b"a\tb\t1\t2"))

write("download_reply", "memo", frame(0x03, 0x0602, b"memo.txt\tother\t" + bytes(range(256)) * 4))
write("download_reply", "empty-file", frame(0x03, 0x0602, b"memo.txt\tother\t"))
write("download_reply", "other-name", frame(0x03, 0x0602, b"another-file\tother\tdata"))
write("download_reply", "no-payload", frame(0x03, 0x0602))

BOOKMARKS = [bookmark_payload(b"Example", b"http://example.com/", 1, 0),
             bookmark_payload("検索".encode("cp932"), b"http://www.example.jp/", 7, 12)]
write("bookmark_reading", "two", frame(0x02, 0x0801, b"2") + b"".join(frame(0x03, 0x0802, p) for p in BOOKMARKS))
write("bookmark_reading", "wrong-frame", frame(0x02, 0x0801, b"1") + frame(0x03, 0x0801, BOOKMARKS[0]))
nameless = bytearray([0x1C])
for field, data in ((2, b"http://a.jp/"), (3, b"05"), (4, b"03")):
    nameless += bytes([0x1E, field, 0x02]) + struct.pack("<I", len(data)) + data
write("bookmark_reading", "nameless", frame(0x02, 0x0801, b"2") + frame(0x03, 0x0802, BOOKMARKS[1])
      + frame(0x03, 0x0802, bytes(nameless)))

write("bookmark_payload", "plain", b"\x00" + BOOKMARKS[0])
write("bookmark_payload", "shift-jis", b"\x03" + BOOKMARKS[1])
write("bookmark_payload", "nameless", b"\x05" + bytes(nameless))
write("bookmark_payload", "length-in-attribute",
      b"\x00\x1c\x1e\x01\x03\x00\x00\x00\x01abc" + BOOKMARKS[0][8 + 7:])

table = (HERE.parent / "data" / "AirHFileType.plist").read_bytes()
write("property_lists", "file-type-table", table)
info = {"CFBundleIdentifier": "jp.airh.driver", "CFBundleShortVersionString": "1.2.7"}
write("property_lists", "driver-info-xml", without_doctype(plistlib.dumps(info)))
write("property_lists", "driver-info-binary", plistlib.dumps(info, fmt=plistlib.FMT_BINARY))
marks = [{"name": "Example", "location": "http://example.com/", "number": 1, "folder": 0},
         {"name": "検索", "location": "http://www.example.jp/", "number": 7, "folder": 12}]
write("property_lists", "bookmarks-xml", without_doctype(plistlib.dumps(marks)))
write("property_lists", "bookmarks-binary", plistlib.dumps(marks, fmt=plistlib.FMT_BINARY))
