# The library's Debian packages (see library.cmake): libpolldeck1, the shared
# library, and libpolldeck-dev, the header, pkg-config file and the link to
# build against, beside polldeck, which holds everything else. Included from
# package.cmake once the package's own settings are made.
if(NOT TARGET libpolldeck)
  return()
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified libpolldeck1 libpolldeck-dev)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME ${CPACK_PACKAGE_NAME})
# As one package it took its description from CPACK_PACKAGE_DESCRIPTION; as one
# of three it must be told. CPack puts the one summary line in front of each.
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(polldeck_deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_LIBPOLLDECK1_PACKAGE_NAME libpolldeck1)
set(CPACK_DEBIAN_LIBPOLLDECK1_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBPOLLDECK1_PACKAGE_SOURCE polldeck)
set(CPACK_DEBIAN_LIBPOLLDECK1_PACKAGE_DEPENDS "")
# The modules it reads mail, zip archives and compressed files with are polldeck's.
set(CPACK_DEBIAN_LIBPOLLDECK1_PACKAGE_SUGGESTS "polldeck")
set(CPACK_DEBIAN_LIBPOLLDECK1_DESCRIPTION
  "libpolldeck, the library to read and write them in other programs, finds
the datastring in a message and decodes it to the writer's profile. It also
makes and edits datastrings, counts many messages as a poll, and writes the
reports the polldeck program writes.")
set(CPACK_DEBIAN_LIBPOLLDECK-DEV_PACKAGE_NAME libpolldeck-dev)
set(CPACK_DEBIAN_LIBPOLLDECK-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBPOLLDECK-DEV_PACKAGE_SOURCE polldeck)
set(CPACK_DEBIAN_LIBPOLLDECK-DEV_PACKAGE_DEPENDS "libpolldeck1 (= ${polldeck_deb_version})")
set(CPACK_DEBIAN_LIBPOLLDECK-DEV_PACKAGE_SUGGESTS "")
set(CPACK_DEBIAN_LIBPOLLDECK-DEV_DESCRIPTION
  "libpolldeck, the library to read and write them in other programs, finds
the datastring in a message, the one line that packs a writer's answers to a
Polldeck questionnaire, and decodes it to the writer's profile.
.
This package holds the C header polldeck.h and the pkg-config file that
programs using the library are built with.")
# The library's own symbols file, and the shlibs file made from its soname.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
configure_file(${CMAKE_CURRENT_LIST_DIR}/libpolldeck1.symbols ${PROJECT_BINARY_DIR}/debian-libpolldeck1/symbols
  COPYONLY)
file(WRITE ${PROJECT_BINARY_DIR}/debian-libpolldeck1/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBPOLLDECK1_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/debian-libpolldeck1/symbols
  ${PROJECT_BINARY_DIR}/debian-libpolldeck1/triggers)
set(CPACK_DEBIAN_LIBPOLLDECK1_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack also writes maintainer scripts that run ldconfig, which the trigger
# makes needless and Debian no longer wants: they are taken out again.
list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/library-deb-scripts.cmake)

if(POLLDECK_DEBIAN_PACKAGE)
  # Each package carries the copyright and the changelogs debian.cmake makes.
  foreach(package libpolldeck1 libpolldeck-dev)
    install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
      ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
    file(WRITE ${PROJECT_BINARY_DIR}/debian-${package}/lintian-overrides
      "# Built by the Polldeck project itself, not uploaded to Debian: there is no ITP bug to close.\n"
      "${package}: initial-upload-closes-no-bugs [usr/share/doc/${package}/changelog.Debian.gz:1]\n")
    install(FILES ${PROJECT_BINARY_DIR}/debian-${package}/lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
      COMPONENT ${package})
  endforeach()
  add_custom_command(TARGET libpolldeck POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:libpolldeck>
    VERBATIM)
endif()
