#!/usr/bin/env bash
# The parts the show's first frame does not call load beside the show while it runs (a run
# that writes files loads them first; PRISMAR_LOAD_BESIDE=1 makes it load beside the show all
# the same). What that must not change:
# 1. the frames: a running order that opens with a scene drawing random numbers, followed by
#    parts that draw them while loading, gives the frames of a loading first however the
#    loading and the show share the processors (one processor for both, or all), and a run
#    started inside it (where everything before the start loads first) gives the frames of
#    the run from the start; a bench started inside it lists every part's loading step;
# 2. a picture found damaged only while the show runs, or after its last frame: the run fails
#    (status 1) with the part named and no release step run, and a start inside that part's
#    scene (the closing one, from 251.52 s) fails the same way before any frame;
# 3. a frames run loads everything first: the damaged picture fails it before any frame is
#    written (status 1), and the frames folder it made is gone.
# Args: build dir, source dir.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
[ -f "$show/orvale.tdf" ] || fail "no generated show in $show"
sums() { (cd "$1" && md5sum frame_*.png); }

# 1. The star sphere draws random numbers from its first frame; the particles and the stars
# after it take theirs while loading, beside it.
cat > "$work/order.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(SPHERE_Scene1,1,0,0);
GUIO_AppendSequence(Particles_Scene,1,0,0);
GUIO_AppendSequence(ESTEL_Scene,1,0,0);
GUIO_End(0);
TGF
one=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | sed 's/-.*//' | head -1)
"$prismar" --data "$show" --script "$work/order.tgf" --frames "$work/first" --fps 20 2> "$work/first.log" \
  || { cat "$work/first.log"; fail "the run that loads first failed"; }
PRISMAR_LOAD_BESIDE=1 "$prismar" --data "$show" --script "$work/order.tgf" --frames "$work/all" --fps 20 2> "$work/all.log" \
  || { cat "$work/all.log"; fail "the run on all processors failed"; }
PRISMAR_LOAD_BESIDE=1 taskset -c "$one" "$prismar" --data "$show" --script "$work/order.tgf" --frames "$work/one" --fps 20 2> "$work/one.log" \
  || { cat "$work/one.log"; fail "the run on one processor failed"; }
[ "$(ls "$work/all" | wc -l)" -ge 50 ] || fail "the run from the start wrote $(ls "$work/all" | wc -l) frames"
diff <(sums "$work/first") <(sums "$work/all") > /dev/null || fail "the frames loaded beside the show on all processors differ from those loaded first"
diff <(sums "$work/first") <(sums "$work/one") > /dev/null || fail "the frames loaded beside the show on one processor differ from those loaded first"
PRISMAR_LOAD_BESIDE=1 "$prismar" --data "$show" --script "$work/order.tgf" --frames "$work/late" --fps 20 --from 1.5 2> "$work/late.log" \
  || { cat "$work/late.log"; fail "the run from 1.5 s failed"; }
n=0
for f in "$work/late"/frame_*.png; do
  k=$(basename "$f" .png); k=$((10#${k#frame_} + 30))
  cmp -s "$f" "$(printf '%s/frame_%06d.png' "$work/all" "$k")" || fail "frame $(basename "$f") from 1.5 s is not frame $k of the run from the start"
  n=$((n + 1))
done
[ $n -ge 20 ] || fail "the run from 1.5 s wrote $n frames"
# The bench loads beside the show: started at 1.5 s, its start-up table names the stars'
# step, loaded beside the run-up to 1.5 s or after it.
"$prismar" --data "$show" --script "$work/order.tgf" --bench --from 1.5 > "$work/bench.txt" 2> "$work/bench.log" \
  || { cat "$work/bench.log"; fail "the bench from 1.5 s failed"; }
for part in SPHERE Particles ESTEL; do
  grep -qE "^  $part +[0-9.]+ ms" "$work/bench.txt" || { cat "$work/bench.txt"; fail "the bench's start-up table has no step $part"; }
done
echo "frames ok ($(ls "$work/all" | wc -l) frames alike on all processors and on one, $n alike from 1.5 s)"

# 2. The last part's picture cut short, in a show of loose files.
"$build/tools/prismar-tool" tdf extract "$show/orvale.tdf" "$work/loose" > /dev/null
cp "$show/orvale.it" "$work/loose/"
head -c 20 "$work/loose/data/tesfin.gif" > "$work/cut.gif"
mv "$work/cut.gif" "$work/loose/data/tesfin.gif"
# name, whether the parts load beside the show, the span.
while read -r name beside span; do
  rc=0
  # shellcheck disable=SC2086
  PRISMAR_LOAD_BESIDE=$beside timeout 120 "$prismar" --data "$work/loose" --frames "$work/$name" --fps 20 --trace $span \
    2> "$work/$name.log" || rc=$?
  [ $rc -eq 1 ] || { cat "$work/$name.log"; fail "$name: a damaged late picture gave status $rc, want 1"; }
  grep -q "Reading header from GIF file data.tesfin.gif" "$work/$name.log" || { cat "$work/$name.log"; fail "$name: the picture is not named"; }
  grep -q "loading ESTEL failed, the show ends" "$work/$name.log" || { cat "$work/$name.log"; fail "$name: the part is not named"; }
  ! grep "Releasing part" "$work/$name.log" || fail "$name: release steps ran after the failed loading step"
  grep -q "Loading part ESTEL" "$work/$name.log" || fail "$name: the trace holds no loading step"
done <<'RUNS'
early 1 --to 3
past 1 --from 255 --to 256
loadfirst 0 --to 3
RUNS
# Found before the last frame, the run ends there and its progress line says it failed.
if grep -qE "frames [0-9]+/60 .*: done" "$work/early.log"; then
  grep -q "frames 60/60" "$work/early.log" || { cat "$work/early.log"; fail "early: a run cut short says it is done"; }
fi
[ ! -e "$work/past" ] || [ -z "$(ls -A "$work/past")" ] || fail "past: frames were written before the failed loading"
[ ! -e "$work/loadfirst" ] || fail "loadfirst: the run that loads first left $(ls "$work/loadfirst" | wc -l) files in the frames folder it made"
echo "damaged late picture ok"
