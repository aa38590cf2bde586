# Tests of the desktop keyring against a real Secret Service: every test runs in its own
# private session bus with an unlocked keyring daemon (tests/support/with-private-keyring.sh,
# given to CTest as the tests' launcher). GLib's threads are not built for ThreadSanitizer,
# so they carry no "core" label.
set(private_keyring_launcher bash ${PROJECT_SOURCE_DIR}/tests/support/with-private-keyring.sh)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
add_executable(keyring_tests
  ${CMAKE_CURRENT_LIST_DIR}/private_keyring_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyring_test.cpp)
target_link_libraries(keyring_tests PRIVATE producer_app_core catalog_test_server
                      PkgConfig::LIBSECRET GTest::gtest)
set_target_properties(keyring_tests PROPERTIES CROSSCOMPILING_EMULATOR "${private_keyring_launcher}")
gtest_discover_tests(keyring_tests NO_PRETTY_VALUES PROPERTIES LABELS keyring TIMEOUT 60)

# A keyring that does not answer: the test names a silent socket as the session bus.
add_executable(keyring_unanswered_tests ${CMAKE_CURRENT_LIST_DIR}/keyring_unanswered_test.cpp)
target_link_libraries(keyring_unanswered_tests PRIVATE producer_app_core GTest::gtest_main)
gtest_discover_tests(keyring_unanswered_tests NO_PRETTY_VALUES PROPERTIES LABELS keyring TIMEOUT 60)
