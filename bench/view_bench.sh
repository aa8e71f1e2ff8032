#!/usr/bin/env bash
# Times the view around the home: a 5000 x 3000 JPEG decoded, then cropped,
# scaled to 3840 x 2160 with marker and caption and written as a bitmap
# (targets: drawing under 150 ms, peak memory under 1.5 x the decoded
# picture, 5000 x 3000 x 4 bytes). Three windows: the largest of the
# monitor's shape (shrunk), 3000 km and 600 km around Tampa (grown).
# Not a test: run by hand on a release build.
# Usage: view_bench.sh <view_path program> [rounds]
set -euo pipefail
program="$1"
rounds="${2:-5}"
work="$(mktemp -d "${TMPDIR:-/tmp}/skv-view-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
source_picture=/usr/share/xplanet/images/earth.jpg  # from xplanet-images
convert "$source_picture" -resize '5000x3000!' -quality 90 "$work/conus.jpg"
decoded_kb=$((5000 * 3000 * 4 / 1024))
echo "input: 5000 x 3000 JPEG ($(du -h "$work/conus.jpg" | cut -f1)), decoded $((decoded_kb / 1024)) MiB"
for window in "largest window:" "3000 km:3000" "600 km:600"; do
  IFS=: read -r name span <<<"$window"
  best_ms="" peak_kb=0
  for _ in $(seq "$rounds"); do
    # shellcheck disable=SC2086  # span is empty or one word
    ms=$(/usr/bin/time -o "$work/time.txt" -f '%M' "$program" "$work/conus.jpg" "$work" 3840 2160 $span)
    kb=$(tail -n1 "$work/time.txt")
    best_ms=$(awk -v a="$ms" -v b="$best_ms" 'BEGIN { print (b == "" || a < b) ? a : b }')
    peak_kb=$((kb > peak_kb ? kb : peak_kb))
  done
  printf '%-15s drawing %7s ms (best of %s; %s), peak %s KiB = %s x decoded (%s)\n' "$name" \
    "$best_ms" "$rounds" "$(awk -v a="$best_ms" 'BEGIN { print (a < 150) ? "ok" : "SLOW" }')" \
    "$peak_kb" "$(awk -v a="$peak_kb" -v b="$decoded_kb" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v a="$peak_kb" -v b="$decoded_kb" 'BEGIN { print (a < 1.5 * b) ? "ok" : "OVER" }')"
done
