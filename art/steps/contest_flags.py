"""Country flags of the contest list, from Debian's famfamfam-flag-png
(public domain), copied unchanged; the list scales them itself."""
import shutil
import sys
from pathlib import Path

SOURCE = Path("/usr/share/flags/countries/16x11")
CODES = ["fr", "be", "ch", "lu", "ca"]

root = Path(sys.argv[1])
target = root / "src/resources/img"
target.mkdir(parents=True, exist_ok=True)
for code in CODES:
    output = target / f"index_flag_{code}.png"
    shutil.copyfile(SOURCE / f"{code}.png", output)
    print(output.relative_to(root))

licence = root / "src/resources/licenses/famfamfam-flag-png.txt"
licence.parent.mkdir(parents=True, exist_ok=True)
licence.write_text(
    "Flag icons by Mark James (famfamfam.com), as packaged by Debian in\n"
    "famfamfam-flag-png. The upstream licence reads:\n\n"
    "    These icons are Public Domain, and as such are free for any\n"
    "    use (attribution appreciated but not required).\n")
print(licence.relative_to(root))
