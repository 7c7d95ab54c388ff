# giflib writes the GIFs the decoder is held against; only the tests link it.
find_library(PRISMAR_GIFLIB gif REQUIRED)
find_path(PRISMAR_GIFLIB_INCLUDE gif_lib.h REQUIRED)
target_link_libraries(test_${suite} PRIVATE ${PRISMAR_GIFLIB})
target_include_directories(test_${suite} PRIVATE ${PRISMAR_GIFLIB_INCLUDE})
# The tool tests run prismar-tool image.
add_dependencies(test_${suite} prismar-tool)
