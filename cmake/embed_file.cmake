# Script mode: writes OUTPUT, a C++ source defining `std::string_view SYMBOL()`
# with the bytes of INPUT as a byte array (no string-literal length limits,
# no escaping of the content).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <string_view>\n"
  "namespace {\nconst char bytes[] = {\n${bytes}'\\0'};\n}\n"
  "std::string_view ${SYMBOL}() { return {bytes, ${size}}; }\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
