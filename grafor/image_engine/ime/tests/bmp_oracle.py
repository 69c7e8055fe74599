#!/usr/bin/python3
"""BMP files written by python3-pil, and python3-pil's reading of BMP files.

  bmp_oracle.py write FOLDER     writes BMP files of 1, 8 and 24 bits into FOLDER
                                 and prints their names, one a line
  bmp_oracle.py read FILE...     writes FILE.rgb for every FILE: width and height
                                 (32 bits each, little-endian), then the pixels
                                 as red, green and blue bytes, top row first
"""
import os
import random
import struct
import sys

from PIL import Image


def write(folder):
    rnd = random.Random(740)
    pictures = [
        ("1", 1, 1), ("1", 9, 5), ("1", 33, 17), ("1", 70, 64),
        ("P", 1, 1), ("P", 13, 7), ("P", 64, 70),
        ("L", 21, 11),
        ("RGB", 1, 1), ("RGB", 2, 3), ("RGB", 7, 5), ("RGB", 45, 40),
    ]
    for mode, w, h in pictures:
        im = Image.new(mode, (w, h))
        if mode == "1":
            im.putdata([rnd.choice((0, 255)) for _ in range(w * h)])
        elif mode == "RGB":
            im.putdata([(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(w * h)])
        else:
            im.putdata([rnd.randrange(256) for _ in range(w * h)])
            if mode == "P":
                im.putpalette([rnd.randrange(256) for _ in range(768)])
        name = "pil_%s_%dx%d.bmp" % (mode, w, h)
        im.save(os.path.join(folder, name))
        print(name)


def read(paths):
    for path in paths:
        with Image.open(path) as im:
            rgb = im.convert("RGB")
        with open(path + ".rgb", "wb") as out:
            out.write(struct.pack("<II", rgb.size[0], rgb.size[1]))
            out.write(rgb.tobytes())


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "write":
        write(sys.argv[2])
    elif len(sys.argv) >= 2 and sys.argv[1] == "read":
        read(sys.argv[2:])
    else:
        sys.exit(__doc__)
