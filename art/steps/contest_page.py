#!/usr/bin/env python3
"""The contest page's pictures, in src/resources/img/ (argument: the
repository's root): the step band and the step count, the header's buttons in
their four states (normal, "_over", "_pressed", "_off"), the bookmark stars,
the autofill button, the gears and warning signs and the animated loading
notice. Pictograms are outlines of Debian's fonts-fork-awesome (SIL OFL 1.1)
turned into SVG paths; text is Liberation Sans."""
import math
import pathlib
import sys
import tempfile

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont
from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
from rendering import render_png  # noqa: E402

PICTOGRAMS = TTFont("/usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf")
GLYPHS = PICTOGRAMS.getGlyphSet()
FONT = "font-family=\"Liberation Sans\" font-weight=\"bold\""
HEADER = "#181b22"

STATES = ("", "_over", "_pressed", "_off")


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">{body}</svg>\n')


def pictogram(name, cx, cy, size, fill):
    """A Fork Awesome glyph as a path, its outline's box centred on (cx, cy)
    and size pixels high at most (wide ones fit in size * 1.2)."""
    glyph = GLYPHS[name]
    bounds = BoundsPen(GLYPHS)
    glyph.draw(bounds)
    left, bottom, right, top = bounds.bounds
    scale = min(size / (top - bottom), size * 1.2 / (right - left))
    pen = SVGPathPen(GLYPHS)
    glyph.draw(pen)
    x = cx - (left + right) / 2 * scale
    y = cy + (bottom + top) / 2 * scale
    return (f'<path transform="translate({x:.2f} {y:.2f}) scale({scale:.5f} {-scale:.5f})" '
            f'd="{pen.getCommands()}" fill="{fill}"/>')


def shade(colour, factor):
    """colour lightened (factor > 1) or darkened (factor < 1)."""
    channels = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
    if factor >= 1:
        channels = [c + (255 - c) * (factor - 1) for c in channels]
    else:
        channels = [c * factor for c in channels]
    return "#" + "".join(f"{min(255, max(0, round(c))):02x}" for c in channels)


def state_colours(base, state):
    """(top of the gradient, bottom, text, offset of the content)."""
    if state == "_off":
        return "#4a4f5a", "#3b3f48", "#8a8f98", 0
    if state == "_over":
        return shade(base, 1.3), shade(base, 1.05), "#ffffff", 0
    if state == "_pressed":
        return shade(base, 0.75), shade(base, 0.9), "#ffffff", 1
    return shade(base, 1.12), shade(base, 0.85), "#ffffff", 0


def gradient(identifier, top, bottom):
    return (f'<defs><linearGradient id="{identifier}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient></defs>')


def wide_button(label, base, state, glyph, glyph_first=False):
    """135 x 36, on the header's dark band."""
    top, bottom, text, offset = state_colours(base, state)
    body = gradient("g", top, bottom)
    body += (f'<rect x="1.5" y="2.5" width="132" height="31" rx="5" fill="url(#g)" '
             f'stroke="{shade(bottom, 0.7)}" stroke-width="1"/>')
    anchor_x = 74 if glyph_first else 58
    body += (f'<text x="{anchor_x}" y="{23 + offset}" {FONT} font-size="14" fill="{text}" '
             f'text-anchor="middle">{label}</text>')
    glyph_x = 20 if glyph_first else 116
    body += pictogram(glyph, glyph_x, 18 + offset, 13, text)
    return svg(135, 36, body)


def small_button(glyph, state):
    """30 x 28, on the header's white band."""
    fills = {"": ("#eef1f6", "#c9d1de", "#2b3445"),
             "_over": ("#dde7f7", "#8fb0e6", "#1b5fc6"),
             "_pressed": ("#c9d8f0", "#6f96d8", "#123f85"),
             "_off": ("#f4f5f7", "#dde1e7", "#b5bcc8")}
    background, border, ink = fills[state]
    offset = 1 if state == "_pressed" else 0
    body = (f'<rect x="0.5" y="0.5" width="29" height="27" rx="4" fill="{background}" '
            f'stroke="{border}"/>')
    body += pictogram(glyph, 15, 14 + offset, 15, ink)
    return svg(30, 28, body)


def step_band(number):
    """27 x 136: the step's number above the word "ÉTAPE" on its side."""
    body = gradient("g", "#2d7ff9", "#1746a2")
    body += '<rect width="27" height="136" fill="url(#g)"/>'
    body += (f'<text x="13.5" y="30" {FONT} font-size="24" fill="#ffffff" '
             f'text-anchor="middle">{number}</text>')
    body += '<rect x="6" y="40" width="15" height="2" rx="1" fill="#ffffff" fill-opacity="0.6"/>'
    body += (f'<text transform="translate(19 92) rotate(-90)" {FONT} font-size="12" '
             f'letter-spacing="2" fill="#ffffff" text-anchor="middle">ÉTAPE</text>')
    return svg(27, 136, body)


def step_count(count):
    """135 x 36, transparent: how many steps the contest has, set right."""
    word = "étape" if count == 1 else "étapes"
    body = pictogram("list-ol", 70 if count == 1 else 64, 18, 12, "#6f7a8c")
    body += (f'<text x="130" y="23" {FONT} font-size="13" fill="#9aa3b2" '
             f'text-anchor="end">{count} {word}</text>')
    return svg(135, 36, body)


