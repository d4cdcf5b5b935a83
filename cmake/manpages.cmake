# The manual pages carry the project's version. They are configured into the
# build folder, where the tests check them, and installed compressed with
# gzip -9n (no name or time stamp, so every build gives the same bytes).
set(POLLDECK_MAN_PAGES polldeck.1 polldeck-check.1)
foreach(page ${POLLDECK_MAN_PAGES})
  configure_file(${PROJECT_SOURCE_DIR}/${page}.in ${PROJECT_BINARY_DIR}/${page} @ONLY)
endforeach()
if(NOT WIN32)
  find_program(GZIP_PROGRAM gzip REQUIRED)
  foreach(page ${POLLDECK_MAN_PAGES})
    execute_process(COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_BINARY_DIR}/${page}
      OUTPUT_FILE ${PROJECT_BINARY_DIR}/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${PROJECT_BINARY_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()
