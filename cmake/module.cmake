# The program's modules, the mail reader and the decoders, are found, checked
# and loaded by one loader, in the folder they are installed to (lib/polldeck)
# or beside the program.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)
set(POLLDECK_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/polldeck)
file(RELATIVE_PATH polldeck_module_from_program ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/polldeck)
target_sources(polldeck_core PRIVATE src/module/load.cpp src/module/trust.cpp
  src/module/home_program.cpp)
set_source_files_properties(src/module/load.cpp PROPERTIES COMPILE_DEFINITIONS
  "POLLDECK_MODULE_DIR=\"${CMAKE_INSTALL_FULL_LIBDIR}/polldeck\"")
set_source_files_properties(src/module/home_program.cpp PROPERTIES COMPILE_DEFINITIONS
  "POLLDECK_MODULE_FROM_PROGRAM=\"${polldeck_module_from_program}\"")
target_link_libraries(polldeck_core PUBLIC ${CMAKE_DL_LIBS})
# The library finds the same modules from its own folder (src/module/home_library.cpp).
set(POLLDECK_LIBRARY_SEAMS src/module/load.cpp src/module/trust.cpp src/module/home_library.cpp)
