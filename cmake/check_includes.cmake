# Script mode: fails when a source file of src/ reaches another folder by a
# relative path ("../host/pin.h"), which the layers' include roots cannot
# see. Every other include against the grain fails to compile.
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(found "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\.?/")
  foreach(line ${lines})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    string(APPEND found "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Include other folders by their layer name, never by a relative path:${found}")
endif()
