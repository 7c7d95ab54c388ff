#!/usr/bin/env bash
# Checks that a bare machine gets every file the build uses from the package list: for each
# file the configure step read (CMake modules and package config files, and the files their
# imported targets name), each library on a link line, each system header a compile used and
# the tools the build runs, the owning Debian package (dpkg -S) must be on the list or a hard
# dependency (Depends/Pre-Depends, followed recursively) of a package on it. Packages pulled in
# only as a Recommends are not installed there (the list installs with --no-install-recommends).
#
# usage: check_packages.sh [--list FILE] [BUILD_DIR]
#   --list FILE   the package list (default: scripts/packages.txt)
#   BUILD_DIR     a configured and built tree (default: build), made with Ninja (the presets)
#                 or with CMake's default generator (Unix Makefiles)
# Exit status: 0 every file is covered, 1 some file is not (each is named), 2 usage or a build
# tree that was not configured and built.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
me="check_packages"
list="$here/scripts/packages.txt"
build="$here/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --list) [ $# -ge 2 ] || { echo "$me: --list needs a file" >&2; exit 2; }; list="$2"; shift 2 ;;
    -h|--help) sed -n '2,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) echo "$me: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) build="$1"; shift ;;
  esac
done
[ -f "$list" ] || { echo "$me: no package list $list" >&2; exit 2; }
[ -f "$build/CMakeCache.txt" ] || { echo "$me: $build is not a configured build tree (no CMakeCache.txt)" >&2; exit 2; }
if [ -f "$build/build.ninja" ]; then
  generator=ninja
elif [ -f "$build/CMakeFiles/Makefile.cmake" ]; then
  generator=make
else
  echo "$me: $build is not a configured build tree (neither build.ninja nor CMakeFiles/Makefile.cmake)" >&2
  exit 2
fi
command -v dpkg-query >/dev/null || { echo "$me: dpkg-query not found: not a Debian system" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
src_dir="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
build_dir="$(cd "$build" && pwd)"
# The compiler, whatever type the cache gave it (a preset may set it as a plain string).
cxx="$(sed -n -E 's/^CMAKE_CXX_COMPILER:[A-Z]+=//p' "$build/CMakeCache.txt")"
[ -n "$cxx" ] || { echo "$me: no C++ compiler in $build/CMakeCache.txt" >&2; exit 2; }

# Every CMake file the configure step read: the build re-runs CMake when one changes.
cmake_inputs() {
  if [ "$generator" = ninja ]; then
    sed -n 's/^build build\.ninja: RERUN_CMAKE [^|]*| //p' "$build/build.ninja" | tr ' ' '\n'
  else
    sed -n '/^set(CMAKE_MAKEFILE_DEPENDS/,/^  )/s/^  "\(.*\)"$/\1/p' "$build/CMakeFiles/Makefile.cmake"
  fi
}
# The items of every link line.
link_items() {
  if [ "$generator" = ninja ]; then
    sed -n 's/^  LINK_LIBRARIES = //p' "$build/build.ninja" | tr ' ' '\n'
  else
    find "$build" -name link.txt -path '*/CMakeFiles/*' -exec cat {} + | tr ' ' '\n'
  fi
}
# The headers the compiles used (the compiler's own dependency lists).
compile_deps() {
  if [ "$generator" = ninja ]; then
    ninja -C "$build" -t deps 2>/dev/null | sed -n 's/^ \{4\}\(\/.*\)/\1/p'
  else
    find "$build" -name '*.o.d' -path '*/CMakeFiles/*' -exec cat {} + | tr ' \\' '\n\n' | sed -n 's/:$//; /^\//p'
  fi
}

# The files, one absolute path a line, outside the source and build trees.
{
  cmake_inputs
  # The files a package config file's imported targets name: it refuses to load without them.
  multiarch="$(gcc -print-multiarch 2>/dev/null || true)"
  cmake_inputs | grep -E '^/.*Targets\.cmake$' | while read -r targets; do
    # The prefix is the file's folder, one level up for each further step the file takes.
    prefix="$(dirname "$targets")"
    ups=$(grep -c 'get_filename_component(_IMPORT_PREFIX "${_IMPORT_PREFIX}" PATH)' "$targets" || true)
    for ((i = 0; i < ups; i++)); do prefix="$(dirname "$prefix")"; done
    [ "$prefix" = "/" ] && prefix=""
    cat "$targets" "${targets%.cmake}"-*.cmake 2>/dev/null \
      | grep -o '"${_IMPORT_PREFIX}/[^"]*"' | tr -d '"' | sort -u | while read -r named; do
      named="${named//\$\{_IMPORT_PREFIX\}/$prefix}"
      # Debian's FLTK file leaves its multiarch folder to a variable it never sets.
      for f in "${named//\$\{DEB_HOST_MULTIARCH\}/$multiarch}" "${named//\$\{DEB_HOST_MULTIARCH\}/}"; do
        case "$f" in *'${'*) ;; *) echo "$f" ;; esac
      done
    done
  done
  # Libraries on the link lines; -lNAME as the compiler finds it.
  link_items | sort -u | while read -r item; do
    case "$item" in
      /*) echo "$item" ;;
      -l*) f="$("$cxx" -print-file-name="lib${item#-l}.so")"; [ "${f#/}" != "$f" ] && echo "$f" ;;
    esac
  done
  # System headers the compiles used.
  compile_deps
  # The tools the build runs and the files it names in its cache.
  sed -n -E 's/^(CMAKE_(C|CXX)_COMPILER|CMAKE_MAKE_PROGRAM|CMAKE_COMMAND|PKG_CONFIG_EXECUTABLE|PRISMAR_[A-Z_]+):[A-Z]+=(\/.*)$/\3/p' \
    "$build/CMakeCache.txt"
} | grep '^/' | sort -u | while read -r f; do
  case "$f" in "$src_dir"/*|"$build_dir"/*) continue ;; esac
  [ -f "$f" ] && echo "$f"
done > "$work/files"

# Owner of each file; a path dpkg does not know is tried again through its symlinks (the
# compiler is /usr/bin/c++ through /etc/alternatives) and across the /usr merge.
owner_of() {
  dpkg-query -S "$1" 2>/dev/null | sed -n '1s/^\([^:,]*\).*/\1/p'
}
: > "$work/owners"
{ dpkg-query -S $(cat "$work/files") 2>/dev/null || true; } \
  | sed -n 's/^\([^,:]*\)\(:[a-z0-9]*\)\{0,1\}\(, [^:]*\)*: \(\/.*\)$/\4\t\1/p' > "$work/owned"
