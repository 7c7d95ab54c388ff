# giflib and the tests' GIF writer on top of it (gif8.cpp; it saves through show_files.cpp, which
# the test suites have in their support library and a benchmark adds itself), for a test or
# benchmark target that writes the GIF pictures a part loads.
function(prismar_gif_writer target)
  find_library(PRISMAR_GIFLIB gif REQUIRED)
  find_path(PRISMAR_GIFLIB_INCLUDE gif_lib.h REQUIRED)
  target_link_libraries(${target} PRIVATE ${PRISMAR_GIFLIB})
  target_include_directories(${target} PRIVATE ${PRISMAR_GIFLIB_INCLUDE} ${CMAKE_SOURCE_DIR}/tests/support)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/giflib/gif8.cpp)
endfunction()
