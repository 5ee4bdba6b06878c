# Checks that the README's first C block under a section is a source file's text, line for line:
# the file holds the block's lines consecutively (the block may be the whole file or its central
# part), so the README's code is code that compiles and runs. Run as:
#   cmake -DREADME=... -DSOURCE=... -DSECTION=<heading text, without the #s> -P readme_snippet.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
file(READ "${SOURCE}" source)
string(REPLACE "\r" "" readme "${readme}")
string(REPLACE "\r" "" source "${source}")

string(FIND "${readme}" "\n## ${SECTION}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README has no section \"${SECTION}\"")
endif()
# The section from just after its heading, up to the next heading of its level if any.
string(LENGTH "\n## ${SECTION}\n" heading_length)
math(EXPR at "${at} + ${heading_length}")
string(SUBSTRING "${readme}" ${at} -1 section)
string(FIND "${section}" "\n## " next_section)
if(NOT next_section EQUAL -1)
  string(SUBSTRING "${section}" 0 ${next_section} section)
endif()
string(FIND "${section}" "```c\n" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "README's \"${SECTION}\" has no C block")
endif()
math(EXPR begin "${begin} + 5")
string(SUBSTRING "${section}" ${begin} -1 block)
string(FIND "${block}" "\n```\n" end)
if(end EQUAL -1)
  message(FATAL_ERROR "README's \"${SECTION}\" C block does not end")
endif()
math(EXPR end "${end} + 1")
string(SUBSTRING "${block}" 0 ${end} block)

# Whole lines: the block starts at the file's start or after a line break.
string(FIND "\n${source}" "\n${block}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "README's \"${SECTION}\" block is not ${SOURCE}'s text:\n${block}")
endif()
string(REGEX MATCHALL "\n" lines "${block}")
list(LENGTH lines count)
message(STATUS "README's \"${SECTION}\" block: ${count} lines of ${SOURCE}")
