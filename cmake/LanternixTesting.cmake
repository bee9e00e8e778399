include(GoogleTest)

# lanternix_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [GUI] [ENV VAR=value ...])
# Builds one GoogleTest program with the shared test main (which points every
# per-user folder at a fresh temporary folder) and registers its cases with CTest.
# GUI tests run on Qt's offscreen platform; ENV adds variables to the cases'
# environment. Each case carries the program's name as its label, so that
# `ctest -L` can run the cases of a few programs.
function(lanternix_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    set(support lanternix_test_support_qt)
  else()
    set(support lanternix_test_support)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${support} GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    LANTERNIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" LANTERNIX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(env ${ARG_ENV})
  if(ARG_GUI)
    list(PREPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${name} TIMEOUT 300)
  if(env)
    # The environment is a list, which the discovery's PROPERTIES would split
    # into separate words (only the first variable would be set): set it on the
    # discovered cases afterwards, from a file CTest reads after the discovery's.
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${env_file} "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
  endif()
endfunction()
