# The receivers of the README's "Writing a receiver" as a receiver author copies them: the C one
# compiled (C99, pedantic, warnings as errors), the JavaScript one checked by Node. Run as:
#   cmake -DREADME=... -DWORK=... -DC_COMPILER=... -DINCLUDE_DIR=... -DNODE=... -P readme_receiver.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
string(FIND "${readme}" "\n## Writing a receiver\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no section \"Writing a receiver\"")
endif()
string(SUBSTRING "${readme}" ${start} -1 section)
string(REGEX MATCH "\n```c\n(.*)\n```\n\nThe same in JavaScript" c_block "${section}")
set(c_source "${CMAKE_MATCH_1}")
string(REGEX MATCH "\n```js\n([^`]*)\n```\n" js_block "${section}")
set(js_source "${CMAKE_MATCH_1}")
if(c_source STREQUAL "" OR js_source STREQUAL "")
  message(FATAL_ERROR "the section \"Writing a receiver\" lacks its C or its JavaScript receiver")
endif()

file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/receiver.c" "${c_source}\n")
execute_process(COMMAND "${C_COMPILER}" -std=c99 -pedantic -Wall -Wextra -Werror "-I${INCLUDE_DIR}"
                        -c "${WORK}/receiver.c" -o "${WORK}/receiver.o"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README's C receiver does not compile:\n${output}")
endif()

# The module it imports, beside it, as the README has it.
file(WRITE "${WORK}/receiver.mjs" "${js_source}\n")
execute_process(COMMAND "${NODE}" --check "${WORK}/receiver.mjs"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README's JavaScript receiver is not valid JavaScript:\n${output}")
endif()
message(STATUS "the README's receivers: the C one compiles, the JavaScript one parses")
