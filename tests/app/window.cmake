# Tests of the Qt main window, and of the program as a process, on the offscreen
# platform. They use Qt, so they carry no "core" label (ThreadSanitizer skips them).
if(TARGET producer_window)
  add_executable(window_tests
    ${CMAKE_CURRENT_LIST_DIR}/window_test_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_run_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_passphrase_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_process_test.cpp)
  target_link_libraries(window_tests PRIVATE producer_window catalog_test_server GTest::gtest)
  # The process tests start the real program.
  add_dependencies(window_tests producer-scraper)
  target_compile_definitions(window_tests PRIVATE
    PRODUCER_SCRAPER_PROGRAM="$<TARGET_FILE:producer-scraper>")
  gtest_discover_tests(window_tests NO_PRETTY_VALUES PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()

# The window with a real desktop keyring: every test in its own private session bus and
# keyring daemon (tests/support/with-private-keyring.sh as the tests' launcher).
if(TARGET producer_window)
  add_executable(window_keyring_tests
    ${CMAKE_CURRENT_LIST_DIR}/private_keyring_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_keyring_test.cpp)
  target_link_libraries(window_keyring_tests PRIVATE producer_window catalog_test_server GTest::gtest)
  target_compile_definitions(window_keyring_tests PRIVATE PRIVATE_KEYRING_WITH_QT)
  set_target_properties(window_keyring_tests PROPERTIES CROSSCOMPILING_EMULATOR
                        "bash;${PROJECT_SOURCE_DIR}/tests/support/with-private-keyring.sh")
  gtest_discover_tests(window_keyring_tests NO_PRETTY_VALUES PROPERTIES
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS keyring TIMEOUT 120)
endif()
