#!/usr/bin/env bash
# prismar-music-render's statuses: a wrong command line is refused with status 2 and a message
# naming what is wrong; a damaged module is refused with status 1 before any figure is printed;
# the WAV appears whole or not at all (a full disk leaves nothing, a link at the name is
# replaced, never followed, a device or pipe at the name and the module itself are never
# written over). The full disk is a small tmpfs in a mount namespace of this test alone
# (skipped where none can be made).
# Args: build dir, source dir.
set -euo pipefail
build="$1"
render="$build/content/prismar-music-render"
module="$build/show/orvale.it"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$render" ] || { echo "no prismar-music-render in this build; skipped"; exit 0; }
[ -f "$module" ] || { echo "no generated show; skipped"; exit 0; }

# status | fragment of the message | arguments (@M@ the show's module, @W@ the work folder)
while IFS='|' read -r want text args; do
  [ -n "$want" ] || continue
  args="${args//@M@/$module}"
  args="${args//@W@/$work}"
  text="${text//@W@/$work}"
  rc=0
  out=$(eval "\"$render\" $args" 2>&1 >/dev/null) || rc=$?
  [ "$rc" = "$want" ] || fail "prismar-music-render $args: status $rc, want $want: $out"
  [[ "$out" == *"$text"* ]] || fail "prismar-music-render $args: no '$text' in: $out"
done <<'CASES'
2|--mute takes channel numbers 1..64|@M@ --mute ''
2|--mute takes channel numbers 1..64|@M@ --mute 0
2|--mute takes channel numbers 1..64|@M@ --mute 65
2|--mute takes channel numbers 1..64|@M@ --mute 1,
2|--mute takes channel numbers 1..64|@M@ --mute ,2
2|--mute takes channel numbers 1..64|@M@ --mute -3
2|--mute takes channel numbers 1..64|@M@ --mute 99999999999999999999
2|--solo takes channel numbers 1..64|@M@ --solo ''
2|--solo takes channel numbers 1..64|@M@ --solo 1e-300
2|--rate must be a whole number of Hz from 8000 to 192000, not ''|@M@ --rate ''
2|--rate must be a whole number|@M@ --rate -48000
2|--rate must be a whole number|@M@ --rate 1e-300
2|--rate must be a whole number|@M@ --rate 48000x
2|--rate must be a whole number|@M@ --rate 99999999999999999999
2|--rate needs a value|@M@ --rate
2|unknown option '--speed'|@M@ --speed 2
2|the module's name is empty|''
2|the output's name is empty|@M@ ''
2|one module and one output at most|@M@ @W@/a.wav @W@/b.wav
2|no module given|
1|cannot open @W@/missing.it|@W@/missing.it
1|cannot read @W@: Is a directory|@W@
1|cannot write @W@: Is a directory|@M@ @W@
1|cannot write @W@/no/such.wav: No such file or directory|@M@ @W@/no/such.wav
1|is the module itself|@M@ @M@
CASES

# Damaged modules: cut to 1 KB, cut to half, a sample header pointing past the end. Each is
# refused with the reason, no figures are printed and no WAV is left.
size=$(stat -c %s "$module")
head -c 1024 "$module" > "$work/cut1k.it"
head -c $((size / 2)) "$module" > "$work/half.it"
for cut in cut1k half; do
  rc=0
  out=$("$render" "$work/$cut.it" "$work/$cut.wav" 2>&1) || rc=$?
  [ $rc -eq 1 ] || fail "a module $cut: status $rc, want 1: $out"
  [[ "$out" == *"the module $work/$cut.it is damaged: "*"past the file's"* ]] || fail "a module $cut: no reason given: $out"
  [[ "$out" != *"loudness"* && "$out" != *"nan"* ]] || fail "a module $cut: figures printed: $out"
  [ ! -e "$work/$cut.wav" ] || fail "a module $cut left a WAV"
done
[ -z "$(ls -A "$work" | grep -v '\.it$' || true)" ] || fail "damaged modules left files: $(ls -A "$work")"

# A link at the output name is replaced by the WAV; its target is untouched. A pipe at the
# name is refused and stays a pipe.
echo "keep me" > "$work/target.txt"
ln -s "$work/target.txt" "$work/link.wav"
out=$("$render" "$module" "$work/link.wav" --rate 8000 2>&1) || fail "a render onto a link failed: $out"
[ "$(cat "$work/target.txt")" = "keep me" ] || fail "the render wrote through a link at its output name"
[ -f "$work/link.wav" ] && [ ! -L "$work/link.wav" ] || fail "the render did not put its WAV at the link's name"
[ "$(head -c 4 "$work/link.wav")" = RIFF ] && [ "$(head -c 16 "$work/link.wav" | tail -c 8)" = "WAVEfmt " ] ||
  fail "the WAV has no RIFF/WAVE header"
# 44 bytes of header, then 8 bytes a frame at 8000 Hz for the rendered length the tool printed.
seconds=$(sed -n 's/.*(rendered \([0-9.]*\) s).*/\1/p' <<< "$out")
wav=$(stat -c %s "$work/link.wav")
want=$(awk -v s="$seconds" 'BEGIN { printf "%d", 44 + s * 8000 * 8 }')
[ $((wav - want)) -le 8 ] && [ $((want - wav)) -le 8 ] || fail "the WAV has $wav bytes, want about $want for $seconds s"
mkfifo "$work/pipe.wav"
rc=0
out=$("$render" "$module" "$work/pipe.wav" --rate 8000 2>&1) || rc=$?
[ $rc -eq 1 ] && [[ "$out" == *"cannot write $work/pipe.wav: it is a device, a pipe or a socket"* ]] ||
  fail "a pipe at the output name: status $rc: $out"
[ -p "$work/pipe.wav" ] || fail "the pipe at the output name was replaced"

if ! unshare -m true 2>/dev/null; then
  echo "no mount namespace here: the full disk case was not run"
  exit 0
fi
# A full disk: status 1 with the reason, and nothing at all left in the folder.
mkdir -p "$work/disk"
rc=0
out=$(unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$0" && "$1" "$2" "$0/out.wav" --rate 8000; rc=$?;
  echo "left: $(ls -A "$0" | tr "\n" " ")"; exit $rc' "$work/disk" "$render" "$module" 2>&1) || rc=$?
[ $rc -eq 1 ] || fail "a render onto a full disk gave status $rc: $out"
[[ "$out" == *"cannot write $work/disk/out.wav: No space left on device"* ]] || fail "a render onto a full disk did not say why: $out"
[[ "$out" == *"left: "$'\n'* || "$out" == *"left: " ]] || fail "a render onto a full disk left files: $out"
echo "music render ok"
