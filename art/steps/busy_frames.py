#!/usr/bin/env python3
"""The login window's busy animation: 11 frames of 64 x 64 pixels,
load_0.png to load_10.png in src/resources/img/ (argument: the repository's
root). Eleven dots on a ring; the bright head moves one dot per frame and
the tail fades behind it."""
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
from rendering import render_png  # noqa: E402

FRAMES = 11
CENTRE = 32
RADIUS = 22


def frame_svg(head):
    dots = []
    for index in range(FRAMES):
        angle = 2 * math.pi * index / FRAMES - math.pi / 2
        # 0 for the head, growing behind it
        behind = (head - index) % FRAMES
        opacity = max(0.15, 1.0 - behind * 0.12)
        size = 5.5 if behind == 0 else max(3.0, 5.0 - behind * 0.25)
        x = CENTRE + RADIUS * math.cos(angle)
        y = CENTRE + RADIUS * math.sin(angle)
        dots.append(f'<circle cx="{x:.2f}" cy="{y:.2f}" r="{size:.2f}" '
                    f'fill="#2a9d8f" fill-opacity="{opacity:.2f}"/>')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
            + "".join(dots) + "</svg>\n")


def main(root):
    img = pathlib.Path(root) / "src" / "resources" / "img"
    img.mkdir(parents=True, exist_ok=True)
    for head in range(FRAMES):
        render_png(frame_svg(head), img / f"load_{head}.png")


if __name__ == "__main__":
    main(sys.argv[1])
