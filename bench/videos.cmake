# The clip bench plays the generated show's clips when the build has made them.
target_compile_definitions(bench_${name} PRIVATE PRISMAR_BENCH_SHOW_DIR="${PRISMAR_BUILD_SHOW_DIR}")
