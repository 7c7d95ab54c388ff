#!/usr/bin/env bash
# Files the program and the tool finish appear whole or not at all: a link at the name is
# replaced, not followed; a full disk leaves the old name as it was and a failed result; the
# frames a run reports are the frames on disk; a show folder that cannot take the position
# table is refused before anything is recorded. The full and read-only disks are small tmpfs
# mounts in a mount namespace of this test alone (skipped where none can be made); the window
# cases need a display (the test suite runs under a virtual one).
# Args: build dir, source dir.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
tool="$build/tools/prismar-tool"
[ -f "$show/orvale.it" ] || { echo "no generated show; skipped"; exit 0; }

# The position table: a link planted at the output name is replaced, its target untouched.
echo "keep me" > "$work/target.txt"
ln -s "$work/target.txt" "$work/GUI.POS"
"$tool" pos record "$show/orvale.it" "$work/GUI.POS" --seconds 1 > /dev/null 2>&1 || fail "pos record failed"
[ "$(cat "$work/target.txt")" = "keep me" ] || fail "pos record wrote through a link at its output name"
[ -f "$work/GUI.POS" ] && [ ! -L "$work/GUI.POS" ] || fail "pos record did not put its table at the name"

# A clip and a COX stream written onto links: each link replaced, its target untouched.
convert -size 320x200 xc:gray50 "$work/grey.png"
ln -s "$work/target.txt" "$work/clip.zmc"
ln -s "$work/target.txt" "$work/stream.cox"
"$tool" zmc encode "$work/clip.zmc" "$work/grey.png" "$work/grey.png" > /dev/null 2>&1 || fail "zmc encode failed"
"$tool" cox compress "$work/grey.png" "$work/stream.cox" > /dev/null 2>&1 || fail "cox compress failed"
[ "$(cat "$work/target.txt")" = "keep me" ] || fail "zmc encode or cox compress wrote through a link at its output name"
[ ! -L "$work/clip.zmc" ] && "$tool" zmc info "$work/clip.zmc" > /dev/null || fail "zmc encode did not put its clip at the name"
[ ! -L "$work/stream.cox" ] && "$tool" cox expand "$work/stream.cox" "$work/back.png" && cmp -s "$work/back.png" "$work/grey.png" ||
  fail "cox compress did not put its stream at the name"

# An archive packed onto a link: the link is replaced, its target untouched.
echo "keep me" > "$work/target.txt"
ln -s "$work/target.txt" "$work/packed.tdf"
"$tool" tdf pack "$work/packed.tdf" "$build/show-extra" > /dev/null 2>&1 || fail "tdf pack failed"
[ "$(cat "$work/target.txt")" = "keep me" ] || fail "tdf pack wrote through a link at its output name"
[ ! -L "$work/packed.tdf" ] && "$tool" tdf verify "$work/packed.tdf" > /dev/null || fail "tdf pack did not put its archive at the name"

# A display: a grab goes to a file of its own, not through a link at the name.
if [ -n "${DISPLAY:-}" ]; then
  ln -s "$work/target.txt" "$work/grab.png"
  out=$(timeout 120 "$prismar" --data "$show" --no-setup --window --grab 0.5 "$work/grab.png" 2>&1) ||
    fail "the grab failed: $out"
  [ "$(cat "$work/target.txt")" = "keep me" ] || fail "--grab wrote through a link at its name"
  [ ! -L "$work/grab.png" ] && head -c 8 "$work/grab.png" | grep -q PNG || fail "--grab left no PNG at its name"
else
  echo "no display: the grab through a link was not tried"
fi

if ! unshare -m true 2>/dev/null; then
  echo "no mount namespace here: the full and read-only disk cases were not run"
  exit 0
fi
# Runs "$@" with a tmpfs of SIZE at $work/disk (read-only when RO=1), in a namespace of its own.
on_disk() {
  local size="$1"
  shift
  mkdir -p "$work/disk"
  unshare -m sh -c 'mount -t tmpfs -o size="$0" tmpfs "$1" && cp -r "$2"/. "$1"/ 2>/dev/null;
    [ "${RO:-0}" = 1 ] && mount -o remount,ro "$1"; shift 2; exec "$@"' "$size" "$work/disk" "$work/seed" "$@"
}
mkdir -p "$work/seed"

# A full disk: the table fails with status 1 and leaves no table, whole or short, at the name.
rc=0
out=$(on_disk 8k sh -c '"$0" pos record "$1" "$2/GUI.POS" --seconds 20; rc=$?; ls -A "$2"; exit $rc' \
  "$tool" "$show/orvale.it" "$work/disk" 2>&1) || rc=$?
[ $rc -ne 0 ] || fail "pos record on a full disk gave status 0: $out"
[[ "$out" == *"cannot write $work/disk/GUI.POS"* ]] || fail "pos record on a full disk did not name the file: $out"
[[ "$out" != *"GUI.POS"$'\n'* && "$out" != *$'\n'"GUI.POS" ]] || fail "pos record on a full disk left a table: $out"

