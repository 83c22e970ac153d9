# Script mode: writes OUTPUT, the phone app as one self-contained document.
# INPUT is the HTML skeleton; each `<link rel="stylesheet" href="FILE">` and
# `<script src="FILE"></script>` in it is replaced by the named file (beside
# the skeleton) inside a <style> or <script> element. Anything else that would
# load a style or script from elsewhere stops the build.
get_filename_component(source_dir ${INPUT} DIRECTORY)
file(READ ${INPUT} html)

# Reads a file to inline, refusing one that would end its own element early.
function(read_part name closing out)
  file(READ ${source_dir}/${name} content)
  string(TOLOWER "${content}" lowered)
  string(FIND "${lowered}" "${closing}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "${name} contains ${closing}, which would end its inline element")
  endif()
  set(${out} "${content}" PARENT_SCOPE)
endfunction()

string(REGEX MATCHALL "<link rel=\"stylesheet\" href=\"[^\"]+\">" links "${html}")
foreach(tag IN LISTS links)
  string(REGEX REPLACE ".*href=\"([^\"]+)\".*" "\\1" name "${tag}")
  read_part(${name} "</style" content)
  string(REPLACE "${tag}" "<style>\n${content}</style>" html "${html}")
endforeach()

string(REGEX MATCHALL "<script src=\"[^\"]+\"></script>" scripts "${html}")
foreach(tag IN LISTS scripts)
  string(REGEX REPLACE ".*src=\"([^\"]+)\".*" "\\1" name "${tag}")
  read_part(${name} "</script" content)
  string(REPLACE "${tag}" "<script>\n${content}</script>" html "${html}")
endforeach()

string(TOLOWER "${html}" lowered)
foreach(leftover "<script src" "rel=\"stylesheet\"" "@import")
  string(FIND "${lowered}" "${leftover}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "${INPUT}: an outside style or script is left (${leftover})")
  endif()
endforeach()

file(WRITE ${OUTPUT}.tmp "${html}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
