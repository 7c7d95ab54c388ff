#!/usr/bin/env bash
# Whole-program window tests under a virtual display: the presented picture read back with
# --grab, ESC ending the program, and the frame-rate line drawn over the frame.
# Args: build dir, source dir.
set -euo pipefail
build="$1"
if [ -z "${PRISMAR_IN_XVFB:-}" ]; then
  PRISMAR_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
prismar="$build/prismar"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# No sound device: the show runs silent without a music file.
export SDL_AUDIODRIVER=none PRISMAR_NO_BOXES=1
# In sanitizer builds the program pins the GL driver, so what the driver keeps is traced to it
# and the suppression file that names it applies; every other leak is reported.
export LSAN_OPTIONS="suppressions=$2/tests/sanitizer/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fail() { echo "FAIL: $*" >&2; exit 1; }
pixel() {  # prints "r,g,b" of pixel x,y of a PNG
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# The show the build generated, driven by scripts of the test's own.
show="$build/show"
[ -f "$show/orvale.tdf" ] || fail "no generated show in $show"
mkdir -p "$work/show"

# Sections 1 to 3 run on both presenting paths: OpenGL, and the window's own surface filled by
# the program's scaler.
window_tests() {
cat > "$work/show/prismar.tgf" <<'TGF'
Version 2.0;
// NOTHING over 2 s: at 1 s the top half of the picture is white, the bottom half black.
GUIO_AppendSequence(NOTHING,2,0,0);
GUIO_End(0);
TGF
# 1. The grab at 1.0 s shows the white/black split of NOTHING at t = 0.5.
timeout 30 "$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window --grab 1.0 "$work/grab.png" 2>"$work/grab.log" \
  || { cat "$work/grab.log"; fail "grab run failed"; }
[ -f "$work/grab.png" ] || fail "no grab written"
grep -q "no sound device could be opened.*the show plays on, silent" "$work/grab.log" || { cat "$work/grab.log"; fail "the silent show does not say that the sound is missing"; }
size=$(identify -format "%wx%h" "$work/grab.png")
[ "$size" = "320x240" ] || fail "grab is $size, want 320x240"
# The clock follows real time: the grab is the first frame at or past 1 s, so the split lies at
# or a little below the middle row.
for y in 5 60 110; do [ "$(pixel "$work/grab.png" 160 $y)" = "255,255,255" ] || fail "row $y not white"; done
for y in 140 200 235; do [ "$(pixel "$work/grab.png" 160 $y)" = "0,0,0" ] || fail "row $y not black"; done
echo "grab ok ($PRISMAR_PRESENT)"

# 1b. Scaled: a 640x480 window shows the same split over the whole client area (the linear
# filter blends only the rows at the edge), the picture drawn without a depth buffer.
timeout 30 "$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window 640x480 --trace --grab 1.0 "$work/grab2.png" 2>"$work/grab2.log" \
  || { cat "$work/grab2.log"; fail "scaled grab run failed"; }
# The trace names the renderer, and counts the presents and the late ones.
grep -q "^Presenting on " "$work/grab2.log" || { cat "$work/grab2.log"; fail "the trace does not say how it presents"; }
grep -qE "Presents: [1-9][0-9]*, late [0-9]+" "$work/grab2.log" || { cat "$work/grab2.log"; fail "no count of presents"; }
grep -qE "First picture in the window [0-9.]+ ms after the process started" "$work/grab2.log" \
  || { cat "$work/grab2.log"; fail "the trace does not time the first picture from the process's start"; }
size=$(identify -format "%wx%h" "$work/grab2.png")
[ "$size" = "640x480" ] || fail "scaled grab is $size, want 640x480"
for x in 2 320 637; do
  for y in 10 120 220; do [ "$(pixel "$work/grab2.png" $x $y)" = "255,255,255" ] || fail "scaled ($x,$y) not white"; done
  for y in 280 400 477; do [ "$(pixel "$work/grab2.png" $x $y)" = "0,0,0" ] || fail "scaled ($x,$y) not black"; done
done
echo "scaled grab ok ($PRISMAR_PRESENT)"

# 1c. A late present is traced with where its time went: a program stopped for 0.3 s while it
# plays shows one picture that long, and the trace line's parts (the wake after the sleep, the
# drawing, the present) add up to the gap.
cat > "$work/show/late.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,6,0,0);
GUIO_End(0);
TGF
"$prismar" --data "$show" --script "$work/show/late.tgf" --no-setup --window 320x240 --mute --trace --grab 4.0 "$work/grab3.png" 2>"$work/grab3.log" &
player=$!
sleep 2
kill -STOP $player
sleep 0.3
kill -CONT $player
wait $player || { cat "$work/grab3.log"; fail "the stopped and resumed run failed"; }
awk '/^Late present at / {
       gap = $9; woke = $16; drew = $24; shown = $28
       if (gap >= 250 && woke + drew + shown >= gap - 20) found = 1
     }
     END { exit found ? 0 : 1 }' "$work/grab3.log" \
  || { grep -E "Late present|Presents:" "$work/grab3.log"; fail "no traced late present accounts for the 0.3 s stop"; }
echo "late present traced ok ($PRISMAR_PRESENT)"

# 2. ESC ends the program within a second, with exit code 0.
cat > "$work/show/prismar.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,60,0,0);
GUIO_End(0);
TGF
"$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window 2>"$work/esc.log" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --classname TessarinSysWin30 | head -n1) || { kill $pid; fail "window never appeared"; }
sleep 0.5
xdotool windowfocus --sync "$wid" 2>/dev/null || true
start=$(date +%s%N)
xdotool key Escape || true
rc=0
for i in $(seq 1 40); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
if kill -0 $pid 2>/dev/null; then kill -9 $pid; fail "ESC did not end the program within 2 s"; fi
wait $pid || rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ $rc -eq 0 ] || { cat "$work/esc.log"; fail "exit code $rc after ESC"; }
[ $ms -le 1000 ] || fail "ESC took $ms ms"
echo "esc ok ($PRISMAR_PRESENT, $ms ms)"

