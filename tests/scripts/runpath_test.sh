#!/usr/bin/env bash
# RUNPATH and RPATH entries of every ELF program and library the build makes, in the build tree
# and in an install: each must be an absolute folder or start with $ORIGIN. An empty entry (or
# a relative one) means a folder relative to wherever the user happens to run the program
# from, and a library planted there would be loaded. Args: build dir, source dir.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/dest" cmake --install "$build" --prefix /opt/prismar-test > "$work/install.log" \
  || { cat "$work/install.log"; fail "the install failed"; }

checked=0 bad=0
while IFS= read -r -d '' f; do
  head -c 4 "$f" 2>/dev/null | grep -q $'^\x7fELF' || continue
  checked=$((checked + 1))
  # "Library runpath: [a:b]" / "Library rpath: [a:b]"
  while IFS= read -r paths; do
    IFS=: read -r -a entries <<< "$paths:"
    # A trailing ':' was added so that a list ending in an empty entry keeps it.
    count=$(( $(tr -cd ':' <<< "$paths" | wc -c) + 1 ))
    for ((i = 0; i < count; i++)); do
      e="${entries[i]:-}"
      case "$e" in
        /*|'$ORIGIN'|'$ORIGIN/'*) ;;
        *) echo "$f: RUNPATH [$paths] has the entry '$e', neither absolute nor \$ORIGIN-relative" >&2; bad=1 ;;
      esac
    done
  done < <(readelf -d "$f" 2>/dev/null | sed -n 's/.*Library r\(un\)\{0,1\}path: \[\(.*\)\]$/\2/p')
done < <(find "$build" "$work/dest" -path "$build/CMakeFiles" -prune -o -type f \( -perm -u+x -o -name '*.so*' \) -print0)
[ $checked -gt 10 ] || fail "only $checked ELF files found under $build"
[ $bad -eq 0 ] || fail "bad RUNPATH entries"
echo "runpath ok: $checked ELF files"
