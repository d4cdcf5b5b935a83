# What the Debian package carries besides the program (POLLDECK_DEBIAN_PACKAGE):
# the licence as a machine-readable copyright file, the upstream and the Debian
# changelog under the names Debian gives them, compressed with gzip -9n (no
# name or time stamp, so every build gives the same bytes), and the lintian
# overrides. Included from package.cmake once the maintainer is known.
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
set(debian_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
find_program(GZIP_PROGRAM gzip REQUIRED)

# The changelogs must name the version being built, so that a new version in
# CMakeLists.txt cannot ship with last release's notes.
set(debian_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian debian_top LIMIT_COUNT 1)
string(REPLACE "\\;" ";" debian_top "${debian_top}")
if(NOT debian_top MATCHES
   "^${CPACK_PACKAGE_NAME} \\(${version_pattern}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
  message(FATAL_ERROR "cmake/changelog.Debian must begin with an entry for "
    "${CPACK_PACKAGE_NAME} (${debian_version}); it begins: ${debian_top}")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md upstream_entry REGEX "^## ${version_pattern} ")
if(NOT upstream_entry)
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## ${PROJECT_VERSION} ...\"")
endif()

# The copyright file, in the format of copyright-format/1.0, from LICENSE: the
# holder from its Copyright line, the terms from the paragraphs after it.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the terms")
endif()
set(licence_holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" licence_terms)
string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REPLACE "\n" "\n " licence_terms "${licence_terms}")
file(WRITE ${debian_dir}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: Polldeck\n"
  "\n"
  "Files: *\n"
  "Copyright: ${licence_holder}\n"
  "License: Expat\n"
  " ${licence_terms}\n")

foreach(pair "CHANGELOG.md;changelog" "cmake/changelog.Debian;changelog.Debian")
  list(GET pair 0 source)
  list(GET pair 1 name)
  execute_process(COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/${source}
    OUTPUT_FILE ${debian_dir}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz ${debian_dir}/changelog.Debian.gz
  DESTINATION ${debian_doc_dir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME})

# The compiler's and the static libraries' version notes (.comment) are of no
# use in an installed program; strip leaves them in, so they go right after
# linking.
foreach(program polldeck polldeck-check)
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${program}>
    VERBATIM)
endforeach()
