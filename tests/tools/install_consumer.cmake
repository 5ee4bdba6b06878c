# Builds a tiny consumer against an installed tree, once through
# find_package(VexaSensorNative CONFIG) and once through pkg-config, then runs both (under Wine
# on the windows build). The tree is the unpacked SDK archive when PREFIX names it, else the
# build installed into a fresh prefix. Run as:
#   cmake [-DPREFIX=...] -DBUILD_DIR=... -DWORK=... -DCONSUMER_SOURCE=... -DGENERATOR=...
#         -DC_COMPILER=... [-DTOOLCHAIN_FILE=...] [-DEMULATOR=...] -DWINDOWS=ON|OFF
#         -P install_consumer.cmake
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
  set(library bin/Vexa-Sensor-Native.dll lib/libVexa-Sensor-Native.dll.a)
  set(program_suffix .exe)
else()
  set(library lib/libVexa-Sensor-Native.so lib/libvsn-platform.so)
  set(program_suffix "")
endif()
foreach(file IN LISTS library ITEMS include/vexa_sensor_native.h lib/cmake/VexaSensorNative/VexaSensorNativeConfig.cmake
        lib/cmake/VexaSensorNative/VexaSensorNativeConfigVersion.cmake lib/cmake/VexaSensorNative/VexaSensorNativeTargets.cmake
        lib/pkgconfig/vexa-sensor-native.pc bin/vexa-sensor-demo${program_suffix})
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
foreach(file IN LISTS installed)
  if(file MATCHES "vsn_core|\\.a$" AND NOT file MATCHES "\\.dll\\.a$")
    message(FATAL_ERROR "the install carries the static core: ${file}")
  endif()
endforeach()
message(STATUS "installed: ${installed}")

function(run_consumer what program)
  if(WINDOWS)
    file(COPY "${prefix}/bin/Vexa-Sensor-Native.dll" DESTINATION "${WORK}/${what}")
  endif()
  execute_process(COMMAND ${EMULATOR} "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE "\r" "" output "${output}")
  if(NOT status EQUAL 0 OR NOT output MATCHES "consumer: ok\n")
    message(FATAL_ERROR "the consumer built through ${what} failed (${status}):\n${output}${errors}")
  endif()
  message(STATUS "consumer through ${what}:\n${output}${errors}")
endfunction()

# Through the CMake package. A cross build looks for packages in its sysroot only, so the
# package's folder is named outright, as a cross-building host does.
set(configure "${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE}" -B "${WORK}/find_package" -G "${GENERATOR}"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix}
    -DVexaSensorNative_DIR=${prefix}/lib/cmake/VexaSensorNative)
if(TOOLCHAIN_FILE)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
run("configure the consumer" ${configure})
run("build the consumer" "${CMAKE_COMMAND}" --build "${WORK}/find_package")
run_consumer(find_package "${WORK}/find_package/consumer${program_suffix}")

# Through pkg-config.
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/lib/pkgconfig")
run("pkg-config" "${PKG_CONFIG}" --cflags --libs vexa-sensor-native)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
message(STATUS "pkg-config --cflags --libs vexa-sensor-native: ${flags}")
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
file(MAKE_DIRECTORY "${WORK}/pkg-config")
set(program "${WORK}/pkg-config/consumer${program_suffix}")
set(link_options)
if(NOT WINDOWS)
  set(link_options "-Wl,-rpath,${prefix}/lib")  # the run path is the host's to choose
endif()
run("compile the consumer with pkg-config's flags" "${C_COMPILER}" "${CONSUMER_SOURCE}/consumer.c" ${flags} ${link_options} -o "${program}")
run_consumer(pkg-config "${program}")
