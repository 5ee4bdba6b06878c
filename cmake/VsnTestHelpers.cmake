# Where test results go, one GoogleTest XML file per suite; scripts/test sums them.
set(VSN_TEST_RESULTS_DIR ${CMAKE_BINARY_DIR}/test-results)

# Registers a GoogleTest binary with CTest; on the windows build CTest runs it through Wine, on
# the memcheck build under valgrind (cmake/VsnMemcheck.cmake) unless VSN_MEMCHECK_SKIP names it.
function(vsn_add_gtest target)
  # A relative path, which reads the same to a Linux and a Wine process.
  set(arguments --gtest_output=xml:test-results/${target}.xml)
  if(VSN_MEMCHECK AND NOT target IN_LIST VSN_MEMCHECK_SKIP)
    add_test(NAME ${target}
             COMMAND ${VSN_MEMCHECK_COMMAND} $<TARGET_FILE:${target}> ${arguments}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # What the linux-memcheck test preset runs. A suite that sets LABELS outright replaces this
    # one and so leaves that run; set_property(TEST ... APPEND PROPERTY LABELS ...) keeps it.
    set_property(TEST ${target} APPEND PROPERTY LABELS memcheck)
  else()
    add_test(NAME ${target} COMMAND ${target} ${arguments} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endfunction()
