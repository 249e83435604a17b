#!/usr/bin/python3
"""Reads a ZIP archive with Python's own reader and reports what it holds.

Usage: zip_inspect.py ARCHIVE EXTRACT_DIR

Prints "bad=NAME" for the first entry whose CRC fails (empty when none), then
one line per entry in directory order of tab-separated key=value pairs (name,
method, central and local flags, local CRC and sizes, extra fields in hex,
external attributes, CRC, sizes, DOS date and time, whether a data
descriptor follows its data), and extracts every entry's bytes into
EXTRACT_DIR/<index>.
"""
import os
import struct
import sys
import zipfile


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    archive, target = sys.argv[1], sys.argv[2]
    raw = open(archive, "rb").read()
    with zipfile.ZipFile(archive) as z:
        bad = z.testzip()
        entries = []
        for index, info in enumerate(z.infolist()):
            local = raw[info.header_offset:info.header_offset + 30]
            sig, _, local_flags, _, _, _, crc, csize, usize, nlen, xlen = struct.unpack("<IHHHHHIIIHH", local)
            data_end = info.header_offset + 30 + nlen + xlen + info.compress_size
            descriptor = raw[data_end:data_end + 4] == b"PK\x07\x08"
            local_extra = raw[info.header_offset + 30 + nlen:info.header_offset + 30 + nlen + xlen]
            data = z.read(info)
            with open(os.path.join(target, str(index)), "wb") as out:
                out.write(data)
            entries.append({
                "name": info.filename,
                # Without the UTF-8 flag the reader decodes names as code page 437.
                "name_bytes_hex": (info.filename.encode("cp437") if not info.flag_bits & 0x800
                                   else info.filename.encode("utf-8")).hex(),
                "method": info.compress_type,
                "flags": info.flag_bits,
                "local_flags": local_flags,
                "local_crc": crc,
                "local_csize": csize,
                "local_usize": usize,
                "local_extra_hex": local_extra.hex(),
                "central_extra_hex": info.extra.hex(),
                "external_attr": info.external_attr,
                "crc": info.CRC,
                "size": info.file_size,
                "csize": info.compress_size,
                "date_time": list(info.date_time),
                "descriptor": descriptor,
                "create_version": info.create_version + (info.create_system << 8),
            })
    print("bad=" + (bad or ""))
    for entry in entries:
        print("\t".join("%s=%s" % (k, v if not isinstance(v, (list, bool)) else
                                    (" ".join(map(str, v)) if isinstance(v, list) else int(v)))
                        for k, v in entry.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
