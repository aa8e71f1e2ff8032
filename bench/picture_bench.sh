#!/usr/bin/env bash
# Times the picture path of an update (download -> decoded picture -> Windows
# bitmap) on a 5424 x 5424 JPEG and PNG against ImageMagick's
# `convert in out.bmp`, and reports peak memory against the decoded size
# (5424 x 5424 x 4 bytes). Then one row per format, each taken through the
# whole path including the fit to a 1920 x 1080 screen that the root window
# painter makes: peak memory against the decoded size, for the formats
# whose decoders could hold more than four bytes a pixel (16-bit PNG, a GIF
# whose first frame asks for "restore previous") or that were fitted
# through a second 32-bit copy (grey and palette PNG, RLE8 bitmap).
# Not a test: run by hand on a release build.
# Usage: picture_bench.sh <picture_path program> [side]
set -euo pipefail
program="$1"
side="${2:-5424}"
work="$(mktemp -d "${TMPDIR:-/tmp}/skv-picture-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
source_picture=/usr/share/xplanet/images/earth.jpg  # from xplanet-images
make_pictures="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e" && pwd)/make_costly_pictures.py"
decoded_kb=$((side * side * 4 / 1024))

convert "$source_picture" -resize "${side}x${side}!" -quality 90 "$work/full.jpg"
convert "$work/full.jpg" "$work/full.png"
echo "inputs: $(du -h "$work/full.jpg" | cut -f1) JPEG, $(du -h "$work/full.png" | cut -f1) PNG," \
     "decoded picture $((decoded_kb / 1024)) MiB"

measure() {  # measure <command...>: prints seconds and peak KiB
  /usr/bin/time -o "$work/time.txt" -f '%e %M' "$@" >/dev/null
  tail -n1 "$work/time.txt"
}
for kind in jpg png; do
  mode=""
  [ "$kind" = png ] && mode=png
  read -r ours_s ours_kb < <(measure "$program" "$work/full.$kind" "$work" $mode)
  read -r im_s im_kb < <(measure convert "$work/full.$kind" "$work/im.bmp")
  cmp -s <(convert "$work/temp.bmp" rgb:-) <(convert "$work/im.bmp" rgb:-) &&
    same="same pixels" || same="pixels differ"
  ratio=$(awk -v a="$ours_kb" -v b="$decoded_kb" 'BEGIN { printf "%.2f", a / b }')
  verdict_time=$(awk -v a="$ours_s" -v b="$im_s" 'BEGIN { print (a <= b) ? "ok" : "SLOWER" }')
  verdict_mem=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5) ? "ok" : "OVER" }')
  echo "$kind: skv ${ours_s}s (${verdict_time}) vs convert ${im_s}s;" \
       "peak ${ours_kb} KiB = ${ratio} x decoded (${verdict_mem}; convert ${im_kb} KiB); $same"
done

# One row per format, through the fit to the screen.
convert "$work/full.jpg" -interlace JPEG -quality 90 "$work/progressive.jpg"
convert "$work/full.jpg" -type TrueColor BMP3:"$work/full.bmp"
for generated in gif gif-restore png16 png-grey png-palette bmp-rle8; do
  python3 "$make_pictures" "$generated" "$side" "$side" "$work/$generated.pic"
done
rows=(
  "JPEG:full.jpg:" "progressive JPEG:progressive.jpg:" "PNG 8-bit RGB:full.png:png"
  "PNG 16-bit RGBA:png16.pic:png" "PNG 8-bit grey:png-grey.pic:png"
  "PNG 8-bit palette:png-palette.pic:png" "GIF:gif.pic:" "GIF, restore previous:gif-restore.pic:"
  "BMP 24-bit:full.bmp:" "BMP RLE8, 64 bytes:bmp-rle8.pic:"
)
echo
echo "each format ${side} x ${side} (decoded $((decoded_kb / 1024)) MiB), through the fit to 1920 x 1080:"
printf '| %-24s | %10s | %8s | %12s | %7s |\n' format "file" seconds "peak KiB" "x decoded"
for entry in "${rows[@]}"; do
  IFS=: read -r name file mode <<<"$entry"
  read -r s kb < <(measure "$program" "$work/$file" "$work" $mode fit)
  printf '| %-24s | %10s | %8s | %12s | %7s |\n' "$name" "$(du -h "$work/$file" | cut -f1)" "$s" \
    "$kb" "$(awk -v a="$kb" -v b="$decoded_kb" 'BEGIN { printf "%.2f", a / b }')"
done
