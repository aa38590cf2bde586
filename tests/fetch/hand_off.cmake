add_executable(hand_off_test ${CMAKE_CURRENT_LIST_DIR}/hand_off_test.cpp)
target_link_libraries(hand_off_test PRIVATE producer_fetch GTest::gtest_main)
gtest_discover_tests(hand_off_test NO_PRETTY_VALUES PROPERTIES LABELS core)
