# Shared by the sanitizer runs: every report ends the run and names where it happened.
san_env() {
  local supp="$1"
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87"
  export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
}
# Prints the sanitizer reports of a log (none: nothing).
san_reports() { grep -E "ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Undefined|Leak)" "$1" || true; }
