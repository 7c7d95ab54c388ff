#!/usr/bin/env bash
# What `prismar-tool tgf names --long` says each part needs against what the part's loading
# step really opens: a short headless run with --trace names every file opened between the
# "Loading part NAME" and "Loaded part NAME" lines of its step. Every member name (a word with a backslash) in the
# needs of a part's records must be opened by that part's steps, and every file those steps
# open must be named in the needs of one of its records. A part without a loading step opens
# nothing, so its records name no member.
# Args: build dir, source dir.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy PRISMAR_NO_BOXES=1
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$build/show/orvale.tdf" ] || { echo "no generated show; skipped"; exit 0; }

"$build/prismar" --data "$build/show" --trace --frames "$work/f" --fps 10 --to 0.1 > /dev/null 2> "$work/trace.txt" ||
  { tail -5 "$work/trace.txt"; fail "the headless run failed"; }
# part<TAB>member, lower case, one line per file opened during the part's steps
awk '/^Loading part steps done/ || /^Loaded part / { part = ""; next }
     /^Loading part / { part = $3; next }
     /^Opening file / && part != "" { name = $3; print part "\t" tolower(name) }' "$work/trace.txt" |
  sort -u > "$work/opened.txt"
grep -q . "$work/opened.txt" || fail "the trace shows no file opened by a part's step"
awk '/^Loading part / && !/steps done/ { print $3 }' "$work/trace.txt" | sort -u > "$work/steps.txt"

"$build/tools/prismar-tool" tgf names --long > "$work/names.txt"
# part<TAB>member for every member named in the needs line under a record "NAME (kind, PART): ..."
awk '/^[^ ].* \((sequence|action), [^)]*\):/ {
       p = $0; sub(/^[^(]*\((sequence|action), /, "", p); sub(/\).*/, "", p); part = p; next }
     /^    needs / { line = $0; sub(/^    needs /, "", line); sub(/; after .*/, "", line)
       n = split(line, words, /[ ,;()]+/)
       for (i = 1; i <= n; i++) if (index(words[i], "\\") > 0) print part "\t" tolower(words[i]) }' \
  "$work/names.txt" | sort -u > "$work/said.txt"
grep -q . "$work/said.txt" || fail "no record names a member it needs"

problems=0
# Said but not opened (by a part with a step), or said by a part that has no step.
while IFS=$'\t' read -r part member; do
  if ! grep -qxF "$part" "$work/steps.txt"; then
    echo "$part has no loading step, but its records say it needs $member"; problems=$((problems + 1))
  elif ! grep -qxF "$part"$'\t'"$member" "$work/opened.txt"; then
    echo "$part's records say it needs $member, which its loading step never opens"; problems=$((problems + 1))
  fi
done < "$work/said.txt"
# Opened but not said.
while IFS=$'\t' read -r part member; do
  grep -qxF "$part"$'\t'"$member" "$work/said.txt" ||
    { echo "$part's loading step opens $member, which none of its records names"; problems=$((problems + 1)); }
done < "$work/opened.txt"
[ $problems -eq 0 ] || fail "$problems differences between the needs texts and the files the parts open"
echo "the needs of every part match the files its loading step opens"
