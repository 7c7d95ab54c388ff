# The model is tested in-process; the binding tests load the built libostrel.so the way the
# program does, from the executable's own directory, so this suite sits beside it.
target_link_libraries(test_setup PRIVATE ostrel_model)
add_dependencies(test_setup ostrel)
set_target_properties(test_setup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
