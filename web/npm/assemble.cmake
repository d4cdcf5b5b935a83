# Puts the npm package together in PACKAGE_DIR and packs it into OUT_DIR: the
# core's single-file script turned into an ES module (core.js), the interface
# module, its mail reading bundled with postal-mime (MAIL_JS), its
# declarations, the licence and the package's README. The size of
# the tarball and of what it unpacks to go into SIZE_FILE.
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${PACKAGE_DIR})
file(MAKE_DIRECTORY ${PACKAGE_DIR} ${OUT_DIR})
foreach(name package.json polldeck.js polldeck.d.ts README.md)
  configure_file(${SOURCE_DIR}/${name} ${PACKAGE_DIR}/${name} COPYONLY)
endforeach()
configure_file(${LICENSE_FILE} ${PACKAGE_DIR}/LICENSE COPYONLY)
configure_file(${MAIL_JS} ${PACKAGE_DIR}/mail.js COPYONLY)

include(${SOURCE_DIR}/../esmodule.cmake)
emscripten_core(core ${SINGLE_JS})
file(WRITE ${PACKAGE_DIR}/core.js "${core}${CORE_EXPORT}\n")

execute_process(
  COMMAND ${NPM} pack --offline --silent --pack-destination ${OUT_DIR}
  WORKING_DIRECTORY ${PACKAGE_DIR}
  OUTPUT_VARIABLE tarball OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "npm pack failed in ${PACKAGE_DIR}")
endif()
if(NOT tarball STREQUAL "polldeck-${VERSION}.tgz")
  message(FATAL_ERROR "npm packed ${tarball}, not polldeck-${VERSION}.tgz: is package.json's version the program's?")
endif()
file(SIZE ${OUT_DIR}/${tarball} packed)
set(unpacked 0)
foreach(name package.json polldeck.js polldeck.d.ts core.js mail.js LICENSE README.md)
  file(SIZE ${PACKAGE_DIR}/${name} size)
  math(EXPR unpacked "${unpacked} + ${size}")
endforeach()
math(EXPR packed_kib "(${packed} + 1023) / 1024")
set(report "npm package (${tarball}): ${packed} bytes packed (${packed_kib} KiB), ${unpacked} bytes unpacked\n")
file(WRITE ${SIZE_FILE} "${report}")
message("${report}")
