# builtin_font.cmake - writes the text of the font file into a C++ source
# file, so that the program carries its typefaces.
#
#   cmake -DINPUT=share/QARTO.FON -DOUTPUT=builtin_font_text.cpp -P builtin_font.cmake
#
# The text goes into a raw string literal as it is; a file that holds the
# literal's closing delimiter cannot be written that way and stops the build.
file(READ "${INPUT}" text)
set(delimiter "QARTO_FON")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the text )${delimiter}\" and cannot be built in")
endif()
set(source "// The typefaces of share/QARTO.FON, written by builtin_font.cmake: do not edit.\n")
string(APPEND source "#include \"platform/builtin_font.h\"\n\n")
string(APPEND source "const char* builtin_font_text() {\n  return R\"${delimiter}(${text})${delimiter}\";\n}\n")
# Written only when it changes, so that an unchanged font rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL source)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${source}")
