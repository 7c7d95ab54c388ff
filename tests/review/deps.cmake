target_link_libraries(test_${suite} PRIVATE prismar_review)
