# Decodes exports with libavformat/libavcodec/libswscale and reads the PNG frames with libpng.
pkg_check_modules(BENCH_QUALITY_LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil libpng)
target_link_libraries(bench_${name} PRIVATE PkgConfig::BENCH_QUALITY_LIBAV)
