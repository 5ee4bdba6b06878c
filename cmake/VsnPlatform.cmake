# Where test results go, one GoogleTest XML file per suite; scripts/test sums them.
set(VSN_TEST_RESULTS_DIR ${CMAKE_BINARY_DIR}/test-results)

# Registers a GoogleTest binary with CTest; on the windows build CTest runs it through Wine.
function(vsn_add_gtest target)
  # A relative path, which reads the same to a Linux and a Wine process.
  add_test(NAME ${target}
           COMMAND ${target} --gtest_output=xml:test-results/${target}.xml
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
