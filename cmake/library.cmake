# libpolldeck: the shared library with the C interface of src/lib/polldeck.h,
# for Linux (the Windows build makes the program only). It is built from the
# same sources as the program and the page, compiled once more as position-
# independent code with everything but the interface hidden, and with the
# functions nothing calls left out, so that the mode-level code the library
# never runs costs nothing.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

# It reads messages through the program's seams to its modules (mail, zip,
# the decoders), which it finds as the program does, from its own folder.
add_library(libpolldeck SHARED ${POLLDECK_CORE_SOURCES} ${POLLDECK_LIBRARY_SEAMS}
  ${POLLDECK_SHELF_SOURCES} ${POLLDECK_LIBRARY_SOURCES})
target_include_directories(libpolldeck PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(libpolldeck PRIVATE polldeck_mail_text ${CMAKE_DL_LIBS})
# POLLDECK_LIBRARY: nothing is said on the console, and no run is ended.
target_compile_definitions(libpolldeck PRIVATE POLLDECK_VERSION="${PROJECT_VERSION}"
  POLLDECK_LIBRARY)
if(POLLDECK_LIBRARY_MAIL)
  target_compile_definitions(libpolldeck PRIVATE POLLDECK_MAIL)
endif()
target_compile_options(libpolldeck PRIVATE -ffunction-sections -fdata-sections)
set(polldeck_map ${PROJECT_SOURCE_DIR}/src/lib/polldeck.map)
target_link_options(libpolldeck PRIVATE -Wl,--gc-sections -Wl,--version-script=${polldeck_map}
  -Wl,--as-needed)
if(NOT POLLDECK_SANITIZE AND NOT POLLDECK_FUZZ)
  target_link_options(libpolldeck PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(libpolldeck PROPERTIES
  OUTPUT_NAME polldeck
  VERSION 1.0.0
  SOVERSION 1
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${polldeck_map}
  PUBLIC_HEADER src/lib/polldeck.h)

include(GNUInstallDirs)
# The prefix goes into polldeck.pc when it is installed, so that an install
# into another prefix (cmake --install --prefix) names where it really went.
set(POLLDECK_PC_PREFIX "@POLLDECK_PC_PREFIX@")
configure_file(src/lib/polldeck.pc.in ${PROJECT_BINARY_DIR}/polldeck.pc.in @ONLY)

install(TARGETS libpolldeck
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libpolldeck1
    NAMELINK_COMPONENT libpolldeck-dev
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT libpolldeck-dev)
install(CODE "
  set(POLLDECK_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(${PROJECT_BINARY_DIR}/polldeck.pc.in ${PROJECT_BINARY_DIR}/polldeck.pc @ONLY)"
  COMPONENT libpolldeck-dev)
install(FILES ${PROJECT_BINARY_DIR}/polldeck.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT libpolldeck-dev)

