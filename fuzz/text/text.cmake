# Fuzz targets for the text helpers. Each compares a helper with the literal
# reading of its algorithm in tests/text/naive_reference.h, or checks the
# properties its contract states. The helpers are compiled again here with the
# fuzzer's coverage instrumentation.
file(GLOB fuzz_text_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/text/*.cpp)
add_library(producer_text_fuzzed STATIC ${fuzz_text_sources})
target_include_directories(producer_text_fuzzed PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(producer_text_fuzzed PUBLIC PkgConfig::LIBXML2)
target_compile_options(producer_text_fuzzed PRIVATE -fsanitize=fuzzer-no-link,address,undefined)

foreach(name extract_between extract_between_backward replace_all html_to_text utf8 encoding
             log_text)
  add_executable(fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${name}.cpp)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE producer_text_fuzzed)
endforeach()
