# The scene bench plays the generated show.
target_compile_definitions(bench_scenes PRIVATE PRISMAR_BENCH_SHOW_DIR="${PRISMAR_BUILD_SHOW_DIR}")
