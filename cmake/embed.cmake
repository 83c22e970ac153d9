# Turns files into C++ sources at build time, so the program serves its web
# documents from memory on every platform.
#
# pkw_embed(<target> <symbol> <input>) adds to <target> a generated source
# that defines `std::string_view <symbol>()` holding the bytes of <input>.
# The input may itself be generated (an OUTPUT of another custom command).
set(PKW_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(pkw_embed target symbol input)
  set(output ${CMAKE_BINARY_DIR}/generated/embed/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${PKW_EMBED_SCRIPT}
    DEPENDS ${input} ${PKW_EMBED_SCRIPT}
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
