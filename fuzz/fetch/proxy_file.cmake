# Fuzz target for the proxy file's text: any bytes give a setting that its contract
# describes.
add_executable(fuzz_proxy_file ${CMAKE_CURRENT_LIST_DIR}/fuzz_proxy_file.cpp)
target_compile_options(fuzz_proxy_file PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_proxy_file PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_proxy_file PRIVATE producer_fetch)
