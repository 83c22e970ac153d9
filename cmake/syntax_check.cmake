# Each source file must compile on its own, not only inside the unity unit it
# is built in, where it may lean on a neighbour's includes, `using`s or
# helpers without anyone noticing until the units are cut differently.
#
# pkw_syntax_check(<targets>...) gives each project source of the targets a
# syntax-only compile of its own (no object), with its target's own options,
# definitions and include paths, and gathers them in the target
# `pkw_syntax_check`. Each check leaves a stamp and a depfile, so only the
# files that changed, or whose headers did, are checked again; the compiler
# launcher (ccache) caches the checks too, so a fresh clone of sources that
# were checked before costs little.
function(pkw_syntax_check)
  if(NOT TARGET pkw_syntax_check)
    add_custom_target(pkw_syntax_check)
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  list(JOIN CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES "|" implicit)
  string(REGEX REPLACE "([.+])" "\\\\\\1" implicit "${implicit}")
  foreach(target ${ARGN})
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    # Without the compiler's own folders, which it searches anyway (as -I
    # they would come before its C++ headers and break their include_next).
    set(includes "$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,^(${implicit})$>")
    set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
    set(stamps "")
    foreach(source ${sources})
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
      # Generated sources (embedded documents) hold data, not code to check.
      if(NOT path MATCHES "^${CMAKE_SOURCE_DIR}/" OR path MATCHES "^${CMAKE_BINARY_DIR}/")
        continue()
      endif()
      file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${path})
      # Relative to the build folder, where the check runs, so that ccache
      # sees the same command in every clone.
      set(stampName syntax/${target}/${name}.stamp)
      set(stamp ${CMAKE_BINARY_DIR}/${stampName})
      get_filename_component(stampFolder ${stamp} DIRECTORY)
      file(MAKE_DIRECTORY ${stampFolder})
      add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${CMAKE_CXX_COMPILER} ${flags} ${CMAKE_CXX20_STANDARD_COMPILE_OPTION}
                "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
                "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>"
                -fsyntax-only -MD -MT ${stampName} -MF ${stampName}.d ${path}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${path}
        DEPFILE ${stamp}.d
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        COMMENT "Checking ${name} on its own"
        COMMAND_EXPAND_LISTS
        VERBATIM)
      list(APPEND stamps ${stamp})
    endforeach()
    if(stamps)
      add_custom_target(pkw_syntax_check_${target} DEPENDS ${stamps})
      add_dependencies(pkw_syntax_check pkw_syntax_check_${target})
    endif()
  endforeach()
endfunction()
