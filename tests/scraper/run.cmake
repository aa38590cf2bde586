# The scraping run, the listing page step, the card parser and the run's log file.
add_executable(scraper_parsing_tests
  ${CMAKE_CURRENT_LIST_DIR}/listing_page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_parser_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_log_file_test.cpp)
target_link_libraries(scraper_parsing_tests PRIVATE producer_scraper GTest::gtest_main)
gtest_discover_tests(scraper_parsing_tests NO_PRETTY_VALUES PROPERTIES LABELS core)

if(TARGET catalog_test_server)
  add_executable(scraper_run_tests
    ${CMAKE_CURRENT_LIST_DIR}/run_test_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/run_test.cpp)
  target_link_libraries(scraper_run_tests PRIVATE producer_scraper catalog_test_server test_window_thread
                        GTest::gtest_main)
  gtest_discover_tests(scraper_run_tests NO_PRETTY_VALUES PROPERTIES LABELS core TIMEOUT 300)
endif()
