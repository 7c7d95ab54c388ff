# giflib writes the pictures the parts load in the benchmark's own show folder.
find_library(PRISMAR_GIFLIB gif REQUIRED)
find_path(PRISMAR_GIFLIB_INCLUDE gif_lib.h REQUIRED)
target_link_libraries(bench_${name} PRIVATE ${PRISMAR_GIFLIB})
target_include_directories(bench_${name} PRIVATE ${PRISMAR_GIFLIB_INCLUDE})
