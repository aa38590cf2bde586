# The cost of one page fetch with a new client (a full TLS handshake), and what it is made of.
if(TARGET catalog_test_server)
  add_executable(bench_fetch ${CMAKE_CURRENT_LIST_DIR}/fetch_bench.cpp)
  target_link_libraries(bench_fetch PRIVATE producer_fetch catalog_test_server)
endif()
