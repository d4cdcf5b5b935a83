# Reading compressed files: gzip through zlib, bzip2 through libbz2, xz
# through liblzma and zstd through libzstd. On Linux the decoders are a module
# of their own, polldeck-unpack.so, that the program loads only when it meets
# a compressed file, as it does with mail; on Windows they are linked into the
# program, and into the page's and the npm package's WebAssembly. A kind whose
# library this build lacks is one the program says it cannot unpack.
option(POLLDECK_UNPACK "Read files compressed with gzip, bzip2, xz and zstd" ON)
if(NOT POLLDECK_UNPACK)
  target_sources(polldeck_core PRIVATE src/unpack/none.cpp)
  list(APPEND POLLDECK_LIBRARY_SEAMS src/unpack/none.cpp)
  return()
endif()

add_library(polldeck_unpack_decoders STATIC src/unpack/decoders.cpp)
target_include_directories(polldeck_unpack_decoders PUBLIC src)
set_target_properties(polldeck_unpack_decoders PROPERTIES
  POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# Windows: zlib from Debian's libz-mingw-w64-dev, the others as
# cmake/windows-libs cross-builds them; all linked in statically.
set(POLLDECK_WINDOWS_LIBS_DIR "${PROJECT_SOURCE_DIR}/build-windows-libs/prefix" CACHE PATH
  "Where cmake/windows-libs put libbz2, liblzma and libzstd for the Windows build")
# WebAssembly: all four as cmake/wasm-libs builds them from Debian's source
# packages, run here so that a stale or missing build is made anew; linked in.
set(POLLDECK_WASM_LIBS_DIR "${PROJECT_SOURCE_DIR}/build-wasm-libs" CACHE PATH
  "Where cmake/wasm-libs builds zlib, libbz2, liblzma and libzstd for the web build")
set(polldeck_unpack_places "")
if(EMSCRIPTEN)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/cmake/wasm-libs ${POLLDECK_WASM_LIBS_DIR}
    OUTPUT_VARIABLE built OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake/wasm-libs could not build the page's decoders")
  endif()
  message(STATUS "${built}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/cmake/wasm-libs ${POLLDECK_WASM_LIBS_DIR}/prefix/versions)
  set(polldeck_unpack_places PATHS ${POLLDECK_WASM_LIBS_DIR}/prefix NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH)
elseif(WIN32)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  set(polldeck_unpack_places PATHS ${POLLDECK_WINDOWS_LIBS_DIR} NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH)
  target_compile_definitions(polldeck_unpack_decoders PRIVATE LZMA_API_STATIC)
endif()
set(polldeck_unpack_kinds "")
foreach(kind GZIP:zlib.h:z BZIP2:bzlib.h:bz2 XZ:lzma.h:lzma ZSTD:zstd.h:zstd)
  string(REPLACE ":" ";" kind "${kind}")
  list(GET kind 0 name)
  list(GET kind 1 header)
  list(GET kind 2 library)
  if(polldeck_unpack_places)
    find_path(POLLDECK_${name}_INCLUDE ${header} ${polldeck_unpack_places} PATH_SUFFIXES include)
    find_library(POLLDECK_${name}_LIBRARY ${library} ${polldeck_unpack_places} PATH_SUFFIXES lib)
  endif()
  find_path(POLLDECK_${name}_INCLUDE ${header})
  find_library(POLLDECK_${name}_LIBRARY ${library})
  if(POLLDECK_${name}_INCLUDE AND POLLDECK_${name}_LIBRARY)
    target_include_directories(polldeck_unpack_decoders PRIVATE ${POLLDECK_${name}_INCLUDE})
    target_link_libraries(polldeck_unpack_decoders PUBLIC ${POLLDECK_${name}_LIBRARY})
    target_compile_definitions(polldeck_unpack_decoders PRIVATE POLLDECK_UNPACK_${name})
    list(APPEND polldeck_unpack_kinds ${name})
  elseif(WIN32 OR EMSCRIPTEN)
    # The Windows build says of such a file that it can't unpack that kind.
    message(STATUS "${header} or lib${library} not found: this Polldeck will not unpack ${name} "
      "(cmake/windows-libs builds them)")
  else()
    message(FATAL_ERROR "Reading compressed files needs ${header} and lib${library} "
      "(Debian: apt-get install zlib1g-dev libbz2-dev liblzma-dev libzstd-dev). "
      "Configure with -DPOLLDECK_UNPACK=OFF to build Polldeck without unpacking them.")
  endif()
endforeach()
message(STATUS "Compressed files unpacked: ${polldeck_unpack_kinds}")

if(WIN32 OR EMSCRIPTEN)
  target_sources(polldeck_core PRIVATE src/unpack/linked.cpp)
  target_link_libraries(polldeck_core PUBLIC polldeck_unpack_decoders)
  return()
endif()

target_sources(polldeck_core PRIVATE src/unpack/load.cpp)
list(APPEND POLLDECK_LIBRARY_SEAMS src/unpack/load.cpp)

add_library(polldeck-unpack MODULE src/unpack/module.cpp)
target_link_libraries(polldeck-unpack PRIVATE polldeck_unpack_decoders)
set_target_properties(polldeck-unpack PROPERTIES PREFIX "" OUTPUT_NAME polldeck-unpack
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
if(POLLDECK_STATIC_RUNTIME AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
  target_link_options(polldeck-unpack PRIVATE -static-libstdc++ -static-libgcc
    -Wl,--exclude-libs,ALL)
endif()
add_dependencies(polldeck polldeck-unpack)
install(TARGETS polldeck-unpack LIBRARY DESTINATION ${POLLDECK_MODULE_DIR})
