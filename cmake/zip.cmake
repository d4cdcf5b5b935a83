# Reading zip archives (QWK packets, REP replies, bundles of FidoNet packets)
# through libarchive. The reading is a module of its own, polldeck-zip.so,
# that the program loads only when it meets a zip: libarchive brings a dozen
# libraries with it, which a plain READ has no use for. A build without it
# says that it cannot read zip archives.
if(WIN32)
  set(polldeck_zip_default OFF)
else()
  set(polldeck_zip_default ON)
endif()
option(POLLDECK_ZIP "Read zip archives of message bases through libarchive" ${polldeck_zip_default})
if(NOT POLLDECK_ZIP)
  target_sources(polldeck_core PRIVATE src/zip/none.cpp)
  list(APPEND POLLDECK_LIBRARY_SEAMS src/zip/none.cpp)
  return()
endif()

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(LIBARCHIVE QUIET IMPORTED_TARGET libarchive)
endif()
if(NOT LIBARCHIVE_FOUND)
  message(FATAL_ERROR "Reading zip archives needs libarchive, found through pkg-config "
    "(Debian: apt-get install libarchive-dev pkg-config). "
    "Configure with -DPOLLDECK_ZIP=OFF to build Polldeck without reading them.")
endif()

target_sources(polldeck_core PRIVATE src/zip/load.cpp)
list(APPEND POLLDECK_LIBRARY_SEAMS src/zip/load.cpp)

# The reading, also linked straight into the tests.
add_library(polldeck_zip_reader STATIC src/zip/archive.cpp)
target_include_directories(polldeck_zip_reader PUBLIC src)
target_link_libraries(polldeck_zip_reader PUBLIC PkgConfig::LIBARCHIVE)
set_target_properties(polldeck_zip_reader PROPERTIES
  POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(polldeck-zip MODULE src/zip/module.cpp)
target_link_libraries(polldeck-zip PRIVATE polldeck_zip_reader)
set_target_properties(polldeck-zip PROPERTIES PREFIX "" OUTPUT_NAME polldeck-zip
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
if(POLLDECK_STATIC_RUNTIME AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
  target_link_options(polldeck-zip PRIVATE -static-libstdc++ -static-libgcc
    -Wl,--exclude-libs,ALL)
endif()
add_dependencies(polldeck polldeck-zip)
install(TARGETS polldeck-zip LIBRARY DESTINATION ${POLLDECK_MODULE_DIR})
