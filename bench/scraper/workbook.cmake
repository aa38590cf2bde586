# Writing a long run's rows into the .xlsx results workbook: time and peak memory.
add_executable(bench_workbook ${CMAKE_CURRENT_LIST_DIR}/workbook_bench.cpp)
target_link_libraries(bench_workbook PRIVATE producer_scraper)
