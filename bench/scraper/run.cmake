# The run's page steps on 100 KB pages, and a whole run against the local catalog with
# the program's own timings: wall time against the pacing floor, CPU per page, memory.
if(TARGET catalog_test_server AND TARGET test_window_thread)
  add_executable(bench_run ${CMAKE_CURRENT_LIST_DIR}/run_bench.cpp)
  target_link_libraries(bench_run PRIVATE producer_scraper catalog_test_server test_window_thread)
endif()
