#!/usr/bin/env bash
# The include-order check: the tree as it stands passes; includes planted in a temporary copy
# of src/ that climb a floor, cross to a peer or come from a folder without a floor fail,
# naming file and line; includes that point down or stay in their folder pass.
# Args: build dir, source dir.
set -euo pipefail
source_dir="$2"
check="$source_dir/scripts/check_includes.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(bash "$check" "$source_dir/src" 2>&1) || fail "the tree has includes that climb: $out"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run_case NAME WANT-CODE WANT-TEXT FILE LINE-TEXT: a fresh copy of src/ with LINE-TEXT
# appended to FILE (created when missing); the check must exit WANT-CODE and say WANT-TEXT.
run_case() {
  local name=$1 want=$2 text=$3 file=$4 line=$5
  local copy="$work/$name/src"
  mkdir -p "$work/$name"
  cp -r "$source_dir/src" "$copy"
  mkdir -p "$(dirname "$copy/$file")"
  printf '%s\n' "$line" >> "$copy/$file"
  local rc=0
  out=$(bash "$check" "$copy" 2>&1) || rc=$?
  [ "$rc" -eq "$want" ] || fail "$name: exit code $rc, want $want: $out"
  [[ "$out" == *"$text"* ]] || fail "$name: did not say '$text': $out"
}
# The line a planted include lands on: the copy's last line.
last() { wc -l < "$source_dir/src/$1" | awk '{print $1 + 1}'; }

run_case climb 1 "src/base/memory.cpp:$(last base/memory.cpp): includes \"shell/frame.h\": base (floor 1) is below shell" \
  base/memory.cpp '#include "shell/frame.h"'
run_case angle 1 "src/video/view.cpp:$(last video/view.cpp): includes \"guio/guio.h\"" \
  video/view.cpp '#include <guio/guio.h>'
run_case relative 1 "src/gfx2d/warp.cpp:$(last gfx2d/warp.cpp): includes \"../parts/gbl.h\"" \
  gfx2d/warp.cpp '  #  include "../parts/gbl.h"'
run_case peer 1 "src/image/gif.cpp:$(last image/gif.cpp): includes \"clip/clip.h\": image and clip are peers" \
  image/gif.cpp '#include "clip/clip.h"'
run_case unplaced 1 "folder newpart has no floor" newpart/newpart.cpp '#include "base/memory.h"'
# What must not be taken for a climb: a comment, a header beside the file, a lower floor, a
# library header that shares no name with a folder.
run_case comment 0 "" base/memory.cpp '// #include "shell/frame.h"'
run_case beside 0 "" video/view.cpp '#include "overlay.h"'
run_case down 0 "" parts/gbl.cpp '#include <video/view.h>'
run_case library 0 "" video/view.cpp '#include <FL/Fl.H>'
# The layers file itself: a folder placed twice is refused before any include is read.
run_case twice 2 "shell is placed twice" layers.txt 'shell'

# The command line.
bash "$check" --help | grep -q "usage: check_includes.sh" || fail "--help"
rc=0; out=$(bash "$check" --no-such-option 2>&1) || rc=$?
[ $rc -eq 2 ] && [[ "$out" == *"unknown option"* ]] || fail "an unknown option gave $rc: $out"
rc=0; out=$(bash "$check" "$work/none" 2>&1) || rc=$?
[ $rc -eq 2 ] && [[ "$out" == *"is not a folder"* ]] || fail "a missing folder gave $rc: $out"
mkdir -p "$work/nolayers/src/base"
rc=0; out=$(bash "$check" "$work/nolayers/src" 2>&1) || rc=$?
[ $rc -eq 2 ] && [[ "$out" == *"can't read"*"layers.txt"* ]] || fail "a missing layers file gave $rc: $out"
echo "include order: ok"
