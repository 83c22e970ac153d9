# Script mode, run by ctest before the Wine tests: configures the Windows
# cross build when it has never been configured and brings it up to date, so
# the tests never run a stale pickwire.exe.
set(tree ${SOURCE_DIR}/build/windows)
if(NOT EXISTS ${tree}/build.ninja)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset windows WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "configuring the Windows build failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${tree} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the Windows build failed")
endif()
