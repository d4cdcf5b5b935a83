# Puts the browser extension together in EXTENSION_DIR, to load unpacked: its
# own files and the npm package's module and core from PACKAGE_DIR, and packs
# the same files into ZIP. Their sizes go into SIZE_FILE.
cmake_minimum_required(VERSION 3.20)

set(own manifest.json worker.js content.js panel.html panel.css panel.js options.html options.css
        options.js)
file(REMOVE_RECURSE ${EXTENSION_DIR})
file(MAKE_DIRECTORY ${EXTENSION_DIR})
foreach(name ${own})
  configure_file(${SOURCE_DIR}/${name} ${EXTENSION_DIR}/${name} COPYONLY)
endforeach()
foreach(name polldeck.js core.js mail.js LICENSE)
  configure_file(${PACKAGE_DIR}/${name} ${EXTENSION_DIR}/${name} COPYONLY)
endforeach()

set(files ${own} polldeck.js core.js mail.js LICENSE)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${files}
                WORKING_DIRECTORY ${EXTENSION_DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not pack ${ZIP}")
endif()
file(SIZE ${ZIP} zipped)
set(unpacked 0)
foreach(name ${files})
  file(SIZE ${EXTENSION_DIR}/${name} size)
  math(EXPR unpacked "${unpacked} + ${size}")
endforeach()
math(EXPR zipped_kib "(${zipped} + 1023) / 1024")
get_filename_component(zip_name ${ZIP} NAME)
set(report "Browser extension (${zip_name}): ${zipped} bytes zipped (${zipped_kib} KiB), ${unpacked} bytes unpacked\n")
file(WRITE ${SIZE_FILE} "${report}")
message("${report}")
