# The host of the README's "Quick start" as a newcomer copies it: compiled as C99, pedantic,
# warnings as errors, against the public headers. Run as:
#   cmake -DREADME=... -DWORK=... -DC_COMPILER=... [-DOPTIONS=...] -DINCLUDE_DIRS=... -P readme_host.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
string(FIND "${readme}" "\n## Quick start\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no section \"Quick start\"")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${readme}" ${start} -1 section)
# The section's own text, up to the next one.
string(FIND "${section}" "\n## " end)
string(SUBSTRING "${section}" 0 ${end} section)
string(REGEX MATCH "\n```c\n([^`]*)\n```\n" c_block "${section}")
set(c_source "${CMAKE_MATCH_1}")
if(c_source STREQUAL "")
  message(FATAL_ERROR "the section \"Quick start\" lacks its C host")
endif()

set(include_options "")
foreach(dir IN LISTS INCLUDE_DIRS)
  list(APPEND include_options "-I${dir}")
endforeach()
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/host.c" "${c_source}\n")
execute_process(COMMAND "${C_COMPILER}" ${OPTIONS} -std=c99 -pedantic -Wall -Wextra -Werror ${include_options}
                        -c "${WORK}/host.c" -o "${WORK}/host.o"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README's quick-start host does not compile:\n${output}")
endif()
message(STATUS "the README's quick-start host compiles")
