#!/usr/bin/env python3
"""The application fonts, taken from free Debian packages into
src/resources/fonts/ (argument: the repository's root), with each package's
copyright file under src/resources/licenses/."""
import pathlib
import shutil
import sys

from fontTools.ttLib import TTFont

TRUETYPE = pathlib.Path("/usr/share/fonts/truetype")

# resource name -> (package, file in the package)
COPIED = {
    "LiberationSans-Regular.ttf": ("fonts-liberation2", "liberation2/LiberationSans-Regular.ttf"),
    "LiberationSans-Bold.ttf": ("fonts-liberation2", "liberation2/LiberationSans-Bold.ttf"),
    "LiberationSans-Italic.ttf": ("fonts-liberation2", "liberation2/LiberationSans-Italic.ttf"),
    "LiberationSans-BoldItalic.ttf": ("fonts-liberation2", "liberation2/LiberationSans-BoldItalic.ttf"),
    "Digits.ttf": ("fonts-dseg", "dseg/DSEG7Classic-Regular.ttf"),
    "Helvetica.ttf": ("fonts-dejavu-core", "dejavu/DejaVuSans.ttf"),
}

# The pictogram font is reached by its family name "Icons"; until its own
# glyph set is built it is the Fork Awesome font under that family name.
ICONS = ("fonts-fork-awesome", "fork-awesome/forkawesome-webfont.ttf")
ICONS_FAMILY = "Icons"


def rename_family(font, family):
    # Name ids: 1 family, 3 unique id, 4 full name, 6 PostScript name,
    # 16 typographic family.
    for record in font["name"].names:
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID in (3, 4):
            record.string = family + " Regular" if record.nameID == 4 else family
        elif record.nameID == 6:
            record.string = family + "-Regular"


def main(root):
    resources = pathlib.Path(root) / "src" / "resources"
    fonts = resources / "fonts"
    licenses = resources / "licenses"
    fonts.mkdir(parents=True, exist_ok=True)
    licenses.mkdir(parents=True, exist_ok=True)
    packages = set()
    for name, (package, source) in COPIED.items():
        shutil.copyfile(TRUETYPE / source, fonts / name)
        packages.add(package)
        print(fonts / name)

    package, source = ICONS
    # The build stays the same from one run to the next: no new time stamp.
    icons = TTFont(TRUETYPE / source, recalcTimestamp=False)
    rename_family(icons, ICONS_FAMILY)
    icons.save(fonts / "Icons.ttf")
    packages.add(package)
    print(fonts / "Icons.ttf")

    for package in sorted(packages):
        target = licenses / (package + ".txt")
        shutil.copyfile(pathlib.Path("/usr/share/doc") / package / "copyright", target)
        print(target)


if __name__ == "__main__":
    main(sys.argv[1])
