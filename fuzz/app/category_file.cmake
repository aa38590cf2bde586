# Fuzz target for the category file reader: any bytes give entries of valid UTF-8.
add_executable(fuzz_category_file ${CMAKE_CURRENT_LIST_DIR}/fuzz_category_file.cpp)
target_compile_options(fuzz_category_file PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_category_file PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_category_file PRIVATE producer_app_core)
