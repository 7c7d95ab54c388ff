#!/usr/bin/env bash
# Live mode in a window: the script saved while the show runs is reloaded, a broken one keeps
# the show running with the error over the picture, the transport keys act, ESC ends it.
# Args: build dir, source dir.
set -euo pipefail
build="$(cd "$1" && pwd)"
if [ -z "${PRISMAR_IN_XVFB:-}" ]; then
  PRISMAR_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
prismar="$build/prismar"
work="$(mktemp -d)"
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export SDL_AUDIODRIVER=none PRISMAR_NO_BOXES=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fail() { echo "FAIL: $*" >&2; cat "$work/live.log" >&2 || true; exit 1; }
show="$build/show"
[ -f "$show/orvale.tdf" ] || fail "no generated show in $show"
# Waits up to 5 s for a text in the program's log.
await() { for _ in $(seq 1 50); do grep -q "$1" "$work/live.log" && return 0; sleep 0.1; done; fail "never said '$1'"; }

# Wrong uses first.
mkfifo "$work/pipe.tgf"
while IFS='|' read -r want text script; do
  script="${script//@W@/$work}" text="${text//@W@/$work}"
  rc=0; "$prismar" --live "$script" 2>"$work/err" || rc=$?
  [ $rc -eq "$want" ] && grep -qF -- "$text" "$work/err" || fail "--live '$script': exit $rc, want $want and '$text': $(cat "$work/err")"
done <<'CASES'
1|can't read the script @W@/none.tgf: No such file or directory|@W@/none.tgf
1|can't read the script @W@: it is a folder|@W@
1|can't read the script @W@/pipe.tgf: it is no plain file|@W@/pipe.tgf
2|--live takes the name of a script, not an empty one|
CASES
rc=0; "$prismar" --live --frames "$work/f" 2>"$work/err" || rc=$?
[ $rc -eq 2 ] && grep -q "cannot go with --frames" "$work/err" || fail "--live --frames: exit $rc"

cat > "$work/s.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,60,0,0);
GUIO_End(0);
TGF
"$prismar" --live "$work/s.tgf" --data "$show" >"$work/live.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --classname TessarinSysWin30 | head -n1) || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 960 ] && [ "$HEIGHT" = 720 ] || fail "the live window is ${WIDTH}x${HEIGHT}, want 960x720"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
await 'live: playing .*s.tgf from 0.000 s'

# A typo: reported with its line; the program runs on.
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,30,0,0);\nGUIO_AppendSequence(NOTHING,3O,0,0);\nGUIO_End(0);\n' > "$work/s.tgf"
await 's.tgf:3:29: Expecting number in 3O'
sleep 0.3
kill -0 $pid || fail "the program ended on a broken script"
import -window "$wid" "$work/error.png"
# The message is drawn in red at the top of the picture.
red=$(convert "$work/error.png" -crop 960x60+0+30 -fx "r>0.8 && g<0.5 && b<0.5 ? 1 : 0" -format "%[fx:int(10000*mean)]" info:)
[ "$red" -ge 20 ] || fail "no red error line over the picture ($red)"

# Fixed by an editor that renames a new file over the old one.
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,40,0,0);\nGUIO_End(0);\n' > "$work/s.new"
mv "$work/s.new" "$work/s.tgf"
await 'reloaded .*s.tgf at .* ends at 40.000 s'

# Space pauses: two pictures a second apart are the same (between the acknowledgement of the
# save at the top, which goes after a moment, and the status lines, whose frame rate counts on).
xdotool key space
sleep 0.5
import -window "$wid" "$work/p1.png"
sleep 1
import -window "$wid" "$work/p2.png"
for p in p1 p2; do convert "$work/$p.png" -crop 960x560+0+80 +repage "$work/$p-top.png"; done
diff=$(compare -metric AE "$work/p1-top.png" "$work/p2-top.png" null: 2>&1 || true)
[ "${diff%%.*}" -eq 0 ] || fail "paused, the picture still changes ($diff pixels)"
xdotool key Escape
for _ in $(seq 1 40); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
kill -0 $pid 2>/dev/null && fail "ESC did not end the session"
rc=0; wait $pid || rc=$?; pid=
[ $rc -eq 0 ] || fail "exit code $rc after ESC"

