#!/usr/bin/env bash
# The program's command line: a table of command lines, each with the exit status it must end
# with and a fragment its messages must hold. Usage errors are 2, run-time failures 1.
# Args: build dir, source dir.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

# Fixtures: a file, an empty folder, a show whose music is cut short, a script that does not
# parse, and a folder holding the frames of an earlier run.
touch "$work/file"
mkdir -p "$work/empty" "$work/cutmusic" "$work/old"
cp "$show/orvale.tdf" "$work/cutmusic/"
head -c 200 "$show/orvale.it" > "$work/cutmusic/orvale.it"
# Damaged modules: cut to 1 KB, cut to half, and one whose order list ends the song early
# (its structure whole, its length no longer the position table's).
for d in cut1k half early; do mkdir -p "$work/$d"; cp "$show/orvale.tdf" "$work/$d/"; done
head -c 1024 "$show/orvale.it" > "$work/cut1k/orvale.it"
head -c $(($(stat -c %s "$show/orvale.it") / 2)) "$show/orvale.it" > "$work/half/orvale.it"
cp "$show/orvale.it" "$work/early/orvale.it"
printf '\377' | dd of="$work/early/orvale.it" bs=1 seek=$((0xC0 + 10)) conv=notrunc status=none
# Sixteen bytes flipped across the module (most in sample data, which loads without a word).
mkdir -p "$work/flipped"
cp "$show/orvale.tdf" "$show/orvale.it" "$work/flipped/"
size=$(stat -c %s "$show/orvale.it")
for k in $(seq 1 16); do
  printf '\125' | dd of="$work/flipped/orvale.it" bs=1 seek=$((size * k / 17)) conv=notrunc status=none
done
# The early module in a show of loose files without the module's digest: its length still
# tells it from the position table's.
"$build/tools/prismar-tool" tdf extract "$show/orvale.tdf" "$work/earlyloose" > /dev/null
rm -f "$work/earlyloose/orvale.sum"
cp "$work/early/orvale.it" "$work/earlyloose/"
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,1,0,0)\nGUIO_AppendSequence(NOTHING,1,0,0);\nGUIO_End(0);\n' > "$work/bad.tgf"
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,1,0,0);\nGUIO_End(0);\n' > "$work/ok.tgf"
touch "$work/old/frame_000000.png" "$work/old/keep.txt"
# Scripts with a raw escape byte in a number, a time at the clock's end, one of 190 digits and
# sequences that carry the show past the clock's range.
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,1\033[2J,0,0);\nGUIO_End(0);\n' > "$work/esc.tgf"
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,2147483.647,0,0);\nGUIO_End(0);\n' > "$work/edge.tgf"
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,1%0190d,0,0);\nGUIO_End(0);\n' 0 > "$work/digits.tgf"
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,5,0,0);\nGUIO_End(300);\n' > "$work/late.tgf"
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,1500000,0,0);\nGUIO_AppendSequence(NOTHING,1500000,0,0);\nGUIO_End(0);\n' > "$work/long.tgf"
# The show as loose files, one clip missing: the part survives it and the show plays on, but
# the run reported an error, so it ends with status 1 after writing its frames.
"$build/tools/prismar-tool" tdf extract "$show/orvale.tdf" "$work/noclip" > /dev/null
rm "$work/noclip/data/pelea.zmc"
cp "$show/orvale.it" "$work/noclip/"

