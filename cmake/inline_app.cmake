# Script mode: writes OUTPUT, the phone app as one self-contained document.
# INPUT is the HTML skeleton, BUNDLE the folder holding the bundled app.js and
# app.css. The skeleton's one `<link rel="stylesheet" href="app.css">` and one
# `<script type="module" src="main.js"></script>` are replaced by the bundle
# inside a <style> and a <script> element. Anything else that would load a
# style or script from elsewhere stops the build.
cmake_minimum_required(VERSION 3.25)
file(READ ${INPUT} html)

# The skeleton's comments and indentation are for its readers only. A line
# break stays where indentation was, so text runs keep their spaces.
while(TRUE)
  string(FIND "${html}" "<!--" open)
  if(open EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${html}" ${open} -1 rest)
  string(FIND "${rest}" "-->" length)
  if(length EQUAL -1)
    message(FATAL_ERROR "${INPUT}: a comment is never closed")
  endif()
  math(EXPR length "${length} + 3")
  string(SUBSTRING "${rest}" 0 ${length} comment)
  string(REPLACE "${comment}" "" html "${html}")
endwhile()
string(REGEX REPLACE "\n[ \t]+" "\n" html "${html}")
string(REGEX REPLACE "\n\n+" "\n" html "${html}")

# Reads a file to inline, refusing one that would end its own element early.
function(read_part file closing out)
  file(READ ${file} content)
  string(TOLOWER "${content}" lowered)
  string(FIND "${lowered}" "${closing}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "${file} contains ${closing}, which would end its inline element")
  endif()
  set(${out} "${content}" PARENT_SCOPE)
endfunction()

# Replaces the one `tag` in the document with `element` holding the file's text.
function(inline_once tag file element)
  string(FIND "${html}" "${tag}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${INPUT}: ${tag} is missing")
  endif()
  read_part(${file} "</${element}" content)
  string(REPLACE "${tag}" "<${element}>\n${content}</${element}>" replaced "${html}")
  set(html "${replaced}" PARENT_SCOPE)
endfunction()

inline_once("<link rel=\"stylesheet\" href=\"app.css\">" ${BUNDLE}/app.css style)
inline_once("<script type=\"module\" src=\"main.js\"></script>" ${BUNDLE}/app.js script)

string(TOLOWER "${html}" lowered)
foreach(leftover "<script src" "<script type=\"module\"" "rel=\"stylesheet\"" "@import")
  string(FIND "${lowered}" "${leftover}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "${INPUT}: an outside style or script is left (${leftover})")
  endif()
endforeach()

file(WRITE ${OUTPUT}.tmp "${html}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
