#!/usr/bin/env bash
# prismar-tool's exit statuses: every command's help lists them, and input that is not what a
# command takes fails at once (status 1) with a message naming the file, writing nothing.
# Args: build dir, source dir.
set -euo pipefail
build="$1"
tool="$build/tools/prismar-tool"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'not a table, just words\n' > "$work/words.txt"
head -c 3000 "$tool" > "$work/elf.bin"
mkdir -p "$work/in"
printf 'member' > "$work/in/a.txt"

# Every command's help lists its exit statuses.
for cmd in "" cox image pos tdf tgf zmc; do
  out=$("$tool" $cmd --help) || fail "prismar-tool $cmd --help failed"
  [[ "$out" == *"Exit status"* ]] || fail "prismar-tool $cmd --help lists no exit statuses"
done
# --help after a subcommand and its arguments is the command's help too, never a file name.
for args in "tdf list --help" "tdf extract x.tdf --help" "pos dump -h" "image info --help" "zmc info --help" \
            "cox expand --help" "show review --help" "tgf check x.tgf --help"; do
  out=$("$tool" $args) || fail "prismar-tool $args: status $?"
  [[ "$out" == *"usage: prismar-tool ${args%% *}"* ]] || fail "prismar-tool $args printed no usage: $out"
done

# status | fragment | arguments (@W@ is the work folder)
while IFS='|' read -r want text args; do
  text="${text//@W@/$work}"; args="${args//@W@/$work}"
  rc=0
  # shellcheck disable=SC2086
  out=$("$tool" $args 2> "$work/err") || rc=$?
  err=$(cat "$work/err")
  [ $rc -eq "$want" ] || fail "prismar-tool $args gave exit status $rc, want $want: $err"
  [[ "$err" == *"$text"* ]] || fail "prismar-tool $args did not say '$text': $err"
  if [ "$want" -ne 0 ] && [[ "$args" == "pos dump"* ]]; then
    [ -z "$out" ] || fail "prismar-tool $args printed lines of a file that is no table: $out"
  fi
done <<'TABLE'
1|@W@/words.txt is not a position table: N is|pos dump @W@/words.txt
1|@W@/elf.bin is not a position table|pos dump @W@/elf.bin
1|@W@/words.txt is not a COX stream|cox expand @W@/words.txt @W@/out.bin
1|@W@/elf.bin is not a COX stream|cox expand @W@/elf.bin @W@/out.bin
1|cannot write @W@/words.txt/x.tdf|tdf pack @W@/words.txt/x.tdf @W@/in
1|cannot write @W@/nowhere/x.tdf|tdf pack @W@/nowhere/x.tdf @W@/in
1|cannot write @W@/in: it is a directory|tdf pack @W@/in @W@/in
TABLE
[ ! -e "$work/out.bin" ] || fail "cox expand of a non-stream wrote $work/out.bin"
# A stream the tool made expands again.
"$tool" cox compress "$work/words.txt" "$work/w.cox" > /dev/null
"$tool" cox expand "$work/w.cox" "$work/w.txt" > /dev/null
cmp -s "$work/words.txt" "$work/w.txt" || fail "a compressed stream does not expand to its input"
echo "tool statuses ok"