# status | fragment of the messages | arguments (@W@ is the work folder, @S@ the show)
table=$(cat <<'TABLE'
0|usage: prismar|--help
0|Exit status:|--help
0|prismar |--version
2|unknown option '--no-such-option'|--no-such-option
2|--start needs a number of seconds (0 to 2000000), not 'soon'|--start soon
2|--start needs a number of seconds (0 to 2000000), not '1e300'|--start 1e300
2|--from needs a number of seconds (0 to 2000000), not '-1'|--frames @W@/f --from -1
2|--start needs a number of seconds (0 to 2000000), not 'nan'|--start nan
2|--start needs a number of seconds (0 to 2000000), not 'inf'|--start inf
2|--from needs a number of seconds (0 to 2000000), not 'nan'|--frames @W@/f --from nan
2|--to needs a number of seconds (0 to 2000000), not 'nan'|--frames @W@/f --to nan
2|--grab needs a number of seconds (0 to 2000000), not 'nan'|--grab nan @W@/g.png
2|--fps needs a rate from 1 to 1000 frames a second, not 'nan'|--frames @W@/f --fps nan
2|--start needs SECONDS|--start
2|--grab needs SECONDS FILE.png|--grab 1
2|--fps needs N|--frames @W@/f --fps
2|--fps needs a rate from 1 to 1000 frames a second, not '0'|--frames @W@/f --fps 0
2|--fps needs a rate from 1 to 1000 frames a second, not 'fast'|--frames @W@/f --fps fast
2|--fps needs a rate from 1 to 1000 frames a second, not '1e-300'|--frames @W@/f --fps 1e-300
2|--fps needs a rate from 1 to 1000 frames a second, not '4e-7'|--frames @W@/f --fps 4e-7
2|--fps needs a rate from 1 to 1000 frames a second, not '0.00001'|--export @W@/v.mp4 --fps 0.00001
2|--fps needs a rate from 1 to 1000 frames a second, not '0.999'|--export-audio @W@/a.wav --fps 0.999
2|--fps needs a rate from 1 to 1000 frames a second, not '1000.5'|--bench --fps 1000.5
2|--window needs a size WxH from 1x1 to 16384x16384, not '0x240'|--window 0x240
2|--window needs a size WxH from 1x1 to 16384x16384, not '640x'|--window 640x
2|--window needs a size WxH from 1x1 to 16384x16384, not 'big'|--window big
2|--window needs a size WxH from 1x1 to 16384x16384, not '640x480x'|--window 640x480x
2|must come after --from|--frames @W@/f --from 10 --to 5
2|--frames cannot go with --window|--frames @W@/f --window
2|--frames cannot go with --record-positions|--frames @W@/f --record-positions
2|--frames cannot go with --grab|--frames @W@/f --grab 1 @W@/g.png
2|render headless, without --window or --fullscreen|--export @W@/v.mp4 --window
2|render headless, without --window or --fullscreen|--export-audio @W@/a.wav --fullscreen
2|--quality goes with --export|--frames @W@/f --quality share
2|--crf goes with --export|--export-audio @W@/a.wav --crf 10
2|--preset goes with --export|--bench --preset medium
2|--threads goes with --export|--threads 2
2|--audio-rate goes with --export or --export-audio|--frames @W@/f --audio-rate 44100
2|--size, --scale and --bilinear go with --frames or --export|--export-audio @W@/a.wav --size 640x480
1|--data @W@/nowhere: no such folder|--data @W@/nowhere --frames @W@/f
1|--data @W@/file is a file, not a show folder|--data @W@/file --frames @W@/f
1|--data @W@/empty holds no show (neither orvale.tdf nor orvale.it)|--data @W@/empty --frames @W@/f
1|--frames @W@/file is not a folder|--data @S@ --frames @W@/file
1|can't create the frames folder @W@/nowhere/f: No such file or directory|--data @S@ --frames @W@/nowhere/f
1|@W@/old already holds 1 frame (frame_NNNNNN.png); use --overwrite|--data @S@ --frames @W@/old --to 0.1
2|--from 100000 s is past the show's end (the show is|--data @S@ --frames @W@/f --from 100000
2|--start 100000 s is past the show's end (the show is|--data @S@ --frames @W@/f --start 100000
2|--start 5 s is past the show's end (the show is 1.000 s long)|--data @S@ --script @W@/ok.tgf --frames @W@/f --start 5
1|@W@/bad.tgf:2:34: Expecting ";" at GUIO_AppendSequence; the show ends|--data @S@ --script @W@/bad.tgf --frames @W@/f
1|The show ends at 5.000 s, at or before its start at 300.000 s|--data @S@ --script @W@/late.tgf --frames @W@/f
1|The show ends at 5.000 s, at or before its start at 300.000 s|--data @S@ --script @W@/late.tgf --export @W@/v.mp4
1|The show ends at 5.000 s, at or before its start at 300.000 s|--data @S@ --script @W@/late.tgf --export-audio @W@/a.wav
1|The show ends at 5.000 s, at or before its start at 300.000 s|--data @S@ --script @W@/late.tgf --bench
1|Expecting number in 1\x1b|--data @S@ --script @W@/esc.tgf --frames @W@/f
1|Time 2147483.647 is out of the clock's range|--data @S@ --script @W@/edge.tgf --frames @W@/f
1|is out of the clock's range|--data @S@ --script @W@/digits.tgf --frames @W@/f
1|The show runs past the clock's range (2000000 s) at NOTHING|--data @S@ --script @W@/long.tgf --frames @W@/f
1|@W@/none.tgf: the script could not be loaded|--data @S@ --script @W@/none.tgf --frames @W@/f
1|Could not load module @W@/cutmusic/orvale.it|--data @W@/cutmusic --frames @W@/f
1|The module @W@/cut1k/orvale.it is damaged: |--data @W@/cut1k --frames @W@/f
1|The module @W@/cut1k/orvale.it is damaged|--data @W@/cut1k --export-audio @W@/a.wav
1|The module @W@/half/orvale.it is damaged: sample|--data @W@/half --export @W@/v.mp4
1|The music is not the module the show was made with: its bytes differ from those orvale.sum of the archive records|--data @W@/early --frames @W@/f --to 0.1
1|The music is not the module the show was made with|--data @W@/flipped --frames @W@/f --to 0.1
1|The music is not the module the show was made with|--data @W@/flipped --export-audio @W@/a.wav --to 0.1
1|The music is not the module the show was made with|--data @W@/flipped --export @W@/v.mp4 --to 0.1
1|long, but the position table @W@/earlyloose/GUI.POS was made from one of|--data @W@/earlyloose --frames @W@/f --to 0.1
1|the module is damaged or not the show's|--data @W@/earlyloose --export-audio @W@/a.wav --to 0.1
0|1 frame written into @W@/f|--data @S@ --frames @W@/f --fps 10 --to 0.1
1|errors reported during the render; exit status 1|--data @W@/noclip --frames @W@/f --fps 10 --to 0.3
TABLE
)
cases=0
while IFS='|' read -r want text args; do
  text="${text//@W@/$work}"; text="${text//@S@/$show}"
  args="${args//@W@/$work}"; args="${args//@S@/$show}"
  rm -rf "$work/f"
  rc=0
  # shellcheck disable=SC2086
  out=$("$prismar" $args 2>&1) || rc=$?
  [ $rc -eq "$want" ] || fail "prismar $args gave exit status $rc, want $want: $out"
  [[ "$out" == *"$text"* ]] || fail "prismar $args did not say '$text': $out"
  # A failed run leaves no empty frames folder it made under the name asked for.
  if [ "$want" != 0 ] && [ -d "$work/f" ] && [ -z "$(ls -A "$work/f")" ]; then
    fail "prismar $args failed and left the empty folder $work/f"
  fi
  cases=$((cases + 1))
