# The show's timeline script, written from the music's timing. Needs prismar_core (for the
# script reader's own number parsing) and the music's timing (content/music).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../music/music.cmake)
add_executable(prismar-timeline
  ${CMAKE_CURRENT_LIST_DIR}/timeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/running_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline_main.cpp)
target_link_libraries(prismar-timeline PRIVATE prismar_core prismar_music_content)

# prismar_add_timeline(DIR): writes DIR/prismar.tgf and DIR/prismar.scenes.txt.
function(prismar_add_timeline out_dir)
  add_custom_command(OUTPUT ${out_dir}/prismar.tgf ${out_dir}/prismar.scenes.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND prismar-timeline ${out_dir}/prismar.tgf ${out_dir}/prismar.scenes.txt
    DEPENDS prismar-timeline
    COMMENT "Writing the timeline script prismar.tgf"
    VERBATIM)
  add_custom_target(prismar_timeline_script DEPENDS ${out_dir}/prismar.tgf)
endfunction()