# A full disk under the frames: status 1, and the count said is the count of frames there.
rc=0
# 50 KB left: less than 600 frames take, however dark.
out=$(on_disk 300k sh -c 'head -c 250k /dev/zero > "$2/fill"; "$0" --data "$1" --frames "$2/f" --fps 60 --to 10 2>&1; rc=$?;
  echo "on disk: $(ls "$2/f" | grep -c "^frame_......\.png$")"; exit $rc' "$prismar" "$show" "$work/disk") || rc=$?
[ $rc -eq 1 ] || fail "frames on a full disk gave status $rc: $out"
there=$(sed -n 's/^on disk: //p' <<< "$out")
grep -Eq "^prismar: $there of [0-9]+ frames written into $work/disk/f; the others failed" <<< "$out" ||
  fail "frames on a full disk: the count said is not the $there frames there: $out"
[[ "$out" != *"done"* ]] || fail "frames on a full disk ended their progress with 'done': $out"

# Members extracted onto a full disk: status 1 with the reason, and every file there whole (no
# empty or cut member under its name): each one holds the member's bytes.
"$tool" tdf extract "$show/orvale.tdf" "$work/members" > /dev/null
rc=0
out=$(on_disk 300k sh -c '"$0" tdf extract "$1" "$2/x" > /dev/null; rc=$?; cd "$2/x" && for f in $(find . -type f); do
  cmp -s "$f" "$3/$f" && echo "whole: $f" || echo "not whole: $f"; done; exit $rc' \
  "$tool" "$show/orvale.tdf" "$work/disk" "$work/members" 2>&1) || rc=$?
[ $rc -eq 1 ] || fail "tdf extract onto a full disk gave status $rc: $out"
[[ "$out" == *"No space left on device"* ]] || fail "tdf extract onto a full disk did not say why: $out"
[[ "$out" == *"whole: "* ]] || fail "tdf extract onto a full disk wrote no member at all: $out"
[[ "$out" != *"not whole: "* ]] || fail "tdf extract onto a full disk left members that are not whole: $out"

# A grab onto a full disk: status 1, and no picture, empty or cut, under its name.
if [ -n "${DISPLAY:-}" ]; then
  rc=0
  out=$(on_disk 8k sh -c 'cat /dev/zero > "$2/fill" 2>/dev/null; timeout 120 "$0" --data "$1" --no-setup --window --grab 0.5 "$2/grab.png"; rc=$?; ls -A "$2"; exit $rc' \
    "$prismar" "$show" "$work/disk" 2>&1) || rc=$?
  [ $rc -eq 1 ] || fail "a grab onto a full disk gave status $rc: $out"
  [[ "$out" == *"Can't write picture $work/disk/grab.png"* ]] || fail "a grab onto a full disk did not name the file: $out"
  grep -qx "grab.png" <<< "$out" && fail "a grab onto a full disk left a picture under its name: $out"
fi

# A show folder that cannot be written: refused before the recording starts.
if [ -n "${DISPLAY:-}" ]; then
  cp "$show/orvale.tdf" "$show/orvale.it" "$work/seed/"
  rc=0
  out=$(RO=1 on_disk 64m timeout 120 "$prismar" --data "$work/disk" --no-setup --window --record-positions 2>&1) || rc=$?
  [ $rc -eq 1 ] || fail "--record-positions into a read-only folder gave status $rc: $out"
  [[ "$out" == *"Can't write the position table $work/disk/GUI.POS"*"nothing recorded"* ]] ||
    fail "--record-positions into a read-only folder did not say so: $out"
  [[ "$out" != *"recording the music positions"* ]] || fail "--record-positions recorded before finding the folder read-only"
fi

# Live mode on a show folder that cannot be written: the archive's script goes into the current
# folder, and the message names both files in full; a second session takes the one there, as
# the maker left it; a link there is replaced, not followed; with the current folder the show's
# own, the session is refused with a way out.
if [ -n "${DISPLAY:-}" ]; then
  live_in() {  # runs a live session in folder $1 on the read-only show; prints its log and status
    RO=1 on_disk 64m sh -c 'cd "$2" && { "$0" --data "$1" --live > "$3" 2>&1 & p=$!;
      for _ in $(seq 1 150); do grep -q "live: playing" "$3" && break; kill -0 $p 2>/dev/null || break; sleep 0.1; done;
      kill $p 2>/dev/null; wait $p; echo "status $?"; cat "$3"; }' "$prismar" "$work/disk" "$1" "$work/live.log"
  }
  mkdir -p "$work/here" "$work/linked"
  out=$(live_in "$work/here")
  [[ "$out" == *"live script $work/here/prismar.tgf (extracted from the archive into the current folder, since $work/disk/prismar.tgf cannot be written: Read-only file system)"* ]] ||
    fail "live mode on a read-only show did not say where its script went: $out"
  cmp -s "$work/here/prismar.tgf" "$work/members/prismar.tgf" || fail "live mode on a read-only show wrote no whole script: $out"
  printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,9,0,0);\nGUIO_End(0);\n' > "$work/here/prismar.tgf"
  out=$(live_in "$work/here")
  [[ "$out" == *"live script $work/here/prismar.tgf, the one already in the current folder"* ]] ||
    fail "live mode did not take the script already in the current folder: $out"
  grep -q "NOTHING,9" "$work/here/prismar.tgf" || fail "live mode wrote over the maker's script in the current folder"
  ln -s "$work/elsewhere.tgf" "$work/linked/prismar.tgf"
  out=$(live_in "$work/linked")
  [ ! -e "$work/elsewhere.tgf" ] && [ -f "$work/linked/prismar.tgf" ] && [ ! -L "$work/linked/prismar.tgf" ] ||
    fail "live mode wrote its script through a link in the current folder: $out"
  out=$(live_in "$work/disk")
  [[ "$out" == "status 1"* ]] || fail "live mode in the read-only show's own folder did not fail: $out"
  [[ "$out" == *"Can't write the live script $work/disk/prismar.tgf: Read-only file system; give a script of your own: prismar --live FILE"* ]] ||
    fail "live mode in the read-only show's own folder did not say why: $out"
  echo "live mode on a read-only show ok"
fi
echo "output files ok"
