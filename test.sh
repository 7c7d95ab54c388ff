#!/usr/bin/env bash
# Installs what is missing, builds everything, checks the package list and runs every test
# (window tests under a virtual display). With clang there (the package list installs it), the
# sanitizer tree is built too: every fuzzing harness runs a few seconds on its seeds ("fuzz"
# label) and the program built with ASan and UBSan plays a few frames of every scene
# ("sanitizer" label); any finding fails.
#
# usage: test.sh [--verbose] [CTEST ARGUMENTS...]
# Quiet by default: what apt, dpkg, the builds and CTest print goes to build-logs/test.log;
# the terminal gets one line per step, CTest's summary lines and the names of failed tests,
# and a last line with the counts of every tree. --verbose prints everything as it comes.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
verbose=0
ctest_args=()
for arg in "$@"; do
  case "$arg" in
    --verbose|-v) verbose=1 ;;
    -h|--help) sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) ctest_args+=("$arg") ;;
  esac
done
logs="$here/build-logs"
mkdir -p "$logs"
log="$logs/test.log"
: > "$log"
[ $verbose = 1 ] || echo "test.sh: the full output goes to $log"

# step LABEL COMMAND...: runs a step, its output to the log (and the terminal with --verbose);
# a failed step shows the end of what it printed.
step() {
  local label="$1" rc=0
  shift
  echo "== $label" >> "$log"
  if [ $verbose = 1 ]; then
    "$@" 2>&1 | tee -a "$log" || rc=${PIPESTATUS[0]}
  else
    [ -z "$label" ] || echo "test.sh: $label"
    "$@" >> "$log" 2>&1 || rc=$?
    if [ $rc -ne 0 ]; then
      echo "test.sh: $label failed (status $rc); the end of its output:" >&2
      tail -n 40 "$log" >&2
    fi
  fi
  return $rc
}

# The counts of each tree's tests, for the last line.
summary=()
total_passed=0 total_failed=0 total_skipped=0
# run_tests NAME DIR [CTEST ARGUMENTS...]: runs CTest in DIR (under a virtual display when
# there is none), prints its summary lines and the failed tests, and adds its counts.
run_tests() {
  local name="$1" dir="$2" out rc=0
  shift 2
  out="$logs/ctest-$name.log"
  local run=(ctest --output-on-failure -j "$(nproc)" "$@")
  [ -n "${DISPLAY:-}" ] || run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
  [ $verbose = 1 ] || echo "test.sh: testing the $name tree (CTest's output: $out)"
  if [ $verbose = 1 ]; then
    (cd "$dir" && "${run[@]}") 2>&1 | tee "$out" || rc=${PIPESTATUS[0]}
  else
    (cd "$dir" && "${run[@]}") > "$out" 2>&1 || rc=$?
  fi
  cat "$out" >> "$log"
  local line n failed skipped
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -1 || true)
  if [ -z "$line" ]; then
    echo "test.sh: the $name tree ran no test (CTest status $rc); the end of its output:" >&2
    tail -n 20 "$out" >&2
    summary+=("$name: no tests ran")
    total_failed=$((total_failed + 1))
    return 1
  fi
  n=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$line")
  failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<< "$line")
  skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped' "$out" || true)
  if [ $verbose = 0 ]; then
    echo "  $line"
    sed -n '/^The following tests FAILED:/,/^[^[:space:]]/{/^[[:space:]]/p}' "$out"
    grep -E '^Total Test time' "$out" | sed 's/^/  /' || true
  fi
  local passed=$((n - failed - skipped))
  summary+=("$name $passed passed, $failed failed, $skipped skipped")
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
  return $rc
}

status=0
step "installing missing packages (apt and dpkg)" install_packages
step "building the default tree" build_tree default
# Every file the build used must come from the package list, or a bare machine fails.
step "checking the package list against the default tree" "$here/scripts/check_packages.sh" "$here/build"
[ $verbose = 1 ] || tail -n 1 "$log" | sed 's/^/  /'
export SDL_AUDIODRIVER=dummy
run_tests build "$here/build" ${ctest_args[@]+"${ctest_args[@]}"} || status=1
if command -v clang++ >/dev/null; then
  step "building the sanitizer tree (clang)" build_tree sanitize
  step "checking the package list against the sanitizer tree" "$here/scripts/check_packages.sh" "$here/build-san"
  [ $verbose = 1 ] || tail -n 1 "$log" | sed 's/^/  /'
  run_tests build-san "$here/build-san" -L "fuzz|sanitizer" || status=1
else
  echo "test.sh: clang is missing: the fuzzing and sanitizer labels did not run" >&2
  summary+=("build-san: not built (no clang)")
  status=1
fi
# --- The browser build: web.sh's page and its headless form against the desktop program ---
if step "testing the browser build (scripts/web/test.sh)" "$here/scripts/web/test.sh"; then
  summary+=("web: passed")
else
  summary+=("web: failed")
  status=1
fi
[ $verbose = 1 ] || grep -E '^web: ' "$log" | tail -n 5 | sed 's/^/  /' || true
# --- end of the browser build's block ---
# Both trees' counts, then their sum alone on the last line.
( IFS=';'; echo "test.sh: ${summary[*]}" | sed 's/;/; /g' )
echo "tests: $total_passed passed, $total_failed failed, $total_skipped skipped"
exit $status
