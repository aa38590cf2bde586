# Tests of the application shell's toolkit-free core: the category file, the start-up
# checks, the run control, the unlock of the client key before a run and the pass phrase
# file.
add_executable(core_app_tests
  ${CMAKE_CURRENT_LIST_DIR}/core_category_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_environment_check_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_key_unlock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_passphrase_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_run_control_test.cpp)
target_link_libraries(core_app_tests PRIVATE producer_app_core catalog_test_server GTest::gtest_main)
target_compile_definitions(core_app_tests PRIVATE
  PRODUCER_SCRAPER_TLS_LIBRARY_FILE="${PRODUCER_SCRAPER_TLS_LIBRARY_FILE}")
gtest_discover_tests(core_app_tests NO_PRETTY_VALUES PROPERTIES LABELS core)
