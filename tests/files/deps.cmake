# The library-loader tests load this library from the test program's own directory.
add_library(prismar_dlltest SHARED ${CMAKE_CURRENT_LIST_DIR}/dll_fixture.c)
set_target_properties(prismar_dlltest PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:test_files>)
add_dependencies(test_files prismar_dlltest)
# The tool tests run prismar-tool tdf / cox.
add_dependencies(test_files prismar-tool)
target_compile_definitions(test_files PRIVATE PRISMAR_TOOL_PATH="$<TARGET_FILE:prismar-tool>")