# Paused on the window's own surface: the still picture is shown again without being scaled
# again, and a window resized while paused is filled anew at its new size (the split of white
# over black that NOTHING draws, not the blank of a remade surface).
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,60,0,0);\nGUIO_End(0);\n' > "$work/s.tgf"
PRISMAR_PRESENT=surface "$prismar" --live "$work/s.tgf" --data "$show" --trace >"$work/live.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --classname TessarinSysWin30 | head -n1) || fail "no window"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
await 'live: playing .*s.tgf from 0.000 s'
# Playing, each present sends only the rows the moving split changed: the window shows one run
# of white rows over black ones down the middle column, none left behind.
split() {  # the middle column of a picture as runs of white (W) and black (B) rows
  convert "$1" -crop "1x$2+$3+0" +repage -threshold 50% -depth 8 gray:- | od -An -v -tu1 \
    | tr -s ' ' '\n' | grep . | awk '{ c = $1 > 127 ? "W" : "B"; if (c != last) printf "%s", c; last = c }'
}
sleep 1.5
import -window "$wid" "$work/playing.png"
[ "$(split "$work/playing.png" 480 320)" = WB ] || fail "playing on the surface, the split shows as $(split "$work/playing.png" 480 320)"
sleep 0.5
xdotool key space
sleep 1
# Paused, no present sends anything; a window unmapped and mapped again (its pixels lost on a
# screen that keeps none) is sent whole again, and shows what the changed parts had made of it
# (above the status lines, whose frame rate counts on).
import -window "$wid" "$work/paused.png"
xdotool windowunmap --sync "$wid"
xdotool windowmap --sync "$wid"
sleep 0.5
import -window "$wid" "$work/mapped.png"
[ "$(split "$work/mapped.png" 480 320)" = WB ] || fail "mapped again while paused, the split shows as $(split "$work/mapped.png" 480 320)"
for p in paused mapped; do convert "$work/$p.png" -crop 960x600+0+0 +repage "$work/$p-top.png"; done
diff=$(compare -metric AE "$work/paused-top.png" "$work/mapped-top.png" null: 2>&1 || true)
[ "${diff%%.*}" -eq 0 ] || fail "the changed parts sent while playing left $diff pixels unlike the whole picture"
xdotool windowsize --sync "$wid" 640 480 2>/dev/null || xdotool windowsize "$wid" 640 480
sleep 0.5
import -window "$wid" "$work/resized.png"
[ "$(identify -format "%wx%h" "$work/resized.png")" = 640x480 ] || fail "the paused window was not resized"
# White rows at the top (the clock was past 1 s), black ones below, down the middle column.
white=$(convert "$work/resized.png" -crop 1x480+320+0 +repage -threshold 50% -format "%[fx:int(480*mean+0.5)]" info:)
[ "$white" -ge 10 ] && [ "$white" -le 300 ] || fail "resized while paused, $white of 480 rows are white"
xdotool key Escape
rc=0; wait $pid || rc=$?; pid=
[ $rc -eq 0 ] || fail "exit code $rc after ESC on the surface"
skipped=$(sed -nE 's/.*; ([0-9]+) presents of an unchanged picture not scaled again/\1/p' "$work/live.log")
[ "${skipped:-0}" -ge 20 ] || fail "paused, ${skipped:-no} presents of the still picture went without scaling"

# A folder of loose files (an extracted archive, no music): its pictures and script, the
# default show's music.
"$build/tools/prismar-tool" tdf extract "$show/orvale.tdf" "$work/loose" > /dev/null
"$prismar" --live --data "$work/loose" --start 24 >"$work/live.log" 2>&1 &
pid=$!
await "has no orvale.it; the music is $show/orvale.it"
await "live: playing $work/loose/prismar.tgf from 24.000 s"
wid=$(timeout 20 xdotool search --sync --onlyvisible --classname TessarinSysWin30 | head -n1) || fail "no window"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key Escape
rc=0; wait $pid || rc=$?; pid=
[ $rc -eq 0 ] || fail "exit code $rc after ESC on loose files"
errors=$(grep ERROR "$work/live.log" | grep -vc "Could not initialize the sound device" || true)
[ "$errors" -eq 0 ] || fail "errors on loose files"
echo "live window ok"
