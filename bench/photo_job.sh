#!/usr/bin/env bash
# The photo job: decode an 1800 x 1200 JPEG, fit and draw a name in a region,
# encode the PNG (stored deflate, no filter, for all three: a print job file is
# read once on the same machine). The peers run as one command per job; the
# kiosk is timed the same way and, as it really runs, inside its process.
# Median of $runs runs. vips has no single command for the job, so its chain
# of six is timed whole and its last step (decode, composite, encode: the
# heavy part) alone.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-15}
font=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
name="Alexandra"
work=$(mktemp -d /tmp/zunokiosk-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/resources/images"
photo="$work/resources/images/photo.jpg"
convert -seed 7 -size 1800x1200 plasma:fractal -quality 90 "$photo"

kiosk() { build/printing_bench photo "$work" images/photo.jpg "$name" | xargs rm -f; }
magick() {
  convert "$photo" \( -size 1500x300 -background none -fill '#FF8000' -font "$font" -gravity center \
    caption:"$name" \) -geometry +150+800 -composite \
    -define png:compression-level=0 -define png:compression-filter=0 "$work/magick.png"
}
vips_chain() {
  vips text "$work/mask.v" "$name" --fontfile "$font" --font "Liberation Sans Bold" \
    --width 1500 --height 300 --dpi 72
  vips gravity "$work/mask.v" "$work/centred.v" centre 1500 300
  vips linear "$work/centred.v" "$work/colour.v" "0 0 0" "255 128 0" --uchar
  vips bandjoin "$work/colour.v $work/centred.v" "$work/joined.v"
  vips copy "$work/joined.v" "$work/overlay.v" --interpretation srgb
  vips_last
}
vips_last() {
  vips composite2 "$photo" "$work/overlay.v" "$work/vips.png[compression=0,filter=none]" over --x 150 --y 800
}

# Median wall time of one command, in milliseconds.
median_ms() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local t0=$(date +%s%N)
    "$@" >/dev/null
    times+=($(( ($(date +%s%N) - t0) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p" | awk '{printf "%.1f", $1 / 1000}'
}

k=$(median_ms kiosk)
m=$(median_ms magick)
v=$(median_ms vips_chain)
vl=$(median_ms vips_last)
inproc=$(build/printing_bench photo "$work" images/photo.jpg "$name" "$runs" | awk '{print $4}')
ratio() { echo "scale=2; $1 / $2" | bc | sed 's/^\./0./'; }
echo "ImageMagick convert: $m ms; vips chain: $v ms (its last step alone: $vl ms)"
echo "kiosk, in its process (as it prints): $inproc ms   /convert $(ratio "$inproc" "$m") (goal <= 0.2)" \
  "  /vips $(ratio "$inproc" "$v"), /last step $(ratio "$inproc" "$vl") (goal <= 2)"
echo "kiosk, one process per job:           $k ms   /convert $(ratio "$k" "$m")" \
  "  /vips $(ratio "$k" "$v"), /last step $(ratio "$k" "$vl")"
