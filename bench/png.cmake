# The PNG bench writes frames of the generated show with the program, then encodes them.
target_compile_definitions(bench_png PRIVATE PRISMAR_BENCH_SHOW_DIR="${PRISMAR_BUILD_SHOW_DIR}"
  PRISMAR_BENCH_PROGRAM="$<TARGET_FILE:prismar>")
target_link_libraries(bench_png PRIVATE PkgConfig::PNG)
add_dependencies(bench_png prismar)
