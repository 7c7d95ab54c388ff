include(${CMAKE_SOURCE_DIR}/content/music/music.cmake)
target_link_libraries(bench_content_music PRIVATE prismar_music_content prismar_music_render)