done <<< "$table"
# A folder that was there before the failed run stays.
rc=0
"$prismar" --data "$show" --script "$work/bad.tgf" --frames "$work/empty" > /dev/null 2>&1 || rc=$?
[ $rc -eq 1 ] && [ -d "$work/empty" ] || fail "a failed run into an existing folder gave $rc or took the folder"

# A script that cannot be parsed ends an export with nothing left in the folder: neither the
# file nor its temporary.
mkdir -p "$work/out"
for target in "--export $work/out/v.mp4" "--export-audio $work/out/a.wav"; do
  rc=0
  # shellcheck disable=SC2086
  out=$("$prismar" --data "$show" --script "$work/bad.tgf" $target --to 2 2>&1) || rc=$?
  [ $rc -eq 1 ] || fail "$target with a script that does not parse gave status $rc: $out"
  [ -z "$(ls -A "$work/out")" ] || fail "$target with a script that does not parse left $(ls -A "$work/out")"
done

# No raw control byte of a script reaches the terminal.
out=$("$prismar" --data "$show" --script "$work/esc.tgf" --frames "$work/f" 2>&1 || true)
[[ "$out" != *$'\033'* ]] || fail "a raw escape byte of the script reached the messages"
# A long output name is reported whole, with the reason after it.
long="$work/nowhere/$(printf 'n%.0s' $(seq 300)).mp4"
out=$("$prismar" --data "$show" --export "$long" --to 1 2>&1) && fail "an export into a missing folder gave status 0"
[[ "$out" == *"$long: No such file or directory"* ]] || fail "the message on a long name lost its reason: $out"

