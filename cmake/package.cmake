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
# Depends from the libraries the program really links, where the tool is there.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

if(POLLDECK_DEBIAN_PACKAGE)
  include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
