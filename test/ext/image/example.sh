#!/bin/sh
# example.sh RUNNER PROGRAM: the example program makes a thumbnail of a
# generated photo and a page holding the QR code of a URL; pngcheck
# checks both PNGs, Python's PIL the thumbnail's size and colours, and
# zbarimg reads the URL back from the QR code.
set -u
runner=$1
program=$2
dir=$(mktemp -d /tmp/tyx_images_XXXXXX)
trap 'rm -rf "$dir"' EXIT
fail () { echo "FAIL: $*"; cat "$dir/err" 2>/dev/null; exit 1; }
cd "$dir" || exit 1

# A 1200 x 800 photo: a gradient sky and a yellow disc in the middle.
/usr/bin/python3 - <<'PY' || fail "making the photo"
from PIL import Image, ImageDraw
im = Image.new("RGB", (1200, 800))
d = ImageDraw.Draw(im)
for y in range(800):
    d.line([(0, y), (1199, y)], fill=(255 * y // 800, 120, 255 - 255 * y // 800))
d.ellipse([400, 200, 800, 600], fill=(250, 220, 40))
im.save("photo.jpg", quality=90)
PY

url='https://example.org/tyx?a=1&b=2'
PHOTO=photo.jpg THUMBNAIL=thumb.png URL=$url "$runner" "$program" \
  > page.html 2> err || fail "the program"
[ ! -s err ] || fail "the program wrote errors"
/usr/bin/pngcheck -q thumb.png || fail "pngcheck thumb.png"
sed -n 's/.*base64,\([^"]*\)".*/\1/p' page.html | base64 -d > qr.png
/usr/bin/pngcheck -q qr.png || fail "pngcheck qr.png"
got=$(/usr/bin/zbarimg --nodbus -q --raw qr.png 2>/dev/null)
[ "$got" = "$url" ] || fail "zbarimg read: $got"
grep -q '<title>https://example.org/tyx?a=1&amp;b=2</title>' page.html ||
  fail "the page's title"

# The disc fills the middle of the thumbnail; the corners are sky.
/usr/bin/python3 - <<'PY' || fail "the thumbnail"
from PIL import Image
im = Image.open("thumb.png")
assert im.size == (200, 200), im.size
assert im.mode == "RGB", im.mode
r, g, b = im.getpixel((100, 100))
assert r > 230 and g > 200 and b < 80, (r, g, b)
r, g, b = im.getpixel((3, 3))
assert b > 150 and r < 100, (r, g, b)
PY
echo ok
