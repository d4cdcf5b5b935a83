# The shipped questionnaires, built into libpolldeck as they are stored, for
# polldeck_set_add_builtin: the page, the npm package and the extension start
# from them. Sets POLLDECK_BUILTIN_SOURCE to the generated source file.
file(GLOB builtin_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/questionnaires/*.cfg)
list(SORT builtin_files)
set(POLLDECK_BUILTIN_ARRAYS "")
set(POLLDECK_BUILTIN_ROWS "")
set(index 0)
foreach(path IN LISTS builtin_files)
  get_filename_component(name ${path} NAME)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(([^,]*,){16})" "\\1\n  " bytes "${bytes}")
  string(APPEND POLLDECK_BUILTIN_ARRAYS
    "static const char file${index}[] = {\n  ${bytes}0};\n")
  string(APPEND POLLDECK_BUILTIN_ROWS "    {\"${name}\", file${index}, ${size}},\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  math(EXPR index "${index} + 1")
endforeach()
set(POLLDECK_BUILTIN_SOURCE ${PROJECT_BINARY_DIR}/builtin_questionnaires.cpp)
configure_file(${PROJECT_SOURCE_DIR}/src/lib/builtin_questionnaires.cpp.in
  ${POLLDECK_BUILTIN_SOURCE} @ONLY)
