# The live bench parses the running order the build wrote.
target_compile_definitions(bench_live PRIVATE PRISMAR_BENCH_SCRIPT="${CMAKE_BINARY_DIR}/show-extra/prismar.tgf")