def star_path(cx, cy, outer, inner):
    points = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / 5
        points.append(f"{cx + radius * math.cos(angle):.2f},{cy + radius * math.sin(angle):.2f}")
    return "M" + " L".join(points) + " Z"


def star(kind):
    """32 x 32 on the dark band: on, off, and the hover hints plus and minus."""
    outline = star_path(16, 17, 14, 6)
    if kind in ("on", "minus"):
        body = (f'<path d="{outline}" fill="#f5b301" stroke="#c98a00" stroke-width="1.5" '
                f'stroke-linejoin="round"/>')
    else:
        colour = "#f5b301" if kind == "plus" else "#8a93a3"
        body = (f'<path d="{outline}" fill="none" stroke="{colour}" stroke-width="2" '
                f'stroke-linejoin="round"/>')
    if kind in ("plus", "minus"):
        body += '<circle cx="25" cy="25" r="6.5" fill="#ffffff" stroke="#181b22" stroke-width="1"/>'
        body += '<rect x="21.5" y="24" width="7" height="2" fill="#181b22"/>'
        if kind == "plus":
            body += '<rect x="24" y="21.5" width="2" height="7" fill="#181b22"/>'
    return svg(32, 32, body)


def autofill(state):
    """128 x 128: a round button with the magic wand, over the contest page."""
    bases = {"": "#7b4dff", "_over": "#9470ff", "_pressed": "#5f35d6", "_off": "#9ea3ad"}
    base = bases[state]
    offset = 2 if state == "_pressed" else 0
    body = gradient("g", shade(base, 1.2), shade(base, 0.8))
    body += '<circle cx="64" cy="66" r="58" fill="#000000" fill-opacity="0.18"/>'
    body += (f'<circle cx="64" cy="{63 + offset}" r="58" fill="url(#g)" stroke="#ffffff" '
             f'stroke-width="4"/>')
    body += pictogram("magic", 64, 52 + offset, 44, "#ffffff")
    body += (f'<text x="64" y="{98 + offset}" {FONT} font-size="16" fill="#ffffff" '
             f'text-anchor="middle">Remplir</text>')
    return svg(128, 128, body)


def gears():
    body = '<circle cx="24" cy="24" r="23" fill="#ffffff" fill-opacity="0.85"/>'
    body += pictogram("cogs", 24, 24, 30, "#2d7ff9")
    return svg(48, 48, body)


def warning():
    body = ('<path d="M24 4 L45 42 Q46 44 44 44 L4 44 Q2 44 3 42 Z" fill="#ffcc00" '
            'stroke="#c79a00" stroke-width="2" stroke-linejoin="round"/>')
    body += pictogram("exclamation", 24, 29, 20, "#1c1c1c")
    return svg(48, 48, body)


def loading_frame(head, frames):
    """31 x 31 on white (the page under it): dots on a ring, one bright."""
    dots = ['<rect width="31" height="31" fill="#ffffff"/>']
    for index in range(frames):
        angle = 2 * math.pi * index / frames - math.pi / 2
        behind = (head - index) % frames
        opacity = max(0.15, 1.0 - behind * 0.14)
        x = 15.5 + 11 * math.cos(angle)
        y = 15.5 + 11 * math.sin(angle)
        dots.append(f'<circle cx="{x:.2f}" cy="{y:.2f}" r="2.6" fill="#2d7ff9" '
                    f'fill-opacity="{opacity:.2f}"/>')
    return svg(31, 31, "".join(dots))


def loading_animation(target):
    frames = 12
    with tempfile.TemporaryDirectory() as work:
        pictures = []
        for head in range(frames):
            path = pathlib.Path(work) / f"{head}.png"
            render_png(loading_frame(head, frames), path)
            pictures.append(Image.open(path).convert("RGB").convert(
                "P", palette=Image.ADAPTIVE, colors=32))
        pictures[0].save(target, save_all=True, append_images=pictures[1:], duration=70,
                         loop=0, optimize=False)
    print(target)


def main(root):
    img = pathlib.Path(root) / "src" / "resources" / "img"
    img.mkdir(parents=True, exist_ok=True)
    for number in range(1, 10):
        render_png(step_band(number), img / f"contest_step_{number}.png")
        render_png(step_count(number), img / f"{number}etape.png")
    for state in STATES:
        for number in range(1, 10):
            render_png(wide_button(f"Étape {number + 1}", "#2d7ff9", state, "chevron-right"),
                       img / f"btn_step{number}_next{state}.png")
        render_png(wide_button("Précédente", "#4b5568", state, "chevron-left", glyph_first=True),
                   img / f"btn_previous_step{state}.png")
        render_png(wide_button("Terminer", "#27ae60", state, "check"), img / f"btn_finish{state}.png")
        render_png(wide_button("Ignorer", "#d64541", state, "times"), img / f"btn_ignore{state}.png")
        for name, glyph in (("btn_trouble", "exclamation-triangle"), ("btn_reload", "refresh"),
                            ("btn_back", "arrow-left"), ("btn_encoder", "code")):
            render_png(small_button(glyph, state), img / f"{name}{state}.png")
        render_png(autofill(state), img / f"autofill{state}.png")
    for kind in ("on", "off", "plus", "minus"):
        render_png(star(kind), img / f"star_{kind}_32.png")
    render_png(gears(), img / "gears.png")
    render_png(warning(), img / "warning.png")
    loading_animation(img / "webpage_loading.gif")


if __name__ == "__main__":
    main(sys.argv[1])
