# The opening parts' bench builds its fixture show with the parts tests' picture writers, and
# prefers the generated show when the build made one.
target_sources(bench_parts_a PRIVATE ${CMAKE_SOURCE_DIR}/tests/parts_a/show_fixture.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/show_files.cpp)
target_include_directories(bench_parts_a PRIVATE ${CMAKE_SOURCE_DIR}/tests/parts_a
                           ${CMAKE_SOURCE_DIR}/tests/support)
target_compile_definitions(bench_parts_a PRIVATE PRISMAR_BENCH_SHOW_DIR="${PRISMAR_BUILD_SHOW_DIR}")
