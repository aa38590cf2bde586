# Fuzz targets for the run's page steps (the listing page step and the card parser) and
# for the fitting of a workbook cell's text.
foreach(name listing_page card_parser cell_text)
  add_executable(fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${name}.cpp)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE producer_scraper)
endforeach()
