# Sanitizer and fuzzing flags for the whole tree (options in the top CMakeLists.txt).
#   LANTERNIX_SANITIZE=ON      AddressSanitizer and UBSan, an undefined operation aborts
#   LANTERNIX_SANITIZE=thread  ThreadSanitizer
#   LANTERNIX_FUZZ=ON          clang only: every target gets libFuzzer's coverage,
#                              AddressSanitizer and UBSan, so that a fuzzer sees the code
#                              it drives; only the fuzz targets link libFuzzer itself.
if(LANTERNIX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(LANTERNIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # GCC 12 sees uninitialized members inside libstdc++'s <regex> once the
  # sanitizers instrument it; the plain build keeps the warning and checks our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

if(LANTERNIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR LANTERNIX_SANITIZE STREQUAL "thread")
    message(FATAL_ERROR "LANTERNIX_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++) and no ThreadSanitizer")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