# The run that reported errors wrote all its frames first.
rm -rf "$work/f"
"$prismar" --data "$work/noclip" --frames "$work/f" --fps 10 --to 0.3 > /dev/null 2>&1 && fail "errors gave status 0"
[ "$(ls "$work/f" | wc -l)" -eq 3 ] || fail "a run with errors did not write its 3 frames"
# A missing value is reported once, and the first thing printed is the message.
out=$("$prismar" --frames "$work/f" --fps 2>&1 || true)
[ "$(grep -c . <<< "$out")" -eq 1 ] || fail "a missing value gave more than one line: $out"
out=$("$prismar" --data "$work/nowhere" 2>&1 || true)
[[ "$out" == "prismar: --data $work/nowhere: no such folder" ]] || fail "--data of a missing folder printed more: $out"
# --overwrite replaces only the frames, and says so.
out=$("$prismar" --data "$show" --frames "$work/old" --fps 10 --to 0.1 --overwrite 2>&1) || fail "--overwrite failed: $out"
[[ "$out" == *"removed 1 old frame from $work/old"* ]] || fail "--overwrite did not say what it removed: $out"
[ -e "$work/old/keep.txt" ] || fail "--overwrite removed a file that is not a frame"
# No display and no headless option: say how to render headless instead.
out=$(DISPLAY= WAYLAND_DISPLAY= "$prismar" --no-setup 2>&1) && fail "no display gave status 0"
[[ "$out" == *"--frames DIR"* ]] || fail "no display: no hint to render headless: $out"
# A display that does not answer is a failure, at once: SDL's invisible fallback drivers are
# not taken for a window. A window that cannot be made ends with status 1 too (SDL's dummy
# driver, asked for by name, makes no OpenGL window).
rc=0
out=$(DISPLAY=:59999 WAYLAND_DISPLAY= timeout 60 "$prismar" --data "$show" --no-setup --window 2>&1) || rc=$?
[ $rc -eq 1 ] || fail "a display that does not answer gave status $rc: $out"
[[ "$out" == *"no display answers at DISPLAY=:59999"* ]] || fail "a display that does not answer was not named: $out"
rc=0
out=$(PRISMAR_PRESENT=gl SDL_VIDEODRIVER=dummy DISPLAY=:59999 timeout 60 "$prismar" --data "$show" --no-setup --window 2>&1) || rc=$?
[ $rc -eq 1 ] || fail "a window that cannot be made gave status $rc: $out"
[[ "$out" == *"Can't create window handle"* ]] || fail "a window that cannot be made was not reported: $out"
echo "cli ok: $cases command lines"
