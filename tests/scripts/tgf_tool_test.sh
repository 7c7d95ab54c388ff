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
printf 'base\tNOTHING\t0\t0\t8000\t8000\t0\nbase\tNOTHING\t0\t8000\t28000\t20000\t500\nlayer\tVIDEO_Boom\t1\t2000\t5000\t3000\t0\naction\tVIDEO_SaveWindow\t0\t0\t10000\t10000\t0\naction\tVIDEO_RestoreWindow\t0\t27000\t37000\t10000\t0\nstart\t12000\nend\t28000\n' > "$work/want.txt"
diff -u "$work/want.txt" "$work/dump.txt" || fail "dump differs"
"$tool" tgf check "$work/ok.tgf" > /dev/null || fail "a clean script was not reported clean"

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
grep -q 'bad.tgf:2: Expecting ";" at' "$work/check.txt" || { cat "$work/check.txt"; fail "the first malformed command is not reported"; }
grep -q 'bad.tgf:3: Expecting number in x8' "$work/check.txt" || { cat "$work/check.txt"; fail "the second malformed command is not reported"; }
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
grep -q 'GUIOv2.0 Parse File' "$work/cut.txt" || fail "no Parse File message"

rc=0
"$tool" tgf check "$work/missing.tgf" 2>/dev/null || rc=$?
[ $rc -eq 1 ] || fail "missing file: exit code $rc"
# A show that ends at or before its start, and a time the clock cannot hold, are problems.
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,5,0,0);\nGUIO_End(300);\n' > "$work/late.tgf"
printf 'Version 2.0;\nGUIO_AppendSequence(NOTHING,2147483.647,0,0);\nGUIO_End(0);\n' > "$work/edge.tgf"
for f in late edge; do
  rc=0
  "$tool" tgf check "$work/$f.tgf" > "$work/out.txt" 2> "$work/check.txt" || rc=$?
  [ $rc -eq 1 ] || fail "$f.tgf: check exit code $rc, want 1"
  grep -q ': ok' "$work/out.txt" && fail "$f.tgf was reported ok"
done
grep -q 'late.tgf:3: GUIOv2.0 The show ends at 5.000 s, at or before its start at 300.000 s' <("$tool" tgf check "$work/late.tgf" 2>&1) ||
  fail "the show that ends before its start was not named"
echo "tgf ok"
