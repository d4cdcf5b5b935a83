# Reading Internet mail and mailboxes through GMime. The reading is a module of
# its own, polldeck-mail.so, that the program loads only when it meets mail:
# GMime and GLib take longer to load than a plain READ takes as a whole. The
# program itself only learns from POLLDECK_MAIL that it may look for the module.
# Every build recognises mail (src/mail/detect.cpp, in the core), so that one
# without the reader can say that it reads mail as plain text.
include(GNUInstallDirs)
if(WIN32)
  set(polldeck_mail_default OFF)
else()
  set(polldeck_mail_default ON)
endif()
option(POLLDECK_MAIL "Read Internet mail and mailboxes through GMime" ${polldeck_mail_default})
if(NOT POLLDECK_MAIL)
  # The example mail shows what such a build cannot do.
  set(POLLDECK_EXAMPLES_EXCLUDE PATTERN "*.eml" EXCLUDE)
  return()
endif()

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(GMIME QUIET IMPORTED_TARGET gmime-3.0)
endif()
if(NOT GMIME_FOUND)
  message(FATAL_ERROR "Reading mail needs GMime 3, found through pkg-config "
    "(Debian: apt-get install libgmime-3.0-dev pkg-config). "
    "Configure with -DPOLLDECK_MAIL=OFF to build Polldeck without reading mail.")
endif()

# Where the module is installed, and that place seen from the program's folder.
set(POLLDECK_MAIL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/polldeck)
file(RELATIVE_PATH polldeck_mail_from_program ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/polldeck)

set(polldeck_mail_seam src/mail/seam.cpp src/mail/load.cpp src/mail/spool.cpp
  src/mail/start.cpp src/mail/plain_message.cpp)
target_sources(polldeck_core PRIVATE ${polldeck_mail_seam})
target_compile_definitions(polldeck_core PUBLIC POLLDECK_MAIL)
list(APPEND POLLDECK_LIBRARY_SEAMS ${polldeck_mail_seam})
set(POLLDECK_LIBRARY_MAIL ON)

# The reading, also linked straight into the tests and the fuzz harness.
add_library(polldeck_mail_reader STATIC
  src/mail/reader.cpp
  src/mail/capped_stream.cpp
  src/mail/header_caps.cpp
)
target_include_directories(polldeck_mail_reader PUBLIC src)
target_link_libraries(polldeck_mail_reader PUBLIC PkgConfig::GMIME polldeck_mail_text)
set_target_properties(polldeck_mail_reader PROPERTIES
  POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(polldeck-mail MODULE src/mail/module.cpp)
target_link_libraries(polldeck-mail PRIVATE polldeck_mail_reader)
set_target_properties(polldeck-mail PROPERTIES PREFIX "" OUTPUT_NAME polldeck-mail
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# Its own copy of the C++ runtime, as the program has, and none of it shown.
if(POLLDECK_STATIC_RUNTIME AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
  target_link_options(polldeck-mail PRIVATE -static-libstdc++ -static-libgcc
    -Wl,--exclude-libs,ALL)
endif()
add_dependencies(polldeck polldeck-mail)
install(TARGETS polldeck-mail LIBRARY DESTINATION ${POLLDECK_MAIL_MODULE_DIR})
