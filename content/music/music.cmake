# The show's music: the module writer, the synthesiser and the composer (a static library),
# the tool prismar-compose that writes "orvale.it" with its timing beside it, and the
# developer's renderer prismar-music-render (libopenmpt). Included by content/CMakeLists.txt
# and by the music tests; the guard keeps the targets from being defined twice.
include_guard(GLOBAL)

set(PRISMAR_MUSIC_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(prismar_music_content STATIC
  ${PRISMAR_MUSIC_DIR}/itwriter.cpp
  ${PRISMAR_MUSIC_DIR}/synth.cpp
  ${PRISMAR_MUSIC_DIR}/kit.cpp
  ${PRISMAR_MUSIC_DIR}/score.cpp
  ${PRISMAR_MUSIC_DIR}/arrange.cpp
  ${PRISMAR_MUSIC_DIR}/timing.cpp)
target_include_directories(prismar_music_content PUBLIC ${PRISMAR_MUSIC_DIR})
target_link_libraries(prismar_music_content PUBLIC m)
# The same bytes on every build: no fused multiply-adds, whatever the target machine offers.
target_compile_options(prismar_music_content PRIVATE -ffp-contract=off)

# prismar-compose OUT.it  -> OUT.it, OUT.timing.json, OUT_timing.h
add_executable(prismar-compose ${PRISMAR_MUSIC_DIR}/compose_main.cpp)
target_link_libraries(prismar-compose PRIVATE prismar_music_content)

# The renderer measures loudness and true peak with libebur128 (libebur128-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
if(TARGET PkgConfig::OPENMPT)
  add_library(prismar_music_render STATIC ${PRISMAR_MUSIC_DIR}/render.cpp)
  target_include_directories(prismar_music_render PUBLIC ${PRISMAR_MUSIC_DIR})
  target_link_libraries(prismar_music_render PUBLIC PkgConfig::OPENMPT PkgConfig::EBUR128)
  add_executable(prismar-music-render ${PRISMAR_MUSIC_DIR}/render_main.cpp)
  # prismar_core: the program's check of a module's structure and its files written whole.
  target_link_libraries(prismar-music-render PRIVATE prismar_music_render prismar_music_content prismar_core)
endif()

# prismar_add_music_module(DIR): a custom target `prismar_music_module` that writes
# DIR/orvale.it, DIR/orvale.timing.json and DIR/orvale_timing.h whenever the composer changes.
function(prismar_add_music_module out_dir)
  set(outputs ${out_dir}/orvale.it ${out_dir}/orvale.timing.json ${out_dir}/orvale_timing.h)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND prismar-compose ${out_dir}/orvale.it --quiet
    DEPENDS prismar-compose
    COMMENT "Composing the music module orvale.it"
    VERBATIM)
  add_custom_target(prismar_music_module DEPENDS ${outputs})
endfunction()
