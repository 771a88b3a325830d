#!/usr/bin/env python3
"""The application fonts, taken from free Debian packages into
src/resources/fonts/ (argument: the repository's root), with each package's
copyright file under src/resources/licenses/."""
import pathlib
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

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

# The pictogram font of the contest page's instructions, reached by its
# family name "Icons": a few Fork Awesome pictograms moved onto capital
# letters, nothing else kept.
ICONS = ("fonts-fork-awesome", "fork-awesome/forkawesome-webfont.ttf")
ICONS_FAMILY = "Icons"
# capital letter -> Fork Awesome glyph name
ICONS_MAP = {
    "B": "mouse-pointer",
    "D": "lightbulb-o",
    "E": "list-ol",
    "G": "filter",
    "N": "times",
    "O": "thumbs-up",
    "P": "comments-o",
    "Q": "envelope-o",
    "S": "facebook",
    "T": "magic",
    "U": "question",
    "V": "check-square-o",
    "W": "pencil",
    "Y": "eye",
}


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


def build_icons(source, target):
    # The build stays the same from one run to the next: no new time stamp.
    font = TTFont(source, recalcTimestamp=False)
    glyphs = set(font.getGlyphOrder())
    mapping = {}
    for letter, glyph in ICONS_MAP.items():
        if glyph not in glyphs:
            sys.exit(f"fonts.py: no glyph {glyph} in {source}")
        mapping[ord(letter)] = glyph
    tables = []
    for platform, encoding in ((0, 3), (3, 1)):
        table = CmapSubtable.newSubtable(4)
        table.platformID, table.platEncID, table.language = platform, encoding, 0
        table.cmap = dict(mapping)
        tables.append(table)
    font["cmap"].tables = tables

    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.layout_features = []
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=mapping.keys())
    subsetter.subset(font)
    rename_family(font, ICONS_FAMILY)
    font.save(target)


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
    build_icons(TRUETYPE / source, fonts / "Icons.ttf")
    packages.add(package)
    print(fonts / "Icons.ttf")

    for package in sorted(packages):
        target = licenses / (package + ".txt")
        shutil.copyfile(pathlib.Path("/usr/share/doc") / package / "copyright", target)
        print(target)


if __name__ == "__main__":
    main(sys.argv[1])
