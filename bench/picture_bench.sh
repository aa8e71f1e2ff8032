#!/usr/bin/env bash
# Times the picture path of an update (download -> decoded picture -> Windows
# bitmap) on a 5424 x 5424 JPEG and PNG against ImageMagick's
# `convert in out.bmp`, and reports peak memory against the decoded size
# (5424 x 5424 x 4 bytes). Not a test: run by hand on a release build.
# Usage: picture_bench.sh <picture_path program>
set -euo pipefail
program="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/skv-picture-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
source_picture=/usr/share/xplanet/images/earth.jpg  # from xplanet-images
side=5424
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
