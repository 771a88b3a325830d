"""Shared by the steps under art/steps/: renders SVG text to a PNG file."""
import subprocess
import tempfile


def render_png(svg, target):
    with tempfile.NamedTemporaryFile("w", suffix=".svg") as source:
        source.write(svg)
        source.flush()
        subprocess.run(["rsvg-convert", "-f", "png", "-o", str(target), source.name], check=True)
    print(target)
