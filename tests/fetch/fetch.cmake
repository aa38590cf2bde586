# The page fetch worker, the HTTPS client, the proxy file, settings and time stamps.
add_executable(fetch_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/https_get_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/scraping_thread_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/catalog_pages_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/small_parts_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tinyproxy_process.cpp)
target_link_libraries(fetch_tests PRIVATE producer_fetch catalog_test_server test_window_thread
                      curl_test_main)
target_compile_definitions(fetch_tests PRIVATE
    "PRODUCER_SCRAPER_EXPECTED_BASE_URL=\"${PRODUCER_SCRAPER_BASE_URL}\""
    "PRODUCER_SCRAPER_EXPECTED_DISPLAY_NAME=\"${PRODUCER_SCRAPER_DISPLAY_NAME}\"")
gtest_discover_tests(fetch_tests NO_PRETTY_VALUES PROPERTIES LABELS core DISCOVERY_TIMEOUT 30)
