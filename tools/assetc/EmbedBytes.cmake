# Writes a C++ source that holds the bytes of a file and returns them from a function.
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DHEADER=<header to include> -DNAMESPACE=<ns>
#         -DFUNCTION=<name> -P EmbedBytes.cmake
# The function is declared in HEADER as `std::span<const unsigned char> FUNCTION();`. The source
# is written under a temporary name and then renamed, so a failed run leaves no half of it.
foreach(var INPUT OUTPUT HEADER NAMESPACE FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedBytes.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT EXISTS ${INPUT})
  message(FATAL_ERROR "no file ${INPUT} to embed")
endif()

file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
# Twenty bytes a line, each as 0xNN.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n    " bytes "${bytes}")
get_filename_component(shown ${INPUT} NAME)

file(WRITE ${OUTPUT}.tmp
"// Made by the build from ${shown}; not to be edited.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

namespace {
const unsigned char kBytes[] = {
    ${bytes}
};
} // namespace

std::span<const unsigned char> ${FUNCTION}() { return kBytes; }

} // namespace ${NAMESPACE}
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
