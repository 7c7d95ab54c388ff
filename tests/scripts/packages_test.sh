#!/usr/bin/env bash
# The package check: the project's list covers every file this build used, and a list that
# lacks a package the build needs fails, naming a file of that package. Args: build dir,
# source dir.
set -euo pipefail
build="$1" src="$2"
check="$src/scripts/check_packages.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$check" --list "$src/scripts/packages.txt" "$build" > "$work/out" 2>&1 || { cat "$work/out"; fail "the package list does not cover the build"; }

# One list without three packages the build needs; each dropped package must be named with a
# file of it. Dropped package | a file the message must name:
cases=$(cat <<'CASES'
fluid /usr/bin/fluid
libopenmpt-dev /usr/include/libopenmpt/libopenmpt.h
libopengl-dev /usr/lib/MULTIARCH/libOpenGL.so
CASES
)
cp "$src/scripts/packages.txt" "$work/list.txt"
while read -r dropped file; do
  grep -vx "$dropped" "$work/list.txt" > "$work/next.txt"
  mv "$work/next.txt" "$work/list.txt"
done <<< "$cases"
rc=0
"$check" --list "$work/list.txt" "$build" > "$work/out" 2>&1 || rc=$?
[ $rc -eq 1 ] || { cat "$work/out"; fail "a list without those packages gave exit code $rc, want 1"; }
while read -r dropped file; do
  file="${file//MULTIARCH/$(gcc -print-multiarch)}"
  grep -q "$file belongs to $dropped," "$work/out" || { cat "$work/out"; fail "a list without $dropped did not name $file"; }
  echo "without $dropped: $(grep -c "belongs to $dropped," "$work/out") files named"
done <<< "$cases"

rc=0; "$check" --list "$work/none.txt" "$build" 2>/dev/null || rc=$?
[ $rc -eq 2 ] || fail "a missing list gave exit code $rc, want 2"
echo "packages ok"
