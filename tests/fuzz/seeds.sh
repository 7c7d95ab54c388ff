#!/usr/bin/env bash
# Gathers each harness's seed corpus: the small fixtures kept beside this script and files
# of the show the content generator made, cut to sizes that keep the fuzzer fast.
# Args: OUT SHOW_DIR SHOW_EXTRA_DIR PRISMAR_TOOL
set -euo pipefail
out="$1" show="$2" extra="$3" tool="$4"
here="$(cd "$(dirname "$0")" && pwd)"
data="$show/data"
for f in "$show/orvale.tdf" "$extra/prismar.tgf" "$extra/GUI.POS" "$data/video.col"; do
  [ -f "$f" ] || { echo "seeds: $f is missing (build the default tree first: it generates the show)" >&2; exit 1; }
done
rm -rf "$out"
for h in archive cox gif tga bmp image script clip pos font module numbers reload setup; do mkdir -p "$out/$h"; done
for kind in gif tga bmp script pos cox module numbers reload setup; do cp "$here/seeds/$kind/"* "$out/$kind/"; done

# The generator's pictures up to 12 KB (a few TGAs of 16 KB), clips, palette, script and table.
find "$data" -maxdepth 1 -iname '*.gif' -size -12k -exec cp {} "$out/gif/" \;
cp "$data/flare.tga" "$data/sol1.tga" "$out/tga/"
cp "$extra/prismar.tgf" "$out/script/"
# The show's module cut to its first 16 KB: its header and tables whole, its parts past the end.
head -c 16384 "$show/orvale.it" > "$out/module/show_head.it"
head -c 4096 "$extra/GUI.POS" > "$out/pos/show_head.pos"
# Clips of 1, 2 and 3 frames of a show clip (the harness opens clips of up to 3 frames) made
# by the tool's encoder, and the palette.
cp "$data/video.col" "$out/clip/"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" zmc frames "$data/palo1.zmc" "$work/frames" >/dev/null
f="$work/frames/frame00"
"$tool" zmc encode "$out/clip/one.zmc" "${f}00.png" >/dev/null
"$tool" zmc encode "$out/clip/two.zmc" "${f}00.png" "${f}01.png" >/dev/null
"$tool" zmc encode "$out/clip/three.zmc" "${f}00.png" "${f}10.png" "${f}20.png" >/dev/null

# The image harness takes a first byte: its low bits pick the extension (gif, tga, bmp), bit
# 2 the depth (8 or 32).
prefix() { { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$3"; }
n=0
for f in "$here"/seeds/gif/* "$data/PARTR.GIF" "$data/part.gif"; do
  prefix 0 "$f" "$out/image/g8_$n"; prefix 4 "$f" "$out/image/g32_$n"; n=$((n + 1))
done
for f in "$here"/seeds/tga/* "$data/flare.tga"; do
  prefix 1 "$f" "$out/image/t8_$n"; prefix 5 "$f" "$out/image/t32_$n"; n=$((n + 1))
done
for f in "$here"/seeds/bmp/*; do
  prefix 2 "$f" "$out/image/b8_$n"; prefix 6 "$f" "$out/image/b32_$n"; n=$((n + 1))
done
# The font: small fonts of each format (cells of 4 x 5 pixels; the show's font picture is
# above what the harness cuts) and a GIF that is too small for the cells.
prefix 0 "$here/seeds/font/cells.gif" "$out/font/cells_gif"
prefix 0 "$here/seeds/gif/tiny.gif" "$out/font/tiny"
prefix 1 "$here/seeds/font/cells.tga" "$out/font/cells_tga"
prefix 2 "$here/seeds/font/cells.bmp" "$out/font/cells_bmp"

# Archives: a few small members, one of them compressed, and an empty one.
mkdir -p "$work/a/data" "$work/b"
cp "$extra/prismar.tgf" "$work/a/"
cp "$data/video.col" "$data/PARTR.GIF" "$work/a/data/"
cp "$here/seeds/pos/three.pos" "$work/b/GUI.POS"
"$tool" tdf pack "$out/archive/small.tdf" "$work/a" >/dev/null
"$tool" tdf pack "$out/archive/one.tdf" "$work/b" >/dev/null

# Codec streams: a capacity (two bytes, little-endian) and a stream of the tool's.
"$tool" cox compress "$extra/prismar.tgf" "$work/tgf.cox" >/dev/null
{ printf '\x75\x27'; cat "$work/tgf.cox"; } > "$out/cox/tgf_exact.cox"
{ printf '\x00\x10'; cat "$work/tgf.cox"; } > "$out/cox/tgf_short.cox"
