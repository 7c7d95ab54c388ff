#!/usr/bin/env bash
# prismar-tool tgf: the timeline a script builds, and the reports on malformed scripts.
# Args: build dir, source dir.
set -euo pipefail
tool="$1/tools/prismar-tool"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$work/ok.tgf" <<'TGF'
Version 2.0;
// opening
GUIO_AppendSequence(NOTHING,8,0,0);
GUIO_InsertAction(VIDEO_SaveWindow,0);
GUIO_InsertLayerSequence(VIDEO_Boom,1,2,3,0,0);
GUIO_AppendSequence(nothing,20,0,0.5);
GUIO_InsertAction(VIDEO_RestoreWindow,19);
GUIO_End(12.7);
TGF
"$tool" tgf dump "$work/ok.tgf" > "$work/dump.txt"
cat > "$work/want.txt" <<TXT
# $work/ok.tgf: the timeline it builds, times in milliseconds of the show clock T
entry	kind	start	end	duration	delay	called
NOTHING	base sequence	0	8000	8000	0	0 <= T < 8000
NOTHING	base sequence	8000	28000	20000	500	8500 <= T < 28000, progress from 0.025
VIDEO_Boom	layer 1	2000	5000	3000	0	2000 <= T < 5000
VIDEO_SaveWindow	action	0				once, in the first frame with T >= 0
VIDEO_RestoreWindow	action	27000				once, in the first frame with T >= 27000
# the show starts at 12000 and ends at 28000
TXT
diff -u "$work/want.txt" "$work/dump.txt" || fail "dump differs"
sed 's/GUIO_End(12.7)/GUIO_End(12)/' "$work/ok.tgf" > "$work/clean.tgf"
"$tool" tgf check "$work/clean.tgf" > "$work/clean.txt" || fail "a clean script was not reported clean"
grep -q "the music was not checked" "$work/clean.txt" || fail "check does not say the music went unchecked"

# Times that do not read as they are written, and the script against the show's own music
# (its module and the position table packed in its archive): every case a problem.
show="$1/show"
[ -f "$show/orvale.tdf" ] || fail "no generated show in $show"
cat > "$work/times.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(NOTHING,2.88,0,0);
GUIO_AppendSequence(NOTHING,1,0,0);
GUIO_InsertAction(NOTHING,3000000);
GUIO_End(12.7);
TGF
"$tool" tdf extract "$show/orvale.tdf" "$work/x" > /dev/null
# The packed running order with one sequence of 1.92 s more at its end.
sed 's/^GUIO_End/GUIO_AppendSequence(NOTHING,1.92,0,0);\nGUIO_End/' "$work/x/prismar.tgf" > "$work/long.tgf"
while IFS='|' read -r file want; do
  rc=0
  "$tool" tgf check "$work/$file" --show "$show" > "$work/out.txt" 2>&1 || rc=$?
  [ $rc -eq 1 ] || { cat "$work/out.txt"; fail "check $file: exit code $rc, want 1"; }
  grep -qF -- "$want" "$work/out.txt" || { cat "$work/out.txt"; fail "check $file did not say: $want"; }
  if grep -q ": ok (" "$work/out.txt"; then fail "check $file said ok"; fi
done <<'CASES'
times.tgf|times.tgf:2:29: 2.88 reads as 2879 ms, not 2880 ms (single precision); "2.8801" reads as it says
times.tgf|times.tgf:4:27: GUIOv2.0 Time 3000000 is out of the clock's range
times.tgf|times.tgf:5:10: the start time 12.7 reads as 12000 ms: GUIO_End takes whole seconds
times.tgf|the cut to NOTHING at 2879 ms is 1 ms before the start of row
long.tgf|1.920 s after the music
CASES
"$tool" tgf check "$work/x/prismar.tgf" --show "$show" > "$work/out.txt" || { cat "$work/out.txt"; fail "the packed script does not check clean against its music"; }
grep -q "ends with the music" "$work/out.txt" || fail "the packed script's music was not checked"

# --help on every subcommand, and options that are wrong.
for args in "--help" "check --help" "dump --help" "names --help" "check x.tgf --help"; do
  "$tool" tgf $args > "$work/help.txt" || fail "tgf $args: exit code $?"
  grep -q "usage: prismar-tool tgf check" "$work/help.txt" || fail "tgf $args printed no usage"
done
for args in "check" "check a b" "check a.tgf --show" "check a.tgf --show /nowhere" "check a.tgf --bogus" "dump" "frob x"; do
  rc=0
  "$tool" tgf $args > /dev/null 2>&1 || rc=$?
  [ $rc -eq 2 ] || fail "tgf $args: exit code $rc, want 2"
done

