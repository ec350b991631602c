#!/usr/bin/env python3
"""Checks that the program's icon files hold one 48 x 48 picture in 24-bit colour: the PNG is
8-bit RGB (a transparent key colour at most, no alpha channel, no palette), the ICO holds a
single 24 bits-per-pixel bitmap with its transparency mask.

    check_icons.py <icon folder>
"""

import os
import struct
import sys


def check_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return f"{path}: not a PNG"
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    if (width, height) != (48, 48):
        return f"{path}: {width} x {height}, expected 48 x 48"
    if (depth, colour_type) != (8, 2):
        return f"{path}: bit depth {depth}, colour type {colour_type}; expected 8-bit RGB (2)"
    return None


def check_ico(path):
    data = open(path, "rb").read()
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if (reserved, kind) != (0, 1):
        return f"{path}: not an icon file"
    if count != 1:
        return f"{path}: {count} pictures, expected one"
    width, height, _, _, _, bit_count, size, offset = struct.unpack("<BBBBHHII", data[6:22])
    if (width, height, bit_count) != (48, 48, 24):
        return f"{path}: {width} x {height} at {bit_count} bits, expected 48 x 48 at 24"
    header_size, bmp_width, bmp_height, _, bmp_bits = struct.unpack("<IiiHH", data[offset:offset + 16])
    if header_size != 40 or (bmp_width, bmp_height, bmp_bits) != (48, 96, 24):
        return (f"{path}: bitmap {bmp_width} x {bmp_height} at {bmp_bits} bits, expected 48 x 96 "
                "(picture and mask) at 24")
    expected_size = 40 + 48 * 48 * 3 + 48 * 8  # header, pixels, mask rows padded to 32 bits
    if size != expected_size or offset + size > len(data):
        return f"{path}: picture of {size} bytes, expected {expected_size}"
    return None


def main(argv):
    folder = argv[1]
    errors = [error for error in (check_png(os.path.join(folder, "korvane-48.png")),
                                  check_ico(os.path.join(folder, "korvane.ico"))) if error]
    for error in errors:
        print(error)
    if not errors:
        print("both icons hold one 48 x 48 picture in 24-bit colour")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
