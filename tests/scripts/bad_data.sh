#!/usr/bin/env bash
# The bad-data matrix: every kind of show data (the archive, a picture of each format, a clip,
# the palette, the position table, the script, the module) damaged in every way of the table
# (cut at several points, a size field set to 0, 65535 and 2^31, a byte flipped in the header
# and in the body, empty, a folder in its place), then read by the tool that inspects that
# kind and by the program loading the show headless.
# Each run must end by itself (a time bound, not a speed check) with an exit status, never a
# signal. Damage that must be seen gives status 1 and a message that names the file; a flipped
# byte may go unseen by a format without checksums, but then the run is clean: status 0 and no
# error. The program plays on after a damaged file a part survives (its frames are written, the
# status is still 1) or ends the show when its loading step fails, as that part says.
# Args: build dir, source dir.
set -euo pipefail
build="$1"
prismar="$build/prismar"
tool="$build/tools/prismar-tool"
show="$build/show"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
failures=0
[ -f "$show/orvale.tdf" ] || { echo "FAIL: no generated show in $show" >&2; exit 1; }

# The loose show: the archive's members beside the music, so each file can be damaged alone.
"$tool" tdf extract "$show/orvale.tdf" "$work/loose" > /dev/null
cp "$show/orvale.it" "$work/loose/"
# A BMP for the picture tool: no part of the show loads one.
mkdir -p "$work/orig"
convert "$work/loose/data/flare.tga" BMP3:"$work/orig/picture.bmp"

# kind | file below the loose show (or the work folder) | size field: offset and width (bytes)
# | the tool command that reads it (FILE for the file) | whether the program loads it | the
# damages that may go unseen, and why:
#   flips of bytes no check covers (pixels, payloads, text); a cut last byte that is only a
#   trailer or a newline; the position table is read
#   up to what is there by design; libopenmpt plays what it can of a module.
# (An archive of 0 members holds nothing the show can use: verify refuses it.)
kinds=(
  "archive|orvale.tdf|32:4|tdf verify FILE|archive|flip_body"
  "gif|data/ruido1.gif|GIFWIDTH|image info FILE|loose|cut_last flip_header flip_body"
  "tga|data/bruja.tga|12:2|image info FILE|loose|flip_header flip_body"
  "bmp|picture.bmp|18:4|image info FILE|none|flip_header flip_body"
  "clip|data/palo1.zmc|0:2|zmc info FILE|loose|flip_header flip_body"
  "palette|data/video.col|-|-|loose|flip_header flip_body"
  "positions|GUI.POS|0:4|pos dump FILE|loose|flip_header flip_body"
  "script|prismar.tgf|-|tgf check FILE|loose|cut_last flip_header flip_body"
  "module|orvale.it|32:2|pos record FILE OUT --seconds 1|none|cut_half cut_last size0 size65535 size2_31 flip_header flip_body"
)
damages=(cut8 cut_half cut_last size0 size65535 size2_31 flip_header flip_body empty folder)

# The width field of a GIF's first image descriptor (the one the loader sizes the picture by):
# the first "," behind the global colour table.
gif_width_field() {
  local flags; flags=$(od -An -tu1 -j10 -N1 "$1" | tr -d ' ')
  local table=0
  [ $((flags & 128)) -ne 0 ] && table=$((3 << ((flags & 7) + 1)))
  local at; at=$(LC_ALL=C grep -obUaP '\x2c' "$1" | cut -d: -f1 | awk -v min=$((13 + table)) '$1 >= min {print; exit}')
  echo "$((at + 5)):2"
}