# 3. F12 shows the frame-rate line over the frame (a dark box with light text at the top left).
cat > "$work/show/prismar.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,1,0,0);
GUIO_AppendSequence(NOTHING,0.001,100,0);
GUIO_End(0);
TGF
"$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window --grab 3.0 "$work/fps.png" 2>"$work/fps.log" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --classname TessarinSysWin30 | head -n1) || { kill $pid; fail "window never appeared"; }
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key F12
wait $pid || { cat "$work/fps.log"; fail "fps run failed"; }
# The whole frame is white (NOTHING at t >= 1); the line's box darkens the top-left corner.
[ "$(pixel "$work/fps.png" 300 200)" = "255,255,255" ] || fail "frame not white"
dark=$(convert "$work/fps.png" -crop 100x8+1+0 -threshold 50% -format "%[fx:int(100*(1-mean))]" info:)
[ "$dark" -ge 30 ] || fail "no frame-rate line at the top left ($dark% dark)"
echo "fps line ok ($PRISMAR_PRESENT)"

# 3b. The window shaken (grown by the window functions while it plays): the grab has the
# window's new size and the picture fills it.
cat > "$work/show/prismar.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,4,0,0);
GUIO_InsertAction(VIDEO_SaveWindow,0);
GUIO_InsertLayerSequence(VIDEO_Boom,1,0.5,3,0,0);
GUIO_End(0);
TGF
timeout 30 "$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window 640x480 --grab 1.2 "$work/boom.png" 2>"$work/boom.log" \
  || { cat "$work/boom.log"; fail "shaken window run failed"; }
