# Run as a script (cmake -P) by tavro_embed_files: writes a C++ source that
# defines a table of EmbeddedFile rows, one per file, holding its bytes.
#   OUTPUT     the source to write
#   INCLUDE    the header that declares the table
#   NAMESPACE  the namespace of the table
#   TABLE      the table's name; its size constant is COUNT
#   FILES      name|path|name|path|...

string(REPLACE "|" ";" _entries "${FILES}")
list(LENGTH _entries _length)
math(EXPR _rows "${_length} / 2")

set(_text "// Written by cmake/embed_files.cmake; do not edit.\n#include \"${INCLUDE}\"\n\n")
string(APPEND _text "namespace ${NAMESPACE} {\n\nnamespace {\n\n")
set(_table "")
set(_index 0)
while(_index LESS _rows)
  math(EXPR _name_at "${_index} * 2")
  math(EXPR _path_at "${_index} * 2 + 1")
  list(GET _entries ${_name_at} _name)
  list(GET _entries ${_path_at} _path)
  file(READ "${_path}" _hex HEX)
  string(LENGTH "${_hex}" _digits)
  math(EXPR _size "${_digits} / 2")
  if(_size EQUAL 0)
    set(_bytes "0")
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  endif()
  string(APPEND _text "const std::uint8_t kFile${_index}[] = {${_bytes}};\n\n")
  string(APPEND _table "    EmbeddedFile{\"${_name}\", kFile${_index}, ${_size}},\n")
  math(EXPR _index "${_index} + 1")
endwhile()

string(APPEND _text "}  // namespace\n\n")
string(APPEND _text "static_assert(${COUNT} == ${_rows}, \"the table's size differs from its files\");\n\n")
string(APPEND _text "const std::array<EmbeddedFile, ${COUNT}> ${TABLE} = {{\n${_table}}};\n\n")
string(APPEND _text "}  // namespace ${NAMESPACE}\n")

# Leave an unchanged file alone so that nothing recompiles for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${_text}")
