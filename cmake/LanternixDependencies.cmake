# Third-party libraries, all from Debian packages (tools/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(MSPACK REQUIRED IMPORTED_TARGET libmspack)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
find_package(nlohmann_json REQUIRED)

# Debian's TinyXML is built with its STL interface; its headers need the same define.
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)
add_library(TinyXML::TinyXML UNKNOWN IMPORTED)
set_target_properties(TinyXML::TinyXML PROPERTIES
  IMPORTED_LOCATION ${TINYXML_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${TINYXML_INCLUDE_DIR}
  INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)

if(LANTERNIX_TESTS OR LANTERNIX_BENCH)
  find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
  find_package(OpenSSL REQUIRED)
  add_library(httplib_local INTERFACE)
  target_include_directories(httplib_local INTERFACE ${HTTPLIB_INCLUDE_DIR})
  target_compile_definitions(httplib_local INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT)
  # Debian builds cpp-httplib as a shared library; the header only declares it.
  find_library(HTTPLIB_LIBRARY cpp-httplib REQUIRED)
  target_link_libraries(httplib_local INTERFACE ${HTTPLIB_LIBRARY} OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
endif()
if(LANTERNIX_TESTS)
  find_package(GTest REQUIRED)
endif()
if(LANTERNIX_BENCH)
  find_package(benchmark REQUIRED)
endif()
if(LANTERNIX_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network Svg WebEngineWidgets WebChannel Test)
  set(CMAKE_AUTOMOC ON)
  set(CMAKE_AUTORCC ON)
endif()

# Adds every immediate child folder of the current source folder that has a
# CMakeLists.txt, so that each topic's tests, benchmarks or fuzzers stay in a
# folder of their own.
function(lanternix_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