# Writes the damaged copy of src at dst.
damage() {
  local how="$1" src="$2" dst="$3" field="$4"
  local size; size=$(stat -c %s "$src")
  rm -rf "$dst"
  case "$how" in
    cut8) head -c 8 "$src" > "$dst" ;;
    cut_half) head -c $((size / 2)) "$src" > "$dst" ;;
    cut_last) head -c $((size - 1)) "$src" > "$dst" ;;
    size0|size65535|size2_31)
      cp "$src" "$dst"
      if [ "$field" = GIFWIDTH ]; then field="$(gif_width_field "$src")"; fi
      local at=${field%%:*} width=${field##*:} bytes
      case "$how:$width" in
        size0:2) bytes='\x00\x00' ;; size0:4) bytes='\x00\x00\x00\x00' ;;
        size65535:2) bytes='\xff\xff' ;; size65535:4) bytes='\xff\xff\x00\x00' ;;
        size2_31:2) bytes='\x00\x80' ;; size2_31:4) bytes='\x00\x00\x00\x80' ;;  # the top bit of a 16-bit field
      esac
      printf "$bytes" | dd of="$dst" bs=1 seek="$at" conv=notrunc status=none ;;
    flip_header|flip_body)
      cp "$src" "$dst"
      local at=3
      [ "$how" = flip_body ] && at=$((size / 2))
      local old; old=$(od -An -tu1 -j "$at" -N1 "$dst" | tr -d ' ')
      printf "\\x$(printf %02x $((old ^ 0xff)))" | dd of="$dst" bs=1 seek="$at" conv=notrunc status=none ;;
    empty) : > "$dst" ;;
    folder) mkdir -p "$dst" ;;
  esac
}

# Judges one run: its status, whether the output names the file (a pattern), and whether the
# damage must be seen.
judge() {
  local what="$1" rc="$2" log="$3" name="$4" must="$5"
  if [ "$rc" -eq 124 ]; then fail "$what: did not end within the time bound"; return; fi
  if [ "$rc" -gt 2 ]; then fail "$what: ended with status $rc (a crash?)"; tail -5 "$log" >&2; return; fi
  local named=0
  grep -qiE "$name" "$log" && named=1
  if [ "$must" = yes ] && { [ "$rc" -ne 1 ] || [ $named -eq 0 ]; }; then
    fail "$what: status $rc, file named: $named (want status 1 and a message naming $name)"
    tail -5 "$log" >&2
  elif [ "$must" = maybe ] && [ "$rc" -eq 0 ] && grep -q "ERROR" "$log"; then
    fail "$what: reported an error but ended with status 0"; tail -5 "$log" >&2
  elif [ "$must" = maybe ] && [ "$rc" -eq 1 ] && [ $named -eq 0 ]; then
    fail "$what: status 1 without a message naming $name"; tail -5 "$log" >&2
  fi
}

runs=0
for row in "${kinds[@]}"; do
  IFS='|' read -r kind file field command loads unseen <<< "$row"
  if [ "$kind" = bmp ]; then src="$work/orig/picture.bmp"; elif [ "$kind" = archive ]; then src="$show/orvale.tdf"; else src="$work/loose/$file"; fi
  base=$(basename "$file")
  for how in "${damages[@]}"; do
    case "$how" in size*) [ "$field" = - ] && continue ;; esac
    must=yes
    [[ " $unseen " == *" $how "* ]] && must=maybe
    # The tool that inspects the kind.
    if [ "$command" != - ]; then
      damage "$how" "$src" "$work/$base" "$field"
      line="${command//FILE/$work/$base}"
      rc=0
      timeout 20 $tool ${line//OUT/$work/out.pos} > "$work/tool.log" 2>&1 < /dev/null || rc=$?
      judge "$kind $how: prismar-tool ${command%% FILE*}" "$rc" "$work/tool.log" "${base//./\\.}" "$must"
      runs=$((runs + 1))
    fi
    # The program, headless, one frame a second into the show. A loading step that fails ends
    # the show or skips its part, as that part says; either way the run reports and ends.
    if [ "$loads" != none ]; then
      rm -rf "$work/show" "$work/frames"
      if [ "$loads" = archive ]; then
        mkdir -p "$work/show"; cp "$show/orvale.it" "$work/show/"
      else
        cp -r "$work/loose" "$work/show"
      fi
      damage "$how" "$src" "$work/show/$file" "$field"
      rc=0
      timeout 60 "$prismar" --data "$work/show" --frames "$work/frames" --fps 10 --from 1 --to 1.1 > "$work/run.log" 2>&1 < /dev/null || rc=$?
      # Damage inside the archive is met in a member: the report names that member.
      named="${base//./\\.}"
      [ "$kind" = archive ] && named="$named|CONCAT: damaged member "
      judge "$kind $how: prismar" "$rc" "$work/run.log" "$named" "$must"
      # A run that reported errors ends with status 1; one that did not is a clean run.
      if [ "$rc" -eq 0 ] && grep -q "ERROR" "$work/run.log"; then
        fail "$kind $how: prismar reported errors but ended with status 0"
      fi
      runs=$((runs + 1))
    fi
  done
done
echo "bad data: $runs runs, $failures failures"
[ $failures -eq 0 ]
