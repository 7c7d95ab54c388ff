# The pos tool's tests run prismar-tool itself.
add_dependencies(test_music prismar-tool)
target_compile_definitions(test_music PRIVATE PRISMAR_TOOL="$<TARGET_FILE:prismar-tool>")
