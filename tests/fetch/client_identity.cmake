add_executable(client_identity_test ${CMAKE_CURRENT_LIST_DIR}/client_identity_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_check_test.cpp)
target_link_libraries(client_identity_test PRIVATE producer_fetch catalog_test_server GTest::gtest_main)
gtest_discover_tests(client_identity_test NO_PRETTY_VALUES PROPERTIES LABELS core)
