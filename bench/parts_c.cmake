# giflib writes the sprites, texture and font the parts load in the benchmark's own show folder.
find_library(PRISMAR_GIFLIB gif REQUIRED)
find_path(PRISMAR_GIFLIB_INCLUDE gif_lib.h REQUIRED)
target_link_libraries(bench_${name} PRIVATE ${PRISMAR_GIFLIB})
target_include_directories(bench_${name} PRIVATE ${PRISMAR_GIFLIB_INCLUDE})
# The pictures are written with the tests' TGA and GIF writers.
target_sources(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/show_files.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/giflib/gif8.cpp)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
