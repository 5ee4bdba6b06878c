# Builds the examples the installed tree ships (share/doc/VexaSensorNative/examples) as their own
# project and runs their tests, and builds two consumers against the tree, once through the CMake
# package and once through pkg-config, then runs them (under Wine on the windows build): a tiny consumer of the
# sensor library, and the example host's test as the tree ships it
# (share/doc/VexaSensorNative/examples/host_test.c), linked to the sensor library and the
# simulator: find_package(VexaSensorNative COMPONENTS Simulator) and
# pkg-config vexa-sensor-native vexa-sensor-simulator; and a tiny receiver, linked to the receiver
# library: find_package(VexaSensorNative COMPONENTS Receiver) and pkg-config vexa-sensor-receiver. On the windows build, where clang-cl and
# lld-link are found, the CMake package once more as a Visual Studio project uses it (see
# tests/sdk/msvc_consumer.cmake), with the MSVC import libraries. The tree is the unpacked SDK
# archive when PREFIX names it, else the build installed into a fresh prefix. Run as:
#   cmake [-DPREFIX=...] -DBUILD_DIR=... -DWORK=... -DCONSUMER_SOURCE=... -DGENERATOR=...
#         -DC_COMPILER=... [-DTOOLCHAIN_FILE=...] [-DEMULATOR=...] [-DMINGW_ROOT=...]
#         -DWINDOWS=ON|OFF -P install_consumer.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_step.cmake)

file(REMOVE_RECURSE "${WORK}")
if(PREFIX)
  set(prefix "${PREFIX}")
else()
  set(prefix "${WORK}/prefix")
  run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
endif()

# What a host gets.
if(WINDOWS)
  set(library bin/Vexa-Sensor-Native.dll lib/libVexa-Sensor-Native.dll.a
              bin/Vexa-Sensor-Simulator.dll lib/libVexa-Sensor-Simulator.dll.a
              bin/Vexa-Sensor-Receiver.dll lib/libVexa-Sensor-Receiver.dll.a)
  set(program_suffix .exe)
else()
  set(library lib/libVexa-Sensor-Native.so lib/libVexa-Sensor-Simulator.so lib/libvsn-platform.so
              lib/libVexa-Sensor-Receiver.so)
  set(program_suffix "")
endif()
set(host_test_source "${prefix}/share/doc/VexaSensorNative/examples/host_test.c")
foreach(file IN LISTS library ITEMS include/vexa_sensor_native.h include/vexa_sensor_simulator.h
        share/doc/VexaSensorNative/examples/CMakeLists.txt share/doc/VexaSensorNative/examples/minimal_host.c
        include/vexa_sensor_receiver.h
        lib/cmake/VexaSensorNative/VexaSensorNativeConfig.cmake
        lib/cmake/VexaSensorNative/VexaSensorNativeConfigVersion.cmake
        lib/cmake/VexaSensorNative/VexaSensorNativeTargets.cmake
        lib/cmake/VexaSensorNative/VexaSensorSimulatorTargets.cmake
        lib/cmake/VexaSensorNative/VexaSensorReceiverTargets.cmake
        lib/pkgconfig/vexa-sensor-native.pc lib/pkgconfig/vexa-sensor-simulator.pc
        lib/pkgconfig/vexa-sensor-receiver.pc share/vexa-sensor-receiver/js/vexa-sensor-receiver.mjs
        share/vexa-sensor-receiver/conformance/records.txt
        share/doc/VexaSensorNative/examples/host_test.c bin/vexa-sensor-demo${program_suffix})
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
foreach(file IN LISTS installed)
  if(file MATCHES "vsn_core|vsn_simulated_sensor|\\.a$" AND NOT file MATCHES "\\.dll\\.a$")
    message(FATAL_ERROR "the install carries a static part: ${file}")
  endif()
endforeach()
message(STATUS "installed: ${installed}")

# Runs a program built in WORK/<what>, with the tree's DLLs beside it on Windows, and checks the
# line that says it passed.
function(run_program what program passed)
  if(WINDOWS)
    get_filename_component(folder "${program}" DIRECTORY)
    file(COPY "${prefix}/bin/Vexa-Sensor-Native.dll" "${prefix}/bin/Vexa-Sensor-Simulator.dll"
              "${prefix}/bin/Vexa-Sensor-Receiver.dll" DESTINATION "${folder}")
  endif()
  execute_process(COMMAND ${EMULATOR} "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE "\r" "" output "${output}")
  get_filename_component(name "${program}" NAME)
  if(NOT status EQUAL 0 OR NOT output MATCHES "${passed}")
    message(FATAL_ERROR "${name} built through ${what} failed (${status}):\n${output}${errors}")
  endif()
  message(STATUS "${name} through ${what}:\n${output}${errors}")
endfunction()
set(consumer_passed "consumer: ok\n")
set(host_test_passed "host test: all [0-9]+ checks passed\n")
set(receiver_consumer_passed "receiver consumer: ok\n")

# Through the CMake package, configured with the given options into WORK/<what>. A cross build
# looks for packages in its sysroot only, so the package's folder is named outright, as a
# cross-building host does.
function(build_with_package what)
  run("configure the consumers (${what})" "${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE}" -B "${WORK}/${what}"
      -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix}
      -DVexaSensorNative_DIR=${prefix}/lib/cmake/VexaSensorNative "-DHOST_TEST_SOURCE=${host_test_source}" ${ARGN})
  run("build the consumers (${what})" "${CMAKE_COMMAND}" --build "${WORK}/${what}")
  run_program(${what} "${WORK}/${what}/consumer${program_suffix}" "${consumer_passed}")
  run_program(${what} "${WORK}/${what}/host_test${program_suffix}" "${host_test_passed}")
  run_program(${what} "${WORK}/${what}/receiver_consumer${program_suffix}" "${receiver_consumer_passed}")
