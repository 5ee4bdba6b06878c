#!/usr/bin/env bash
# Renders the viewer's SVG plot in headless Chromium and checks the picture: mostly white, with
# enough pixels of each series' colour to be its line. Exits 77 (a skip to ctest) where Chromium
# is not installed.
#   render_svg.sh SAMPLE_PROGRAM|FILE.svg WORK_DIR
# SAMPLE_PROGRAM writes the plot to the file it is given (svg_plot_sample.cpp); a FILE.svg, the
# demo's --plot, is taken as it is.
set -euo pipefail

if (($# != 2)); then
  echo "usage: render_svg.sh SAMPLE_PROGRAM|FILE.svg WORK_DIR" >&2
  exit 2
fi
sample=$1
work=$2

if ! command -v chromium >/dev/null; then
  echo "render_svg: chromium is not installed (scripts/setup installs it); skipped"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
if [[ $sample == *.svg ]]; then
  cp "$sample" "$work/plot.svg"
else
  "$sample" "$work/plot.svg"
fi

# A profile of its own in the work folder, so that nothing is read or left in $HOME. Chromium's
# complaints about the missing session bus and GPU are noise here.
timeout 90 chromium --headless --disable-gpu --no-sandbox --no-first-run --disable-dev-shm-usage \
  --user-data-dir="$work/profile" --hide-scrollbars --window-size=960,480 \
  --screenshot="$work/plot.png" "file://$(cd "$work" && pwd)/plot.svg" >"$work/chromium.log" 2>&1 || {
  echo "render_svg: chromium failed:" >&2
  cat "$work/chromium.log" >&2
  exit 1
}

python3 - "$work/plot.png" <<'EOF'
import struct, sys, zlib

path = sys.argv[1]
data = open(path, "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit(f"render_svg: {path} is not a PNG")

# The chunks: the header's size and pixel format, the image data.
at, idat = 8, b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat += body
    at += 12 + length
channels = {2: 3, 6: 4}.get(colour)
if depth != 8 or channels is None or interlace != 0:
    sys.exit(f"render_svg: {path}: a PNG of depth {depth}, colour type {colour}, interlace {interlace}")

# Each row's filter undone (PNG filters 0 to 4), into RGB triples.
raw = zlib.decompress(idat)
stride = width * channels
rows, previous, at = [], bytearray(stride), 0
for _ in range(height):
    kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
    at += 1 + stride
    for i in range(stride):
        left = line[i - channels] if i >= channels else 0
        up = previous[i]
        corner = previous[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + left) & 0xFF
        elif kind == 2:
            line[i] = (line[i] + up) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 0xFF
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
    rows.append(line)
    previous = line
pixels = [tuple(row[i:i + 3]) for row in rows for i in range(0, stride, channels)]

white = sum(1 for pixel in pixels if min(pixel) >= 250)
print(f"render_svg: {width}x{height}, {len(pixels) - white} of {len(pixels)} pixels not white")
problems = []
if (width, height) != (960, 480):
    problems.append(f"the picture is {width}x{height}, not 960x480")
if white > 0.98 * len(pixels):
    problems.append("the picture is blank")
if white < 0.5 * len(pixels):
    problems.append("the picture is mostly not white")
for name, colour in (("x", (0xD6, 0x27, 0x28)), ("y", (0x2C, 0xA0, 0x2C)), ("z", (0x1F, 0x77, 0xB4))):
    near = sum(1 for pixel in pixels if all(abs(a - b) <= 40 for a, b in zip(pixel, colour)))
    print(f"render_svg: series {name}: {near} pixels of its colour")
    if near < 300:
        problems.append(f"series {name} is not drawn ({near} pixels of its colour)")
for problem in problems:
    print(f"render_svg: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
EOF
