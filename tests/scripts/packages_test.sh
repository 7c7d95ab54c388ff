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

# A tree configured with CMake's default generator (Makefiles, no build.ninja), with the dialog
# library built: the check reads its configure inputs, link lines and compiler dependency
# files, passes with the list and names the headers of a package taken off it.
cmake -S "$src" -B "$work/make" -DPRISMAR_TESTS=OFF -DPRISMAR_BENCH=OFF -DPRISMAR_CONTENT=OFF > "$work/make.log" 2>&1 \
  && make -C "$work/make" -j 4 ostrel >> "$work/make.log" 2>&1 || { tail -20 "$work/make.log"; fail "the Makefile tree did not build"; }
[ ! -e "$work/make/build.ninja" ] || fail "the default generator wrote build.ninja"
"$check" --list "$src/scripts/packages.txt" "$work/make" > "$work/out" 2>&1 || { cat "$work/out"; fail "the package check fails on a Makefile tree"; }
grep -vx libfltk1.3-dev "$src/scripts/packages.txt" > "$work/nofltk.txt"
rc=0
"$check" --list "$work/nofltk.txt" "$work/make" > "$work/out" 2>&1 || rc=$?
[ $rc -eq 1 ] && grep -q "/usr/include/FL/Fl.H belongs to libfltk1.3-dev," "$work/out" \
  || { cat "$work/out"; fail "a Makefile tree without libfltk1.3-dev on the list: exit code $rc, its header not named"; }

rc=0; "$check" --list "$work/none.txt" "$build" 2>/dev/null || rc=$?
[ $rc -eq 2 ] || fail "a missing list gave exit code $rc, want 2"
echo "packages ok"
