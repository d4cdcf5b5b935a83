# Emscripten's script defines createPolldeck and then offers it to CommonJS
# and AMD loaders; as an ES module it exports it instead. Sets var to the
# script's text up to those loaders, and fails on a script that does not end
# that way.
function(emscripten_core var script)
  file(READ ${script} core)
  string(FIND "${core}" "if (typeof exports === 'object' && typeof module === 'object')" loaders
         REVERSE)
  if(loaders EQUAL -1)
    message(FATAL_ERROR "${script} does not end as an Emscripten module does")
  endif()
  string(SUBSTRING "${core}" 0 ${loaders} core)
  set(${var} "${core}" PARENT_SCOPE)
endfunction()

# The line of text that must stand on its own line in content; removed.
function(cut_line var content line what)
  string(FIND "${content}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what} has no line ${line}")
  endif()
  string(REPLACE "${line}\n" "" content "${content}")
  set(${var} "${content}" PARENT_SCOPE)
endfunction()

set(CORE_EXPORT "export default createPolldeck;")
set(CORE_IMPORT "import createPolldeck from './core.js';")
set(PACKAGE_IMPORT "import { load } from './polldeck.js';")
set(MAIL_IMPORT "import { decodeMail } from './mail.js';")
set(PACKAGE_EXPORT
  "export { load, questionnaires, addQuestionnaire, resetQuestionnaires, read, make, find, edit, poll, marks };")
