# Turns the operator-text file into a C++ source holding it as one raw string, so the
# programs carry the table inside them and need no file beside them at run time.
# Usage: cmake -DIN=<texts.tsv> -DOUT=<file.cpp> -P EmbedTexts.cmake
file(READ "${IN}" content)
string(FIND "${content}" ")dvtexts" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string delimiter )dvtexts")
endif()
file(WRITE "${OUT}.tmp" "// Generated from resources/lang/texts.tsv by EmbedTexts.cmake; edit that file instead.
#include \"common/lang/LangTable.h\"

namespace common::lang {

std::string_view embeddedTexts()
{
    return R\"dvtexts(${content})dvtexts\";
}

} // namespace common::lang
")
configure_file("${OUT}.tmp" "${OUT}" COPYONLY)
file(REMOVE "${OUT}.tmp")
