#!/bin/bash
# image_bench.sh [RUNNER]: a 400 x 400 thumbnail of a 4000 x 3000 JPEG
# (decode, resize to fill, PNG written to a file), by a program of the
# language with libtyx_image and by Python 3 with PIL (ImageOps.fit),
# in one run. Prints the best of five whole runs of each in
# milliseconds of processor time (user and system, which a busy machine
# disturbs less than the clock), the same less each one's start-up (a
# program that only loads the library), and the ratios.
set -e
here=$(cd "$(dirname "$0")" && pwd)
runner=$(realpath "${1:-$here/../build/bin/tyx_run}")
python=/usr/bin/python3
for tool in "$runner" "$python"; do
  [ -x "$tool" ] || { echo "image_bench: missing $tool" >&2; exit 1; }
done
"$python" -c 'import PIL' 2> /dev/null ||
  { echo "image_bench: python3-pil is not installed" >&2; exit 1; }
dir=$(mktemp -d /tmp/tyx_image_bench_XXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# A photo-like picture: gradients, discs and grain, so that the JPEG
# holds detail everywhere.
"$python" - <<'PY'
from PIL import Image, ImageChops, ImageDraw
w, h = 4000, 3000
im = Image.new("RGB", (w, h))
d = ImageDraw.Draw(im)
for y in range(h):
    d.line([(0, y), (w - 1, y)], fill=(255 * y // h, 90, 255 - 255 * y // h))
for i in range(40):
    x, y, r = (i * 977) % w, (i * 613) % h, 80 + (i * 37) % 300
    d.ellipse([x - r, y - r, x + r, y + r], fill=((i * 50) % 256, (i * 90) % 256, (i * 20) % 256))
grain = Image.effect_noise((w, h), 24).convert("RGB")
ImageChops.add(im, grain, 1.0, -128).save("photo.jpg", quality=90)
PY

cat > thumb.tyx <<'TYX'
require(Image)
t = Image.fill_file("photo.jpg", 400, 400)
Image.to_png_file(t, "tyx.png")
Image.delete(t)
TYX
echo 'require(Image)' > start.tyx
cat > thumb.py <<'PY'
from PIL import Image, ImageOps
ImageOps.fit(Image.open("photo.jpg"), (400, 400)).save("py.png")
PY
echo 'from PIL import Image, ImageOps' > start.py

# best_ms COMMAND...: the best of five runs, in milliseconds of
# processor time.
best_ms () {
  local b= ms TIMEFORMAT='%3U %3S'
  for _ in 1 2 3 4 5; do
    ms=$( { time "$@" > /dev/null; } 2>&1 |
          awk '{ printf "%d", ($1 + $2) * 1000 }')
    if [ -z "$b" ] || [ "$ms" -lt "$b" ]; then b=$ms; fi
  done
  echo "$b"
}

t=$(best_ms "$runner" thumb.tyx)
ts=$(best_ms "$runner" start.tyx)
p=$(best_ms "$python" thumb.py)
ps=$(best_ms "$python" start.py)
ratio () { awk "BEGIN { printf \"%.2f\", $1 / ($2 > 0 ? $2 : 1) }"; }
printf '%-28s %8s %14s\n' "thumbnail 4000x3000 -> 400" "cpu ms" "less start-up"
printf '%-28s %8d %14d\n' "tyx (libtyx_image)" "$t" $((t - ts))
printf '%-28s %8d %14d\n' "python3 (PIL ImageOps.fit)" "$p" $((p - ps))
echo "ratio tyx / python: $(ratio "$t" "$p") (less start-up: $(ratio $((t - ts)) $((p - ps))))"
