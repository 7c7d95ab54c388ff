# giflib writes the GIF pictures the parts load in the tests; only the tests link it.
include(${CMAKE_SOURCE_DIR}/tests/support/giflib/giflib.cmake)
prismar_gif_writer(test_${suite})
