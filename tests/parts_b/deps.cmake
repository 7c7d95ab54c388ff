# giflib writes the GIF fixtures the parts load; only the tests link it.
include(${CMAKE_SOURCE_DIR}/tests/support/giflib/giflib.cmake)
prismar_gif_writer(test_${suite})
# The frames test runs the whole program on the generated show.
add_dependencies(test_${suite} prismar)
