# Writes OUTPUT, a C++ source defining FindWebAsset (demo/link/web_assets.h) over the files
# ASSETS names, three fields for each, TARGET|KIND|FILE, KIND html or js, their bytes as string
# literals. Run as:
#   cmake -DOUTPUT=... "-DASSETS=/|html|index.html|/m.mjs|js|m.mjs" -P embed.cmake
cmake_minimum_required(VERSION 3.25)

set(arrays "")
set(rows "")
set(files "")
string(REPLACE "|" ";" fields "${ASSETS}")
list(LENGTH fields count)
math(EXPR last "${count} - 1")
foreach(first RANGE 0 ${last} 3)
  math(EXPR second "${first} + 1")
  math(EXPR third "${first} + 2")
  list(GET fields ${first} target)
  list(GET fields ${second} kind)
  list(GET fields ${third} file)
  if(kind STREQUAL "html")
    set(type "text/html; charset=utf-8")
  elseif(kind STREQUAL "js")
    set(type "text/javascript; charset=utf-8")
  else()
    message(FATAL_ERROR "embed.cmake: ${kind} is not html or js")
  endif()
  # A file that serves several targets is written once.
  list(FIND files "${file}" index)
  if(index EQUAL -1)
    list(LENGTH files index)
    list(APPEND files "${file}")
    file(READ "${file}" bytes HEX)
    # Every byte as \\xHH in string literals of 8 bytes each, which the compiler joins.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${bytes}")
    string(REGEX REPLACE "((\\\\x..)(\\\\x..)(\\\\x..)(\\\\x..)(\\\\x..)(\\\\x..)(\\\\x..)(\\\\x..))" "\\1@"
           bytes "${bytes}")
    string(REPLACE "@" "\"\n    \"" bytes "${bytes}")
    string(APPEND arrays "// ${file}\nconst char kAsset${index}[] =\n    \"${bytes}\";\n\n")
  endif()
  string(APPEND rows "    {\"${target}\", {{kAsset${index}, sizeof kAsset${index} - 1}, \"${type}\"}},\n")
endforeach()

file(WRITE "${OUTPUT}.new" "// Written by demo/link/web/embed.cmake at build time.
#include <string_view>

#include \"demo/link/web_assets.h\"

namespace vsn::demo {

namespace {

${arrays}struct Row {
    std::string_view target;
    WebAsset asset;
};

const Row kRows[] = {
${rows}};

}  // namespace

const WebAsset* FindWebAsset(std::string_view target) {
    for (const Row& row : kRows) {
        if (row.target == target) return &row.asset;
    }
    return nullptr;
}

}  // namespace vsn::demo
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