# Two malformed commands and an unknown name: every one is reported, exit code 1.
cat > "$work/bad.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence ( NOTHING , 8 , 0 , 0 ) ;
GUIO_AppendSequence(NOTHING,x8,0,0);
GUIO_AppendSequence(NO_SUCH_PART,1,0,0);
GUIO_End(0);
TGF
rc=0
"$tool" tgf check "$work/bad.tgf" 2> "$work/check.txt" || rc=$?
[ $rc -eq 1 ] || fail "check exit code $rc, want 1"
grep -q 'bad.tgf:2:42: Expecting ";" at' "$work/check.txt" || { cat "$work/check.txt"; fail "the first malformed command is not reported"; }
grep -q 'bad.tgf:3:29: Expecting number in x8' "$work/check.txt" || { cat "$work/check.txt"; fail "the second malformed command is not reported"; }
grep -q 'NO_SUCH_PART' "$work/check.txt" || fail "the unknown name is not listed"

# A misspelt name comes with the nearest registered ones; a sequence whose needed action never
# runs before it is reported (ECPMC_Prepare2 runs only after its scene started).
cat > "$work/order.tgf" <<'TGF'
Version 2.0;
GUIO_AppendSequence(SCENA_PLASMAN,1,0,0);
GUIO_AppendSequence(ECPMC_Runeando1,1,0,0);
GUIO_InsertAction(ECPMC_Prepare1,0);
GUIO_AppendSequence(ECPMC_Runeando2,1,0,0);
GUIO_InsertAction(ECPMC_Prepare2,0.5);
GUIO_End(0);
TGF
rc=0
"$tool" tgf check "$work/order.tgf" 2> "$work/order.txt" || rc=$?
[ $rc -eq 1 ] || fail "check of a script out of order: exit code $rc"
grep -q 'no part registers SCENA_PLASMAN (it would draw NOTHING); nearest: SCENA_PLASMAIN' "$work/order.txt" || { cat "$work/order.txt"; fail "no nearest name"; }
grep -q 'ECPMC_Runeando2 at 2.000 s needs ECPMC_Prepare2 to run before it' "$work/order.txt" || { cat "$work/order.txt"; fail "the missing action is not reported"; }
grep -q 'ECPMC_Runeando1' "$work/order.txt" && { cat "$work/order.txt"; fail "a sequence whose action ran was reported"; }

# names --long: every function with kind, part, what it does and what it needs.
"$tool" tgf names --long > "$work/long.txt"
grep -q '^ECPMC_Runeando2 (sequence, ECPMC): ' "$work/long.txt" || fail "names --long lacks ECPMC_Runeando2"
grep -q '^    needs .*; after ECPMC_Prepare2$' "$work/long.txt" || fail "names --long lacks what ECPMC_Runeando2 needs"
grep -q '^FADE_ANegro (sequence, FADE): ' "$work/long.txt" || fail "names --long lacks FADE_ANegro"
[ "$(grep -c "^[A-Za-z]" "$work/long.txt")" = "$(( $("$tool" tgf names | wc -l) + 1 ))" ] || fail "names --long (with NOTHING) and names differ in number"
grep -q 'no description' "$work/long.txt" && fail "a registered function has no description"
rc=0; "$tool" tgf names --short 2>/dev/null || rc=$?
[ $rc -eq 2 ] || fail "names --short: exit code $rc"

# A script that ends where a token is needed: the program's message, exit code 1.
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,1,0,0);\n' > "$work/cut.tgf"
rc=0
"$tool" tgf dump "$work/cut.tgf" 2> "$work/cut.txt" > /dev/null || rc=$?
[ $rc -eq 1 ] || fail "dump of a cut script: exit code $rc"
grep -q 'cut.tgf:3:1: the script ends inside a command' "$work/cut.txt" || { cat "$work/cut.txt"; fail "no message for the cut script"; }

# A script that cannot be read is the one problem, named with its reason, even beside the music.
for f in missing.tgf .; do
  rc=0
  "$tool" tgf check "$work/$f" --show "$show" > "$work/out.txt" 2>&1 || rc=$?
  [ $rc -eq 1 ] || fail "check of the unreadable $f: exit code $rc"
  [ "$(cat "$work/out.txt")" = "prismar-tool tgf: can't read $work/$f: $( [ "$f" = . ] && echo "Is a directory" || echo "No such file or directory")" ] ||
    { cat "$work/out.txt"; fail "check of the unreadable $f said more or less than why"; }
done
# A show that ends at or before its start, and a time the clock cannot hold, are problems.
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,5,0,0);\nGUIO_End(300);\n' > "$work/late.tgf"
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,2147483.647,0,0);\nGUIO_End(0);\n' > "$work/edge.tgf"
for f in late edge; do
  rc=0
  "$tool" tgf check "$work/$f.tgf" > "$work/out.txt" 2> "$work/check.txt" || rc=$?
  [ $rc -eq 1 ] || fail "$f.tgf: check exit code $rc, want 1"
  grep -q ': ok' "$work/out.txt" && fail "$f.tgf was reported ok"
done
grep -Eq 'late.tgf:3:[0-9]+: The show ends at 5.000 s, at or before its start at 300.000 s' <("$tool" tgf check "$work/late.tgf" 2>&1) ||
  fail "the show that ends before its start was not named"
echo "tgf ok"
