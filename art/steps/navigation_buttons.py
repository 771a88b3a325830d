"""The navigation bar's page buttons: 40 x 40 discs bearing a pictogram of
Debian's fonts-fork-awesome (SIL OFL 1.1), each with a "_hover" twin."""
import re
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf"
COPYRIGHT = Path("/usr/share/doc/fonts-fork-awesome/copyright")
SIZE = 40
SCALE = 4  # drawn large, then reduced, for smooth edges

# button name -> Fork Awesome code point
BUTTONS = {
    "home_button": 0xF015,         # home
    "account_button": 0xF007,      # user
    "play_button": 0xF06B,         # gift
    "wheel_game_button": 0xF1CD,   # life-ring, a wheel
    "chat_button": 0xF086,         # comments
    "disconnect_button": 0xF08B,   # sign-out
    "quit_button": 0xF011,         # power-off
}

NORMAL = {"disc": (240, 244, 250, 255), "rim": (120, 150, 200, 255), "glyph": (31, 58, 104, 255)}
HOVER = {"disc": (245, 159, 0, 255), "rim": (255, 224, 102, 255), "glyph": (255, 255, 255, 255)}


def render(code_point, colours):
    big = SIZE * SCALE
    picture = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    draw = ImageDraw.Draw(picture)
    margin = 1 * SCALE
    draw.ellipse((margin, margin, big - margin, big - margin), fill=colours["disc"],
                 outline=colours["rim"], width=2 * SCALE)
    font = ImageFont.truetype(FONT, 20 * SCALE)
    glyph = chr(code_point)
    left, top, right, bottom = draw.textbbox((0, 0), glyph, font=font)
    x = (big - (right - left)) / 2 - left
    y = (big - (bottom - top)) / 2 - top
    draw.text((x, y), glyph, font=font, fill=colours["glyph"])
    return picture.resize((SIZE, SIZE), Image.LANCZOS)


def ofl_text():
    """The OFL paragraph of the package's copyright file, unfolded."""
    text = COPYRIGHT.read_text()
    match = re.search(r"^License: OFL-1\.1\n((?: .*\n?)+)", text, re.M)
    lines = []
    for line in match.group(1).splitlines():
        line = line[1:]
        lines.append("" if line.strip() == "." else line)
    return "\n".join(lines).rstrip() + "\n"


root = Path(sys.argv[1])
target = root / "src/resources/img"
target.mkdir(parents=True, exist_ok=True)
for name, code_point in BUTTONS.items():
    for suffix, colours in (("", NORMAL), ("_hover", HOVER)):
        output = target / f"{name}{suffix}.png"
        render(code_point, colours).save(output, optimize=True)
        print(output.relative_to(root))

licence = root / "src/resources/licenses/OFL-1.1.txt"
licence.parent.mkdir(parents=True, exist_ok=True)
licence.write_text("Fork Awesome pictograms (Debian package fonts-fork-awesome)\n"
                   "Copyright 2012-2018 Dave Gandy, 2018 Fork Awesome\n\n" + ofl_text())
print(licence.relative_to(root))