awk -F'\t' 'FNR == NR { if (!($1 in owner)) owner[$1] = $2; next }
             { print $1 "\t" (($1 in owner) ? owner[$1] : "-") }' "$work/owned" "$work/files" \
  | while IFS=$'\t' read -r f pkg; do
  if [ "$pkg" = "-" ]; then
    for alt in "$(readlink -f "$f")" "${f#/usr}" "/usr$f"; do
      [ -n "$alt" ] && [ "$alt" != "$f" ] || continue
      pkg="$(owner_of "$alt")"
      [ -n "$pkg" ] && break
    done
  fi
  printf '%s\t%s\n' "$f" "${pkg:--}"
done > "$work/owners"

# The hard-dependency closure of the list, over the installed packages: the first of each set
# of alternatives (what apt installs on a bare machine) or, for a virtual name, whatever
# installed package provides it.
dpkg-query -W -f='${binary:Package}\t${Provides}\t${Pre-Depends}, ${Depends}\n' > "$work/installed"
sed -e 's/#.*//' -e 's/[[:space:]]//g' -e 's/:.*//' "$list" | grep -v '^$' > "$work/listed"
awk -F'\t' '
  function base(n) { gsub(/[[:space:]]|\(.*\)|:[a-z0-9]+$/, "", n); sub(/:.*/, "", n); return n }
  FNR == NR { roots[$1] = 1; next }
  {
    name = base($1); deps[name] = $3
    np = split($2, prov, ","); for (i = 1; i <= np; i++) { p = base(prov[i]); if (p != "") providers[p] = providers[p] " " name }
    real[name] = 1
  }
  END {
    n = 0; for (r in roots) { queue[n++] = r; seen[r] = 1 }
    for (q = 0; q < n; q++) {
      nd = split(deps[queue[q]], clause, ",")
      for (i = 1; i <= nd; i++) {
        split(clause[i], alt, "|"); d = base(alt[1]); if (d == "") continue
        if (d in real) cand = d; else cand = providers[d]
        nc = split(cand, c, " ")
        for (j = 1; j <= nc; j++) if (!(c[j] in seen)) { seen[c[j]] = 1; queue[n++] = c[j] }
      }
    }
    for (s in seen) print s
  }' "$work/listed" "$work/installed" | sort -u > "$work/covered"

awk -F'\t' -v me="$me" -v list="$list" '
  FNR == NR { covered[$1] = 1; next }
  $2 == "-" { print me ": " $1 " belongs to no Debian package: a bare machine does not have it"; bad = 1; next }
  !($2 in covered) { print me ": " $1 " belongs to " $2 ", which is neither in " list " nor a hard dependency of a package in it"; bad = 1 }
  END { exit bad }' "$work/covered" "$work/owners" >&2 || exit 1
echo "$me: the $(wc -l < "$work/files") files the build uses all come from $list"
