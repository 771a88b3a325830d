#!/usr/bin/env python3
"""The login window's buttons, one drawing per button and a colour set per
state, rendered into src/resources/img/ (argument: the repository's root)."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
from rendering import render_png  # noqa: E402

# The connect button carries its own caption; the style sheet swaps the
# picture by state.
CONNECT = """<svg xmlns="http://www.w3.org/2000/svg" width="120" height="35" viewBox="0 0 120 35">
  <defs>
    <linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{top}"/>
      <stop offset="1" stop-color="{bottom}"/>
    </linearGradient>
  </defs>
  <rect x="1" y="{y}" width="118" height="32" rx="7" fill="url(#face)" stroke="{edge}"/>
  <text x="60" y="{baseline}" font-family="Liberation Sans" font-weight="bold" font-size="15"
        fill="{ink}" text-anchor="middle">Connexion</text>
</svg>
"""

CONNECT_STATES = {
    "login_connexion": dict(top="#2a9d8f", bottom="#1f7a70", edge="#16584f", ink="#ffffff", y=1, baseline=22),
    "login_connexion_over": dict(top="#38b8a8", bottom="#269083", edge="#1b6a60", ink="#ffffff", y=1, baseline=22),
    "login_connexion_pressed": dict(top="#1b6a60", bottom="#1f7a70", edge="#12463f", ink="#e6f4f1", y=2, baseline=23),
    "login_connexion_off": dict(top="#c5ccd2", bottom="#aeb6bd", edge="#98a1a9", ink="#eef1f3", y=1, baseline=22),
}

# The social-network button: a generic "people" sign, no network's mark.
SOCIAL = """<svg xmlns="http://www.w3.org/2000/svg" width="35" height="35" viewBox="0 0 35 35">
  <rect x="1" y="1" width="33" height="33" rx="7" fill="{face}" stroke="{edge}"/>
  <circle cx="13" cy="13" r="4.5" fill="{ink}"/>
  <path d="M5 27 C5 20 21 20 21 27 Z" fill="{ink}"/>
  <circle cx="23" cy="12" r="3.5" fill="{ink}" opacity="0.75"/>
  <path d="M19 20 C24 18 30 20 30 26 L22.5 26 C22.5 23.5 21.5 21.5 19 20 Z" fill="{ink}" opacity="0.75"/>
</svg>
"""

SOCIAL_STATES = {
    "fblogin": dict(face="#3b5b9a", edge="#2c4677", ink="#ffffff"),
    "fblogin_over": dict(face="#4d6fb3", edge="#3b5b9a", ink="#ffffff"),
    "fblogin_off": dict(face="#c5ccd2", edge="#98a1a9", ink="#eef1f3"),
}


def main(root):
    img = pathlib.Path(root) / "src" / "resources" / "img"
    img.mkdir(parents=True, exist_ok=True)
    for name, colours in CONNECT_STATES.items():
        render_png(CONNECT.format(**colours), img / (name + ".png"))
    for name, colours in SOCIAL_STATES.items():
        render_png(SOCIAL.format(**colours), img / (name + ".png"))


if __name__ == "__main__":
    main(sys.argv[1])
