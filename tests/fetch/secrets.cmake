# The pass phrase's protection, seen from outside the process: a child process that starts
# as the program does (secret_probe), examined by the test.
add_executable(secret_probe ${CMAKE_CURRENT_LIST_DIR}/secret_probe.cpp)
target_link_libraries(secret_probe PRIVATE producer_fetch catalog_test_server test_window_thread)
add_executable(secret_process_test ${CMAKE_CURRENT_LIST_DIR}/secret_process_test.cpp)
target_link_libraries(secret_process_test PRIVATE catalog_test_server GTest::gtest_main)
target_compile_definitions(secret_process_test PRIVATE
    "SECRET_PROBE_PROGRAM=\"$<TARGET_FILE:secret_probe>\"")
add_dependencies(secret_process_test secret_probe)
gtest_discover_tests(secret_process_test NO_PRETTY_VALUES PROPERTIES LABELS core)
