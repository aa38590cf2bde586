# Small parts of the HTTPS client without a server: header values, redirect locations,
# the guard of the C libraries' callbacks and the secret holder.
add_executable(fetch_parts_tests
    ${CMAKE_CURRENT_LIST_DIR}/retry_after_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/redirect_location_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/callback_guard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shared_secret_test.cpp)
target_link_libraries(fetch_parts_tests PRIVATE producer_fetch GTest::gtest_main)
gtest_discover_tests(fetch_parts_tests NO_PRETTY_VALUES PROPERTIES LABELS core)
