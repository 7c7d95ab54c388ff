#!/usr/bin/env bash
# Ctrl-C and SIGTERM end the program within a second in every state: while the setup dialog
# is open, while --grab waits for its show time, during a recording of the music positions
# (which then writes nothing) and during a headless render (whose frames so far stay). The
# status is 128 + the signal. Args: build dir, source dir.
set -euo pipefail
build="$1"
if [ -z "${PRISMAR_IN_XVFB:-}" ]; then
  PRISMAR_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
prismar="$build/prismar"
work="$(mktemp -d)"
pid=
cleanup() { [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export SDL_AUDIODRIVER=none PRISMAR_NO_BOXES=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset OSTREL_SCRIPT
fail() { echo "FAIL: $*" >&2; exit 1; }
# A long show of NOTHING, so nothing ends by itself while the test waits.
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,600,0,0);\nGUIO_End(0);\n' > "$work/long.tgf"

# stop SIGNAL STATUS WHAT: sends the signal to $pid and wants it gone within a second.
stop() {
  local sig=$1 want=$2 what=$3 rc=0
  kill -s "$sig" "$pid"
  for _ in $(seq 1 10); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then cat "$work/log"; fail "$what: still running a second after SIG$sig"; fi
  wait "$pid" || rc=$?
  pid=
  [ $rc -eq $want ] || { cat "$work/log"; fail "$what: exit status $rc after SIG$sig, want $want"; }
  echo "signal: $what ended by SIG$sig with status $rc"
}

for sig in INT TERM; do
  want=$([ $sig = INT ] && echo 130 || echo 143)
  # 1. The setup dialog is open (it runs inside libostrel.so and watches no flag of ours).
  "$prismar" --script "$work/long.tgf" > "$work/log" 2>&1 &
  pid=$!
  timeout 20 xdotool search --sync --onlyvisible --name '^Ostrel$' > /dev/null || { cat "$work/log"; fail "no setup dialog"; }
  sleep 0.3
  stop $sig $want "the open setup dialog"

  # 2. --grab waits for a show time far ahead, in a window.
  "$prismar" --script "$work/long.tgf" --no-setup --window --grab 500 "$work/grab.png" > "$work/log" 2>&1 &
  pid=$!
  timeout 20 xdotool search --sync --onlyvisible --class TessarinSysWin30 > /dev/null || { cat "$work/log"; fail "no window"; }
  sleep 0.5
  stop $sig $want "a --grab wait"
  [ ! -e "$work/grab.png" ] || fail "a stopped --grab left $work/grab.png"
done

# 3. A recording of the music positions: stopped, it leaves no GUI.POS, whole or partial.
mkdir -p "$work/show"
cp "$build/show/orvale.tdf" "$build/show/orvale.it" "$work/show/"
SDL_AUDIODRIVER=dummy "$prismar" --data "$work/show" --no-setup --window --record-positions > "$work/log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do grep -q "recording the music positions into $work/show/GUI.POS" "$work/log" && break; sleep 0.1; done
sleep 1
stop TERM 143 "a recording"
ls "$work/show" | grep -qi "gui.pos" && { ls "$work/show"; fail "a stopped recording left a position table"; }
grep -q "the recording was stopped" "$work/log" || { cat "$work/log"; fail "the recording did not say it stopped"; }

# 4. A headless render: the frames written so far stay, the progress line says it stopped.
rm -rf "$work/f"
"$prismar" --script "$work/long.tgf" --frames "$work/f" --fps 60 > "$work/log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do [ "$(ls "$work/f" 2>/dev/null | wc -l)" -gt 5 ] && break; sleep 0.1; done
stop INT 130 "a headless render"
grep -q ": stopped" "$work/log" || { cat "$work/log"; fail "the progress line does not say the render stopped"; }
n=$(ls "$work/f" | wc -l)
[ "$n" -gt 5 ] || fail "only $n frames left after the stop"
# 5. An export stopped at any moment from its start, while it loads, opens its files or
# renders: status 130, and the folder holds the finished file of what was rendered, said so,
# or nothing, said so; never a temporary.
for opt in --export --export-audio; do
  target=v.mp4
  [ $opt = --export-audio ] && target=a.wav
  for delay in 0.02 0.04 0.06 0.09 0.15 0.3 0.6; do
    rm -rf "$work/x"
    mkdir "$work/x"
    # A job started in the background of a script ignores SIGINT unless told otherwise.
    env --default-signal=INT "$prismar" $opt "$work/x/$target" --from 10 --to 40 > "$work/log" 2>&1 &
    pid=$!
    sleep $delay
    kill -INT "$pid" 2>/dev/null || true  # a short export may have ended already
    rc=0
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    wait "$pid" || rc=$?
    pid=
    what="$opt stopped after ${delay} s"
    left=$(ls -A "$work/x")
    if [ $rc -eq 0 ]; then
      # It was done before the signal came: the whole file, said so.
      [ "$left" = "$target" ] && grep -q "^$work/x/$target: " "$work/log" && ! grep -q "stopped early" "$work/log" ||
        { cat "$work/log"; fail "$what: status 0 without the whole file"; }
      echo "signal: $what: it had ended"
      continue
    fi
    [ $rc -eq 130 ] || { cat "$work/log"; fail "$what: exit status $rc, want 130"; }
    if [ -z "$left" ]; then
      # Nothing said only when the signal came before the program had begun (its default).
      [ ! -s "$work/log" ] || grep -q "stopped before the first frame; $work/x/$target not written" "$work/log" ||
        { cat "$work/log"; fail "$what: nothing written, and not said so"; }
    else
      [ "$left" = "$target" ] || fail "$what: left $left"
      grep -q "$work/x/$target: .*(stopped early)" "$work/log" || { cat "$work/log"; fail "$what: a file without saying it was stopped early"; }
    fi
    echo "signal: $what: status $rc, ${left:-nothing written}"
  done
done
echo "signal ok"
