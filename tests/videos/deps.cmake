# The tool tests run prismar-tool zmc.
add_dependencies(test_${suite} prismar-tool)
