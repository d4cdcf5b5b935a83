# Read by cpack for each package it makes (see package.cmake): a Debian
# package needs dpkg-shlibdeps and file to list the libraries it depends on.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_POLLDECK_PACKAGE_TOOLS_MISSING)
  message(FATAL_ERROR "A Debian package lists its dependencies with dpkg-shlibdeps, "
    "which needs file; missing:${CPACK_POLLDECK_PACKAGE_TOOLS_MISSING} "
    "(Debian: apt-get install dpkg-dev file)")
endif()
