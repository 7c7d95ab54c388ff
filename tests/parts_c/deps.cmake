# giflib writes the GIF pictures the parts load in the tests; only the tests link it.
find_library(PRISMAR_GIFLIB gif REQUIRED)
find_path(PRISMAR_GIFLIB_INCLUDE gif_lib.h REQUIRED)
target_link_libraries(test_${suite} PRIVATE ${PRISMAR_GIFLIB})
target_include_directories(test_${suite} PRIVATE ${PRISMAR_GIFLIB_INCLUDE})
target_sources(test_${suite} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/giflib/gif8.cpp)
