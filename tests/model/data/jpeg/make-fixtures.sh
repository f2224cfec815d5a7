#!/usr/bin/env bash
# Makes the small JPEG fixtures of the decoder's tests with the encoders users' files come from:
# libjpeg-turbo's cjpeg and jpegtran (libjpeg-turbo-progs), Pillow (python3-pil) and ImageMagick.
# Not run by the build or CI: the outputs are committed. Rerun by hand to remake them.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A photo-like source: a fractal landscape with noise, at an odd size so that blocks are partial.
convert -seed 7 -size 75x53 plasma:fractal -attenuate 0.4 +noise Gaussian "$work/photo.ppm"

cjpeg -quality 85 "$work/photo.ppm" > cjpeg-baseline.jpg
cjpeg -quality 85 -progressive "$work/photo.ppm" > cjpeg-progressive.jpg
cjpeg -quality 85 -sample 2x1 -restart 1B "$work/photo.ppm" > cjpeg-422-restart-every-block.jpg
cjpeg -quality 85 -sample 1x2 -optimize "$work/photo.ppm" > cjpeg-440.jpg
cjpeg -quality 85 -arithmetic -progressive "$work/photo.ppm" > cjpeg-arithmetic-progressive.jpg
cjpeg -quality 85 -grayscale -progressive "$work/photo.ppm" > cjpeg-grey-progressive.jpg
# One scan per coefficient band and bit: the long scan scripts of jpegtran users.
{
  echo "0,1,2: 0-0, 0, 1;"
  for k in $(seq 1 63); do echo "0: $k-$k, 0, 1;"; done
  echo "1: 1-63, 0, 0;"
  echo "2: 1-63, 0, 0;"
  echo "0,1,2: 0-0, 1, 0;"
  for k in $(seq 1 32); do echo "0: $k-$k, 1, 0;"; done
} > "$work/scans.txt"
jpegtran -scans "$work/scans.txt" cjpeg-baseline.jpg > jpegtran-100-scans.jpg

/usr/bin/python3 - "$work/photo.ppm" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1])
image.save("pillow-progressive.jpg", quality=90, progressive=True, optimize=True)
image.convert("CMYK").save("pillow-cmyk.jpg", quality=90)
PY

convert "$work/photo.ppm" -quality 88 -interlace JPEG imagemagick-progressive.jpg
convert "$work/photo.ppm" -colorspace CMYK -quality 88 imagemagick-cmyk.jpg
