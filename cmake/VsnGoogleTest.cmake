# GoogleTest as the targets GTest::gtest, GTest::gtest_main, GTest::gmock and GTest::gmock_main.
# The native build takes the installed package (Debian's libgtest-dev and libgmock-dev). A cross
# build cannot link that one, built for this machine: it compiles GoogleTest's source package
# (Debian's googletest) with its own compiler instead. VSN_GOOGLETEST_SOURCE_DIR names the source
# tree when it is elsewhere.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest CONFIG REQUIRED)
  return()
endif()

# The source tree is this machine's, so the cross toolchain's find root does not apply.
find_path(VSN_GOOGLETEST_SOURCE_DIR
  NAMES googletest/include/gtest/gtest.h googlemock/include/gmock/gmock.h
  HINTS ENV GOOGLETEST_SOURCE_DIR
  PATHS /usr/src/googletest
  DOC "GoogleTest's source tree, for builds that compile it"
  NO_CMAKE_FIND_ROOT_PATH
  REQUIRED)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VSN_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(gtest_target gtest gtest_main gmock gmock_main)
  target_compile_options(${gtest_target} PRIVATE -w)
endforeach()