size=$(identify -format "%w %h" "$work/boom.png")
bw=${size% *} bh=${size#* }
[ "$bw" -gt 640 ] && [ "$bh" -gt 480 ] || fail "shaken window grabbed at ${bw}x${bh}, not grown from 640x480"
[ "$(pixel "$work/boom.png" $((bw / 2)) 20)" = "255,255,255" ] || fail "shaken window: the picture's top is not white"
[ "$(pixel "$work/boom.png" $((bw / 2)) $((bh - 20)))" = "0,0,0" ] || fail "shaken window: the picture's bottom is not black"
echo "shaken window ok ($PRISMAR_PRESENT, ${bw}x${bh})"

# 3c. The window resized while it plays, wider than 4:3 (1000x700: the picture is 933 wide,
# from column 33): the grab has the new size, and its top and bottom rows are the picture's own
# (white at the top, black at the bottom), with nothing of the opposite edge filtered in.
cat > "$work/show/prismar.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,4,0,0);
GUIO_End(0);
TGF
"$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window 640x480 --grab 2.0 "$work/resized.png" 2>"$work/resized.log" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --classname TessarinSysWin30 | head -n1) || { kill $pid; fail "window never appeared"; }
xdotool windowsize --sync "$wid" 1000 700 2>/dev/null || xdotool windowsize "$wid" 1000 700
wait $pid || { cat "$work/resized.log"; fail "resized window run failed"; }
[ "$(identify -format "%wx%h" "$work/resized.png")" = 1000x700 ] || fail "resized window grabbed at $(identify -format "%wx%h" "$work/resized.png")"
row() {  # prints the least and the greatest red value of the picture's columns in row $1
  convert "$work/resized.png" -crop 933x1+33+"$1" +repage -format "%[fx:int(255*minima.r)] %[fx:int(255*maxima.r)]" info:
}
for y in 0 1; do [ "$(row $y)" = "255 255" ] || fail "resized window: row $y is $(row $y), not all white"; done
for y in 698 699; do [ "$(row $y)" = "0 0" ] || fail "resized window: row $y is $(row $y), not all black"; done
echo "resized window ok ($PRISMAR_PRESENT)"

# 3d. The window minimised (unmapped: with no window manager that is what the program sees as
# minimised) and restored: the show runs on while it is away, its title scrolling the credit
# line, and once restored the title comes back and the picture is drawn again where the clock
# has got to. NOTHING over 20 s: the white top grows by 24 of the 480 rows a second.
cat > "$work/show/prismar.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,20,0,0);
GUIO_End(0);
TGF
"$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window 640x480 2>"$work/min.log" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --classname TessarinSysWin30 | head -n1) || { kill $pid; fail "window never appeared"; }
white_rows() {  # the white rows of the window's picture now, down its middle column
  convert "$1" -crop 1x480+320+0 +repage -threshold 50% -format "%[fx:int(480*mean+0.5)]" info:
}
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
sleep 0.5
# Each picture is read some time between the two clock readings around it.
t0=$(now_ms); import -window "$wid" "$work/min0.png"; t1=$(now_ms)
xdotool windowunmap "$wid"
titles=""
for _ in $(seq 1 8); do sleep 0.25; titles="$titles|$(xdotool getwindowname "$wid")"; done
kill -0 $pid 2>/dev/null || { cat "$work/min.log"; fail "the program ended while minimised"; }
[[ "$titles" != *"|OrVaLe by Tessarin"* ]] || fail "minimised, the title stayed: $titles"
[[ "$titles" == *"Tessarin 2000"* ]] || fail "minimised, the title shows no credit line: $titles"
[ "$(tr '|' '\n' <<< "${titles#|}" | sort -u | wc -l)" -ge 3 ] || fail "minimised, the title does not scroll: $titles"
xdotool windowmap --sync "$wid"
title=""
for _ in $(seq 1 20); do title=$(xdotool getwindowname "$wid"); [ "$title" = "OrVaLe by Tessarin" ] && break; sleep 0.1; done
[ "$title" = "OrVaLe by Tessarin" ] || fail "restored, the title is '$title'"
sleep 0.3
t2=$(now_ms); import -window "$wid" "$work/min1.png"; t3=$(now_ms)
before=$(white_rows "$work/min0.png") after=$(white_rows "$work/min1.png")
# The clock ran on while the window was away: the split moved as far as the time between the
# two pictures takes it, give or take half a second (the frame on show may be a late one).
away=$((t2 - t1))
lo=$(( (t2 - t1 - 500) * 24 / 1000 )) hi=$(( (t3 - t0 + 500) * 24 / 1000 ))
[ $((after - before)) -ge $lo ] && [ $((after - before)) -le $hi ] ||
  fail "minimised for about $away ms, the picture's split moved $((after - before)) rows ($before to $after), want $lo..$hi"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 1 40); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
kill -0 $pid 2>/dev/null && { kill -9 $pid; fail "ESC did not end the program after a restore"; }
rc=0; wait $pid || rc=$?
[ $rc -eq 0 ] || { cat "$work/min.log"; fail "exit code $rc after a minimised spell"; }
echo "minimised window ok ($PRISMAR_PRESENT, away $away ms, split $before to $after rows)"
}
for path in gl surface; do
  export PRISMAR_PRESENT=$path
  window_tests
done

# 4. The raster threads of Mesa's software driver (llvmpipe, named llvmpipe-N): a count in the
# environment is kept; without one the program asks for none at the view's own size and for one
# per four views' worth of a bigger window (4 at 1280x960, at most the cores). Other drivers
# start no such threads, and the check is skipped.
cat > "$work/show/prismar.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,60,0,0);
GUIO_End(0);
TGF
raster_threads() {  # prints the llvmpipe threads of a run with the given window size [under a prefix]
  "${@:2}" "$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window "$1" 2>"$work/threads.log" &
  local pid=$!
  timeout 20 xdotool search --sync --onlyvisible --classname TessarinSysWin30 >/dev/null || { kill $pid; fail "window never appeared"; }
  sleep 0.5
  local n=0 t
  for t in /proc/$pid/task/*; do case "$(cat "$t/comm" 2>/dev/null)" in llvmpipe-*) n=$((n + 1)) ;; esac; done
  kill $pid; wait $pid 2>/dev/null || true
  echo $n
}
unset LP_NUM_THREADS
export PRISMAR_PRESENT=gl
cores=$(getconf _NPROCESSORS_ONLN)
if [ "$cores" -ge 3 ] && [ "$(LP_NUM_THREADS=3 raster_threads 320x240)" = 3 ]; then
  n=$(raster_threads 320x240)
  [ "$n" = 0 ] || fail "320x240 window: $n raster threads, want 0"
  want=$(( cores < 4 ? cores : 4 ))
  n=$(raster_threads 1280x960)
  [ "$n" = "$want" ] || fail "1280x960 window: $n raster threads, want $want"
  [ "$(LP_NUM_THREADS=2 raster_threads 1280x960)" = 2 ] || fail "LP_NUM_THREADS=2 not kept"
  # Held to two processors, the program asks for two whatever the machine has.
  n=$(raster_threads 1280x960 taskset -c 0,1)
  [ "$n" = 2 ] || fail "1280x960 window under taskset -c 0,1: $n raster threads, want 2"
  echo "raster threads ok (0 at 320x240, $want at 1280x960, 2 when held to two processors, the environment's count kept)"
else
  echo "raster threads: not llvmpipe (or fewer than 3 cores), skipped"
fi

# 5. The two paths side by side. The surface path loads no OpenGL driver (its maps name none,
# where the OpenGL path's name Mesa's), and shows the picture the OpenGL path shows: a window
# wider than 4:3 at a scale that is no whole number, bars and all. The clock follows real time,
# so the two grabs lie a few milliseconds apart and the moving split may differ by a few rows:
# at most 2 % of the pixels may differ by more than a tenth.
cat > "$work/show/prismar.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,60,0,0);
GUIO_End(0);
TGF
driver_maps() {  # prints the OpenGL driver's libraries mapped by a run on the given path
  PRISMAR_PRESENT=$1 "$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window 640x480 2>"$work/maps.log" &
  local pid=$!
  timeout 20 xdotool search --sync --onlyvisible --classname TessarinSysWin30 >/dev/null || { kill $pid; fail "window never appeared"; }
  sleep 0.5
  grep -oE '[^/ ]*(_dri\.so|libgallium[^ ]*\.so|libLLVM[^ ]*\.so|libGLX_mesa\.so)[^ ]*' /proc/$pid/maps | sort -u | tr '\n' ' '
  kill $pid; wait $pid 2>/dev/null || true
}
[ -n "$(driver_maps gl)" ] || fail "the OpenGL path maps no driver library: the check would see none"
maps=$(driver_maps surface)
[ -z "$maps" ] || fail "the surface path loaded an OpenGL driver: $maps"
cat > "$work/show/prismar.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,2,0,0);
GUIO_End(0);
TGF
for path in gl surface; do
  PRISMAR_PRESENT=$path timeout 30 "$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window 1000x700 \
    --trace --grab 0.8 "$work/side_$path.png" 2>"$work/side_$path.log" || { cat "$work/side_$path.log"; fail "$path grab failed"; }
done
grep -q "^Presenting on the window's surface" "$work/side_surface.log" || fail "the surface run does not say it presents on the surface"
grep -q "^Presenting on .*textured quad" "$work/side_gl.log" || fail "the OpenGL run does not say it draws a quad"
[ "$(identify -format "%wx%h" "$work/side_surface.png")" = 1000x700 ] || fail "surface grab is not 1000x700"
# The bars (the 4:3 picture is 933 wide, from column 33): black on the surface path too.
for x in 5 30 970 995; do [ "$(pixel "$work/side_surface.png" $x 100)" = "0,0,0" ] || fail "surface bar at column $x not black"; done
[ "$(pixel "$work/side_surface.png" 40 100)" = "255,255,255" ] || fail "surface picture at column 40 not white"
differ=$(compare -metric AE -fuzz 10% "$work/side_gl.png" "$work/side_surface.png" null: 2>&1 || true)
[ "${differ%%.*}" -le 14000 ] 2>/dev/null || fail "the surface path's picture differs from the OpenGL path's in $differ pixels"
echo "surface path ok (no OpenGL driver loaded; $differ of 700000 pixels differ from the OpenGL path's by more than a tenth)"

# 6. The choice: a software OpenGL asked for in the environment takes the surface; a value of
# PRISMAR_PRESENT the program does not know is a wrong command line (status 2, named).
unset PRISMAR_PRESENT
LIBGL_ALWAYS_SOFTWARE=1 timeout 30 "$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window --trace \
  --grab 0.1 "$work/auto.png" 2>"$work/auto.log" || { cat "$work/auto.log"; fail "LIBGL_ALWAYS_SOFTWARE run failed"; }
grep -q "^Presenting through the window's surface: LIBGL_ALWAYS_SOFTWARE" "$work/auto.log" || { cat "$work/auto.log"; fail "LIBGL_ALWAYS_SOFTWARE did not choose the surface"; }
for bad in GL opengl "surface " 1; do
  rc=0
  PRISMAR_PRESENT="$bad" timeout 30 "$prismar" --data "$show" --script "$work/show/prismar.tgf" --no-setup --window 2>"$work/bad.log" || rc=$?
  [ $rc -eq 2 ] || fail "PRISMAR_PRESENT='$bad': status $rc, want 2"
  grep -q "PRISMAR_PRESENT must be gl, surface or auto, not '$bad'" "$work/bad.log" || { cat "$work/bad.log"; fail "no message for PRISMAR_PRESENT='$bad'"; }
done
echo "path choice ok"

# 7. Without the setup dialog the show loads while the window is made: a loading step that
# fails (a late part's picture cut short) still ends the run by itself with status 1 and the
# part named, on both paths, and a display that cannot be opened stops the loading begun
# beside it (status 1, the way to render headless named).
"$build/tools/prismar-tool" tdf extract "$show/orvale.tdf" "$work/loose" > /dev/null
cp "$show/orvale.it" "$work/loose/"
head -c 20 "$work/loose/data/tesfin.gif" > "$work/cut.gif" && mv "$work/cut.gif" "$work/loose/data/tesfin.gif"
for path in surface gl; do
  rc=0
  PRISMAR_PRESENT=$path timeout 60 "$prismar" --data "$work/loose" --no-setup --window --mute 2>"$work/late_$path.log" || rc=$?
  [ $rc -eq 1 ] || { cat "$work/late_$path.log"; fail "$path: a damaged late picture gave status $rc, want 1"; }
  grep -q "loading ESTEL failed, the show ends" "$work/late_$path.log" || { cat "$work/late_$path.log"; fail "$path: the failed part is not named"; }
done
rc=0
DISPLAY=:9999 PRISMAR_PRESENT=surface timeout 60 "$prismar" --data "$show" --no-setup --window 2>"$work/nodisplay.log" || rc=$?
[ $rc -eq 1 ] || { cat "$work/nodisplay.log"; fail "no display: status $rc, want 1"; }
grep -q "cannot open a window" "$work/nodisplay.log" || { cat "$work/nodisplay.log"; fail "no display: no message"; }
echo "loading beside the window ok"
