# Script mode: writes OUTPUT, a C++ source defining NAMESPACE::SYMBOL as the bytes of INPUT.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
if(byte_count EQUAL 0)
    message(FATAL_ERROR "${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the initializer into lines of 16 bytes to keep the file readable by tools.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n"
"#include <cstddef>\n#include <cstdint>\n#include <span>\n\n"
"namespace ${NAMESPACE} {\nnamespace {\nconstexpr std::uint8_t kBytes[${byte_count}] = {\n${bytes}\n};\n}\n"
"extern const std::span<const std::uint8_t> ${SYMBOL};\n"
"const std::span<const std::uint8_t> ${SYMBOL}{kBytes, sizeof kBytes};\n}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
