# The results workbook: written with libxlsxwriter, read back with openpyxl under Debian's
# own interpreter (another python3 may come first on PATH); and the removal of the results
# folders that killed writers left behind.
find_program(WORKBOOK_READER_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

add_executable(workbook_test
  ${CMAKE_CURRENT_LIST_DIR}/workbook_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/results_folder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook_reader.cpp)
target_compile_definitions(workbook_test PRIVATE
  WORKBOOK_READER_PYTHON="${WORKBOOK_READER_PYTHON}"
  WORKBOOK_READER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/workbook_reader.py")
target_link_libraries(workbook_test PRIVATE producer_scraper GTest::gtest_main)
gtest_discover_tests(workbook_test NO_PRETTY_VALUES PROPERTIES LABELS core TIMEOUT 300)

# A whole run over the local catalog server, ending with the workbook file shown.
if(TARGET catalog_test_server AND TARGET test_window_thread)
  add_executable(workbook_run_test
    ${CMAKE_CURRENT_LIST_DIR}/workbook_run_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workbook_reader.cpp)
  target_compile_definitions(workbook_run_test PRIVATE
    WORKBOOK_READER_PYTHON="${WORKBOOK_READER_PYTHON}"
    WORKBOOK_READER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/workbook_reader.py")
  target_link_libraries(workbook_run_test PRIVATE
    producer_scraper catalog_test_server test_window_thread GTest::gtest_main)
  gtest_discover_tests(workbook_run_test NO_PRETTY_VALUES PROPERTIES LABELS core TIMEOUT 300)
endif()
