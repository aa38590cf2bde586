# The text helpers: marker extraction, HTML text cleaning, UTF-8, trimming,
# log texts, case folding and code pages.
add_executable(text_tests
  ${CMAKE_CURRENT_LIST_DIR}/marker_extraction_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/html_to_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/character_references_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf8_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/small_helpers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encoding_test.cpp)
target_link_libraries(text_tests PRIVATE producer_text PkgConfig::LIBXML2 GTest::gtest_main)
gtest_discover_tests(text_tests NO_PRETTY_VALUES PROPERTIES LABELS core)
