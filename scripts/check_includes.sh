#!/usr/bin/env bash
# Checks that every include line of src/ points down the floors of src/layers.txt: a folder
# includes its own headers and those of lower floors, never a peer's or one above it.
set -euo pipefail

usage() {
  cat <<EOF
usage: check_includes.sh [SRC_DIR]
Reads the include lines of every source file under SRC_DIR (default: this tree's src/) and
fails naming file and line on each include that climbs, or crosses to a peer, in the floors of
SRC_DIR/layers.txt (lowest first, one floor a line, peers on one line).

Exit status: 0 every include points down, 1 an include climbs (or a folder has no floor),
2 usage or an unreadable or malformed layers file.
EOF
}

src=""
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    -*) echo "check_includes.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *)
      [ -z "$src" ] || { echo "check_includes.sh: one source folder only" >&2; exit 2; }
      src="$1" ;;
  esac
  shift
done
[ -n "$src" ] || src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src"
[ -d "$src" ] || { echo "check_includes.sh: $src is not a folder" >&2; exit 2; }
src="${src%/}"
layers="$src/layers.txt"
[ -r "$layers" ] || { echo "check_includes.sh: can't read $layers" >&2; exit 2; }

list="$(mktemp)"
trap 'rm -f "$list"' EXIT
(cd "$src" && find . -mindepth 2 -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' \
  -o -name '*.cc' -o -name '*.cpp' -o -name '*.inc' \) | sed 's|^\./||' | LC_ALL=C sort) > "$list"

LC_ALL=C awk -v src="$src" -v layers="$layers" '
# Collapses "." and ".." in a relative path; "" when it leaves the source folder.
function normalise(path,   n, parts, out, k, i) {
  n = split(path, parts, "/")
  k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") { if (k == 0) return ""; k--; continue }
    out[++k] = parts[i]
  }
  path = ""
  for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
  return path
}
function top(path) { sub(/\/.*/, "", path); return path }
function dirname(path) { if (path !~ /\//) return ""; sub(/\/[^\/]*$/, "", path); return path }
BEGIN {
  floors = 0
  while ((getline line < layers) > 0) {
    sub(/#.*/, "", line)
    n = split(line, words, /[ \t]+/)
    placed = 0
    for (i = 1; i <= n; i++) {
      if (words[i] == "") continue
      if (words[i] in floor) {
        printf "%s: %s is placed twice\n", layers, words[i] > "/dev/stderr"
        refused = 1
        exit 2
      }
      if (!placed) { floors++; placed = 1 }
      floor[words[i]] = floors
    }
  }
  close(layers)
  if (floors == 0) { printf "%s: no floors\n", layers > "/dev/stderr"; refused = 1; exit 2 }
}
{ have[$0] = 1; files[++count] = $0 }
END {
  if (refused) exit 2
  bad = 0
  for (f = 1; f <= count; f++) {
    rel = files[f]
    from = top(rel)
    if (!(from in floor)) {
      if (!(from in unplaced)) {
        printf "%s/%s: folder %s has no floor in %s\n", src, from, from, layers
        unplaced[from] = 1
        bad = 1
      }
      continue
    }
    path = src "/" rel
    ln = 0
    while ((getline line < path) > 0) {
      ln++
      if (line !~ /^[ \t]*#[ \t]*include[ \t]*["<]/) continue
      quoted = line ~ /^[ \t]*#[ \t]*include[ \t]*"/
      inc = line
      sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", inc)
      sub(/[">].*/, "", inc)
      # A quoted include is looked up beside the file first, then from the include root.
      target = ""
      if (quoted) {
        d = dirname(rel)
        beside = normalise((d != "" ? d "/" : "") inc)
        if (beside != "" && (beside in have)) target = beside
      }
      if (target == "") {
        rooted = normalise(inc)
        if (rooted != "" && rooted ~ /\// && (top(rooted) in floor || rooted in have)) target = rooted
      }
      if (target == "") continue  # a system or library header
      to = top(target)
      if (to == from) continue
      if (!(to in floor)) continue  # reported as a folder without a floor
      if (floor[to] > floor[from]) {
        printf "%s:%d: includes \"%s\": %s (floor %d) is below %s (floor %d)\n", path, ln, inc, from, floor[from], to, floor[to]
        bad = 1
      } else if (floor[to] == floor[from]) {
        printf "%s:%d: includes \"%s\": %s and %s are peers (floor %d) and include none of each other\n", path, ln, inc, from, to, floor[from]
        bad = 1
      }
    }
    close(path)
  }
  exit bad
}' "$list"
