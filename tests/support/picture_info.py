#!/usr/bin/env python3
"""Opens a picture file with Pillow, an image decoder independent of the code under test.

Usage: picture_info.py PICTURE RAW_OUT
Prints one line "format width height mode mean_r mean_g mean_b" and writes every pixel,
converted to RGB, top row first, into RAW_OUT. Exits 1 with a message when the file is
not a complete picture Pillow can read.
"""
import sys

from PIL import Image, ImageStat


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: picture_info.py PICTURE RAW_OUT", file=sys.stderr)
        return 2
    path, raw_out = sys.argv[1], sys.argv[2]
    try:
        with Image.open(path) as picture:
            picture.load()  # decodes every pixel: a truncated file fails here
            fmt, mode = picture.format, picture.mode
            rgb = picture.convert("RGB")
    except (OSError, ValueError, Image.DecompressionBombError) as e:
        print(f"Pillow cannot read {path}: {e}", file=sys.stderr)
        return 1
    mean = ImageStat.Stat(rgb).mean
    with open(raw_out, "wb") as out:
        out.write(rgb.tobytes())
    print(f"{fmt} {rgb.width} {rgb.height} {mode} {mean[0]:.3f} {mean[1]:.3f} {mean[2]:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
