# zlib is the comparison: its inflate decodes the same data beside the COX decoder.
find_package(ZLIB REQUIRED)
target_link_libraries(bench_${name} PRIVATE ZLIB::ZLIB)
