# The pictures are written with the tests' TGA writer.
target_sources(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/show_files.cpp)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
