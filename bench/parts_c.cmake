# giflib writes the sprites, texture and font the parts load in the benchmark's own show folder,
# through the tests' GIF and TGA writers.
include(${CMAKE_SOURCE_DIR}/tests/support/giflib/giflib.cmake)
prismar_gif_writer(bench_${name})
target_sources(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/show_files.cpp)