endfunction()
set(toolchain)
if(TOOLCHAIN_FILE)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
build_with_package(find_package ${toolchain})

# The examples as the tree ships them: a project of their own, built against the package and
# run through their own tests, one ctest each. A cross build's tests run through the emulator of
# its toolchain file.
set(examples_dir "${WORK}/examples")
run("configure the examples" "${CMAKE_COMMAND}" -S "${prefix}/share/doc/VexaSensorNative/examples" -B "${examples_dir}"
    -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix}
    -DVexaSensorNative_DIR=${prefix}/lib/cmake/VexaSensorNative ${toolchain})
run("build the examples" "${CMAKE_COMMAND}" --build "${examples_dir}")
get_filename_component(cmake_bin "${CMAKE_COMMAND}" DIRECTORY)
run("the examples' tests" "${cmake_bin}/ctest" --test-dir "${examples_dir}" --output-on-failure --timeout 120)
if(NOT last_output MATCHES "100% tests passed, 0 tests failed out of 6\n")
  message(FATAL_ERROR "the installed examples' tests are not the six examples, all passed:\n${last_output}")
endif()
message(STATUS "the installed examples' tests:\n${last_output}")

# As a Visual Studio project: clang-cl and lld-link, mingw-w64's C headers and msvcrt.dll in
# place of the Windows SDK and the MSVC run time (tests/sdk/msvc_package/clang-cl.cmake).
if(WINDOWS)
  find_program(CLANG_CL NAMES clang-cl clang-cl-16 clang-cl-15 clang-cl-14)
  find_program(LLD_LINK NAMES lld-link lld-link-16 lld-link-15 lld-link-14)
  if(CLANG_CL AND LLD_LINK)
    if(NOT MINGW_ROOT)
      set(MINGW_ROOT /usr/x86_64-w64-mingw32)
    endif()
    set(msvc_dir "${CMAKE_CURRENT_LIST_DIR}/../sdk")
    build_with_package(find_package-msvc "-DCMAKE_TOOLCHAIN_FILE=${msvc_dir}/msvc_package/clang-cl.cmake"
                       "-DCLANG_CL=${CLANG_CL}" "-DLLD_LINK=${LLD_LINK}" "-DMINGW_ROOT=${MINGW_ROOT}"
                       "-DMSVC_STARTUP=${msvc_dir}/msvc_startup.c")
  else()
    message(STATUS "the Visual Studio-style consumers are left out: clang-cl or lld-link not found")
  endif()
endif()

# Through pkg-config.
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/lib/pkgconfig")
set(link_options)
if(NOT WINDOWS)
  set(link_options "-Wl,-rpath,${prefix}/lib")  # the run path is the host's to choose
endif()
file(MAKE_DIRECTORY "${WORK}/pkg-config")
foreach(row "consumer|${CONSUMER_SOURCE}/consumer.c|vexa-sensor-native"
            "host_test|${host_test_source}|vexa-sensor-native vexa-sensor-simulator"
            "receiver_consumer|${CONSUMER_SOURCE}/receiver_consumer.c|vexa-sensor-receiver")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 source)
  list(GET row 2 packages)
  separate_arguments(packages UNIX_COMMAND "${packages}")
  run("pkg-config ${packages}" "${PKG_CONFIG}" --cflags --libs ${packages})
  string(STRIP "${last_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  message(STATUS "pkg-config --cflags --libs ${packages}: ${flags}")
  # The tree may have moved since it was made (an unpacked archive always has): the flags must
  # name this tree's folders, wherever it is.
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^-[IL](.*)$")
      file(REAL_PATH "${CMAKE_MATCH_1}" folder)
      file(REAL_PATH "${prefix}" tree)
      cmake_path(IS_PREFIX tree "${folder}" NORMALIZE inside)
      if(NOT inside)
        message(FATAL_ERROR "pkg-config's ${flag} is outside the tree ${prefix}")
      endif()
    endif()
  endforeach()
  set(program "${WORK}/pkg-config/${name}${program_suffix}")
  run("compile ${name} with pkg-config's flags" "${C_COMPILER}" "${source}" ${flags} ${link_options} -o "${program}")
  run_program(pkg-config "${program}" "${${name}_passed}")
endforeach()
