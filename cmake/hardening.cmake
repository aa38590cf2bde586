# Hardening of the optimised builds (Release, RelWithDebInfo, MinSizeRel): checked buffer
# calls (fortify, which needs optimisation), stack protector and stack clash protection,
# control-flow protection where the target has it, a position-independent executable,
# read-only relocations bound at start (full RELRO) and a stack that cannot execute.
# Sanitizer and fuzz builds keep their own instrumentation and get none of it: fortify's
# checked calls and the sanitizers' interceptors do not mix.
if(PRODUCER_SCRAPER_SANITIZE OR PRODUCER_SCRAPER_TSAN OR PRODUCER_SCRAPER_FUZZ)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
set(hardening_compile_options -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
    -fstack-protector-strong -fstack-clash-protection)
check_cxx_compiler_flag(-fcf-protection PRODUCER_SCRAPER_HAS_CF_PROTECTION)
if(PRODUCER_SCRAPER_HAS_CF_PROTECTION)
  list(APPEND hardening_compile_options -fcf-protection)
endif()
add_compile_options("$<${optimised}:${hardening_compile_options}>")
add_link_options("$<${optimised}:LINKER:-z,relro;LINKER:-z,now;LINKER:-z,noexecstack>")
