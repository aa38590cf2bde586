# The local catalog server, its certificates, and the tests' window thread.

# Test certificates, generated into the build folder (never into the sources).
set(PRODUCER_TEST_CERTS_DIR ${CMAKE_CURRENT_BINARY_DIR}/certs)
set(PRODUCER_TEST_KEY_PASSPHRASE "test-key-pass")
set(test_cert_files
    ${PRODUCER_TEST_CERTS_DIR}/ca.pem ${PRODUCER_TEST_CERTS_DIR}/server.pem
    ${PRODUCER_TEST_CERTS_DIR}/server.key ${PRODUCER_TEST_CERTS_DIR}/01cert.pem
    ${PRODUCER_TEST_CERTS_DIR}/01key.pem ${PRODUCER_TEST_CERTS_DIR}/01key-plain.pem
    ${PRODUCER_TEST_CERTS_DIR}/other-ca.pem
    ${PRODUCER_TEST_CERTS_DIR}/other-server.pem ${PRODUCER_TEST_CERTS_DIR}/other-server.key)
add_custom_command(
  OUTPUT ${test_cert_files}
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/make-test-certs.sh ${PRODUCER_TEST_CERTS_DIR}
          ${PRODUCER_TEST_KEY_PASSPHRASE}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/make-test-certs.sh
  COMMENT "Generating the test certificates"
  VERBATIM)
add_custom_target(catalog_test_certs DEPENDS ${test_cert_files})

find_package(OpenSSL REQUIRED)
add_library(catalog_test_server STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/catalog_pages.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/catalog_test_server.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/test_certs.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/test_server_identity.cpp)
target_include_directories(catalog_test_server PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(catalog_test_server PUBLIC producer_fetch PkgConfig::HTTPLIB OpenSSL::SSL
                      OpenSSL::Crypto Threads::Threads)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/test_certs.cpp PROPERTIES
    COMPILE_DEFINITIONS
    "PRODUCER_TEST_CERTS_DIR=\"${PRODUCER_TEST_CERTS_DIR}\";PRODUCER_TEST_KEY_PASSPHRASE=\"${PRODUCER_TEST_KEY_PASSPHRASE}\"")
add_dependencies(catalog_test_server catalog_test_certs)

add_library(test_window_thread STATIC ${CMAKE_CURRENT_SOURCE_DIR}/test_window_thread.cpp)
target_include_directories(test_window_thread PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_window_thread PUBLIC producer_fetch Threads::Threads)

add_library(curl_test_main STATIC ${CMAKE_CURRENT_SOURCE_DIR}/curl_test_main.cpp)
target_link_libraries(curl_test_main PUBLIC producer_fetch GTest::gtest)
