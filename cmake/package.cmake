# Packages: a Debian package (cpack -G DEB) of the native build and a zip file
# of the Windows build (cpack -G ZIP).
set(CPACK_PACKAGE_NAME polldeck)
set(CPACK_PACKAGE_VENDOR "The Polldeck developers")
# A packager names themselves here; the default is the project, which has no
# mail domain of its own yet.
set(CPACK_PACKAGE_CONTACT "The Polldeck developers <polldeck@polldeck.invalid>"
  CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "profile line for mail and message-board signatures")
set(CPACK_PACKAGE_DESCRIPTION
  "Polldeck packs a writer's answers to a multiple-choice questionnaire into one
short line of text, the datastring, to carry in every message. Readers run
Polldeck on a message to turn that line back into a readable profile, in ANSI
colour, mail-quote or plain style. An editor changes single answers.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Depends from the libraries the programs and the mail module really link, so
# that the package brings the GMime it was built with. Without dpkg-shlibdeps a
# package would list none of them and install a Polldeck that cannot read mail;
# CPack finds the programs with file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
if(NOT WIN32)
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(FILE_PROGRAM file)
  set(CPACK_POLLDECK_PACKAGE_TOOLS_MISSING "")
  if(NOT DPKG_SHLIBDEPS)
    string(APPEND CPACK_POLLDECK_PACKAGE_TOOLS_MISSING " dpkg-dev (dpkg-shlibdeps)")
  endif()
  if(NOT FILE_PROGRAM)
    string(APPEND CPACK_POLLDECK_PACKAGE_TOOLS_MISSING " file")
  endif()
  if(CPACK_POLLDECK_PACKAGE_TOOLS_MISSING AND POLLDECK_DEBIAN_PACKAGE)
    message(FATAL_ERROR "The Debian package lists its dependencies with dpkg-shlibdeps, "
      "which needs file; missing:${CPACK_POLLDECK_PACKAGE_TOOLS_MISSING} "
      "(Debian: apt-get install dpkg-dev file)")
  endif()
  # Any other build stops at `cpack -G DEB` instead, where a package is made.
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-tools.cmake)
endif()

if(POLLDECK_DEBIAN_PACKAGE)
  include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/library-package.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
