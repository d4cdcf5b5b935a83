# Puts the page together in PAGE_DIR: the page's own files, the npm package's
# module (polldeck.js) with the core's script as a module (core.js) and its
# WebAssembly beside them, and polldeck.html, all of it in one file. Then
# measures what a browser has to fetch, compressed with gzip as a web host
# sends it, into SIZE_FILE.
cmake_minimum_required(VERSION 3.20)

include(${SOURCE_DIR}/esmodule.cmake)

file(MAKE_DIRECTORY ${PAGE_DIR})
file(REMOVE ${PAGE_DIR}/polldeck-core.js)
foreach(name index.html app.js style.css npm/polldeck.js manifest.webmanifest icon.svg icon-192.png
             icon-512.png)
  configure_file(${SOURCE_DIR}/${name} ${PAGE_DIR} COPYONLY)
endforeach()
get_filename_component(core_dir ${CORE_JS} DIRECTORY)
emscripten_core(core ${CORE_JS})
file(WRITE ${PAGE_DIR}/core.js "${core}${CORE_EXPORT}\n")
configure_file(${core_dir}/polldeck-core.wasm ${PAGE_DIR}/polldeck-core.wasm COPYONLY)
configure_file(${MAIL_JS} ${PAGE_DIR}/mail.js COPYONLY)

# The service worker's cache is named after the files it keeps, so that a
# browser that kept an older page takes the new one.
set(page_hashes "")
foreach(name index.html app.js style.css polldeck.js core.js polldeck-core.wasm mail.js
             manifest.webmanifest)
  file(MD5 ${PAGE_DIR}/${name} hash)
  string(APPEND page_hashes "${hash}")
endforeach()
string(MD5 PAGE_VERSION "${page_hashes}")
string(SUBSTRING "${PAGE_VERSION}" 0 12 PAGE_VERSION)
configure_file(${SOURCE_DIR}/sw.js ${PAGE_DIR}/sw.js @ONLY)

# A script inside the page ends at the first "</script"; "<!--" changes how
# the rest is parsed.
function(inline what place open content close)
  string(FIND "${html}" "${place}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "index.html has no ${place}")
  endif()
  string(TOLOWER "${content}" lowered)
  string(FIND "${lowered}" "</script" script_end)
  string(FIND "${lowered}" "<!--" comment)
  if(NOT script_end EQUAL -1 OR NOT comment EQUAL -1)
    message(FATAL_ERROR "${what} cannot stand inside the page: it holds </script or <!--")
  endif()
  string(REPLACE "${place}" "${open}${content}${close}" html "${html}")
  set(html "${html}" PARENT_SCOPE)
endfunction()

# In one file the four modules are one: the core with the WebAssembly inside
# it, the package's mail reading, the package's module and the page's script,
# without the imports and exports that join them as files.
file(READ ${SOURCE_DIR}/index.html html)
# The page in one file is for the disk: no manifest, icon or service worker,
# which only a web host serves beside it.
foreach(line "<link rel=\"manifest\" href=\"manifest.webmanifest\">"
             "<link rel=\"icon\" href=\"icon.svg\" type=\"image/svg+xml\">")
  cut_line(html "${html}" "${line}" index.html)
endforeach()
file(READ ${SOURCE_DIR}/style.css css)
emscripten_core(single ${SINGLE_JS})
file(READ ${SOURCE_DIR}/npm/polldeck.js package)
cut_line(package "${package}" "${CORE_IMPORT}" polldeck.js)
cut_line(package "${package}" "${MAIL_IMPORT}" polldeck.js)
cut_line(package "${package}" "${PACKAGE_EXPORT}" polldeck.js)
file(READ ${SOURCE_DIR}/app.js app)
cut_line(app "${app}" "${PACKAGE_IMPORT}" app.js)
file(READ ${MAIL_JS} mail)
# The bundle's one "<!--" stands in a regular expression, where "<\\!--" means
# the same and does not end the page's script. The bundle keeps its own names
# to itself inside the one script.
string(REGEX MATCH "export *{ *([A-Za-z_$][A-Za-z0-9_$]*)( +as +decodeMail)? *};?[ \n]*$" export "${mail}")
if(NOT export)
  message(FATAL_ERROR "${MAIL_JS} does not end by exporting decodeMail")
endif()
set(inner_name "${CMAKE_MATCH_1}")
string(REPLACE "${export}" "\n" unexported "${mail}")
string(REPLACE "/<!--/" "/<\\!--/" unexported "${unexported}")
set(mail "const { decodeMail } = (() => {\n${unexported}\nreturn { decodeMail: ${inner_name} };\n})();")
inline(style.css "<link rel=\"stylesheet\" href=\"style.css\">" "<style>\n" "${css}" "</style>")
inline(app.js "<script type=\"module\" src=\"app.js\"></script>" "<script type=\"module\">\n"
       "${single}\n${mail}\n${package}\n${app}" "</script>")
file(WRITE ${PAGE_DIR}/polldeck.html "${html}")

function(gzip_size path result)
  execute_process(COMMAND gzip -9 -n -c ${path} OUTPUT_FILE ${path}.gz RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${path}")
  endif()
  file(SIZE ${path}.gz size)
  file(REMOVE ${path}.gz)
  set(${result} ${size} PARENT_SCOPE)
endfunction()

set(hosted 0)
set(raw 0)
foreach(name index.html app.js style.css polldeck.js core.js polldeck-core.wasm mail.js sw.js
             manifest.webmanifest icon.svg)
  gzip_size(${PAGE_DIR}/${name} size)
  file(SIZE ${PAGE_DIR}/${name} raw_size)
  math(EXPR hosted "${hosted} + ${size}")
  math(EXPR raw "${raw} + ${raw_size}")
endforeach()
gzip_size(${PAGE_DIR}/polldeck.html single)
file(SIZE ${PAGE_DIR}/polldeck.html single_raw)
math(EXPR hosted_kib "(${hosted} + 1023) / 1024")
math(EXPR single_kib "(${single} + 1023) / 1024")
set(report
  "Page on a web host: ${hosted} bytes with gzip (${hosted_kib} KiB), ${raw} bytes without\n"
  "Page in one file (polldeck.html): ${single} bytes with gzip (${single_kib} KiB), ${single_raw} bytes without\n")
string(JOIN "" report ${report})
file(WRITE ${SIZE_FILE} "${report}")
message("${report}")
