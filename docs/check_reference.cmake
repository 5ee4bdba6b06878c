# Builds the API reference with warnings as errors, then checks that the log lines' page lists
# every line format the library's code writes. Run as:
#   cmake -DDOXYGEN=... -DDOXYFILE=... -DOUTPUT=... -DLOG_LINES=... -DSOURCES=... -P check_reference.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${DOXYGEN}" "${DOXYFILE}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "doxygen (${status}):\n${output}")
endif()
if(NOT EXISTS "${OUTPUT}/html/index.html")
  message(FATAL_ERROR "doxygen wrote no ${OUTPUT}/html/index.html")
endif()

# The formats: the first argument of every LogLine call, and the failure lines of the sample
# path's table of them, one a line (host/accelerometer.cpp). Each must appear on the page as a code span, in double quotes (which keep
# doxygen from taking a % for its own).
file(READ "${LOG_LINES}" page)
file(GLOB_RECURSE sources "${SOURCES}/*.cpp" "${SOURCES}/*.h")
set(formats "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "LogLine\\(\"|^ *\"Cannot")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *//")
      continue()
    endif()
    # One test at a time: a MATCHES that fails empties the match of the one before.
    if(line MATCHES "LogLine\\(\"([^\"]*)\"")
      list(APPEND formats "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ *\"(Cannot[^\"]*)\",")
      list(APPEND formats "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES formats)
# Both kinds found, so a change of the code's spelling cannot empty the check.
foreach(known IN ITEMS "%s()" "Cannot get accelerometer X value: %s")
  if(NOT known IN_LIST formats)
    message(FATAL_ERROR "the line format ${known} was not found in ${SOURCES}: ${formats}")
  endif()
endforeach()
list(LENGTH formats count)
set(missing "")
foreach(format IN LISTS formats)
  string(FIND "${page}" "`\"${format}\"`" at)
  if(at EQUAL -1)
    list(APPEND missing "${format}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${LOG_LINES} lacks the line formats: ${missing}")
endif()
message(STATUS "the reference built without a warning; ${count} line formats listed")
