# Builds the plain C host sdk_host.c the way a Visual Studio host builds it, with clang-cl in
# MSVC mode and lld-link against the SDK's Vexa-Sensor-Native.lib, once with the default
# calling convention and once with /Gv (vectorcall by default), and runs both under Wine with
# the SDK's DLL beside them. Also checks that a log callback of the compiler's default
# convention is refused under /Gv, and that the /Gv host imports the functions by their plain
# names. Last, the same host as a CMake project of a Visual Studio host, through
# find_package(VexaSensorNative), which must give it Vexa-Sensor-Native.lib. And the SDK's
# examples/minimal_host.c, with the simulator, under both conventions too. Run as:
#   cmake [-DSDK_DIR=...] [-DBUILD_DIR=...] -DWORK=... -DSOURCE_DIR=<tests/sdk> -DVERSION=...
#         [-DEMULATOR=wine] [-DMINGW_ROOT=/usr/x86_64-w64-mingw32] -P msvc_consumer.cmake
# SDK_DIR is a folder holding include/, lib/Vexa-Sensor-Native.lib and bin/Vexa-Sensor-Native.dll
# (the unpacked SDK archive); without it the build in BUILD_DIR is installed into WORK.
#
# The build machine has neither the Windows SDK nor the MSVC runtime, so mingw-w64 stands in:
#   - its C headers (-imsvc, with /X so that clang-cl looks for no Visual Studio), with
#     __USE_MINGW_ANSI_STDIO=0 so that stdio.h declares msvcrt.dll's printf rather than inline
#     wrappers around mingw-w64's own printf;
#   - its import library of msvcrt.dll, libmsvcrt.a, which lld-link reads like a .lib;
#   - msvc_startup.c for the runtime's console start-up (mainCRTStartup), linked with
#     /NODEFAULTLIB; /GS- as the stack cookie helpers live in the runtime's static part too.
# Only the C runtime and its headers stand in: the header, the import library and the DLL are
# the SDK's.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_step.cmake)

# The MSVC-style tools; the test reports itself skipped (ctest SKIP_REGULAR_EXPRESSION) without
# them. scripts/setup installs them.
find_program(CLANG_CL NAMES clang-cl clang-cl-16 clang-cl-15 clang-cl-14)
find_program(LLD_LINK NAMES lld-link lld-link-16 lld-link-15 lld-link-14)
if(NOT CLANG_CL OR NOT LLD_LINK)
  message("msvc consumer: skipped, clang-cl or lld-link not found (clang-tools-14 and lld-14 provide them)")
  return()
endif()
find_program(OBJDUMP NAMES x86_64-w64-mingw32-objdump llvm-objdump llvm-objdump-16 llvm-objdump-14 REQUIRED)
if(NOT MINGW_ROOT)
  set(MINGW_ROOT /usr/x86_64-w64-mingw32)
endif()

file(REMOVE_RECURSE "${WORK}")
if(SDK_DIR)
  set(sdk "${SDK_DIR}")
else()
  set(sdk "${WORK}/sdk")
  run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${sdk}")
endif()
foreach(file include/vexa_sensor_native.h include/vexa_sensor_native_version.h lib/Vexa-Sensor-Native.lib
        bin/Vexa-Sensor-Native.dll)
  if(NOT EXISTS "${sdk}/${file}")
    message(FATAL_ERROR "the SDK lacks ${file}")
  endif()
endforeach()

# clang-cl as MSVC's cl: 64-bit, warnings as errors, the SDK's header. "--" ends the options,
# as clang-cl reads an absolute path such as /work/... as an option.
set(cl "${CLANG_CL}" --target=x86_64-pc-windows-msvc /nologo /W4 /WX /GS- /X -imsvc "${MINGW_ROOT}/include"
    -D__USE_MINGW_ANSI_STDIO=0 "/I${sdk}/include")

# A log callback of the compiler's default convention: accepted where that is __cdecl, refused
# under /Gv as C and as C++, while one declared VSN_CALL is accepted there. Rows: language,
# default convention, case of callback_convention.c, whether it compiles.
set(convention_cases
  "/TC|/Gd|1|yes" "/TC|/Gv|0|yes" "/TC|/Gv|1|no"
  "/TP|/Gd|1|yes" "/TP|/Gv|0|yes" "/TP|/Gv|1|no")
file(MAKE_DIRECTORY "${WORK}/convention")
foreach(row IN LISTS convention_cases)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 language)
  list(GET row 1 convention)
  list(GET row 2 case)
  list(GET row 3 compiles)
  set(name "${language} ${convention} case ${case}")
  execute_process(COMMAND ${cl} /c ${language} ${convention} -DVSN_CASE=${case} "/Fo${WORK}/convention/callback.obj"
                          -- "${SOURCE_DIR}/callback_convention.c"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(compiles AND NOT status EQUAL 0)
    message(FATAL_ERROR "callback_convention.c (${name}) should compile:\n${output}")
  elseif(NOT compiles AND (status EQUAL 0 OR NOT output MATCHES "LoggerSetCallback|LogCallback"))
    message(FATAL_ERROR "callback_convention.c (${name}) should be refused for the callback's convention:\n${output}")
  endif()
  if(compiles)
    message(STATUS "callback_convention.c (${name}): compiles")
  else()
    message(STATUS "callback_convention.c (${name}): refused")
  endif()
endforeach()

# The host, built and run once per default convention.
run("compile msvc_startup.c" ${cl} /c "/Fo${WORK}/msvc_startup.obj" -- "${SOURCE_DIR}/msvc_startup.c")
foreach(convention Gd Gv)
  set(dir "${WORK}/${convention}")
  file(MAKE_DIRECTORY "${dir}")
  run("compile sdk_host.c /${convention}" ${cl} /c /${convention} "/Fo${dir}/sdk_host.obj" -- "${SOURCE_DIR}/sdk_host.c")
  run("link sdk_host.exe /${convention}" "${LLD_LINK}" /nologo /subsystem:console /entry:mainCRTStartup /nodefaultlib
      "/out:${dir}/sdk_host.exe" "${dir}/sdk_host.obj" "${WORK}/msvc_startup.obj" "${sdk}/lib/Vexa-Sensor-Native.lib"
      "${MINGW_ROOT}/lib/libmsvcrt.a")
  file(COPY "${sdk}/bin/Vexa-Sensor-Native.dll" DESTINATION "${dir}")

  # HostInit fails without a sensor service, and logs why: the lines are what counts.
  execute_process(COMMAND ${EMULATOR} "${dir}/sdk_host.exe" WORKING_DIRECTORY "${dir}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE "\r" "" output "${output}")
  string(REPLACE "." "\\." version_pattern "${VERSION}")
  if(NOT status EQUAL 0 OR NOT output MATCHES "sdk host: ok\n" OR NOT output MATCHES "\nlog: HostInit"
     OR NOT output MATCHES "header version: ${version_pattern} \\(${version_pattern}\\)\n")
    message(FATAL_ERROR "sdk_host.exe /${convention} failed (${status}), expected version ${VERSION}:\n${output}${errors}")
  endif()
  message(STATUS "sdk_host.exe /${convention}:\n${output}${errors}")

  # What the host imports from the DLL: the functions it calls, by their plain names (a
  # vectorcall declaration would ask for LoggerSetCallback@@8).
  run("${OBJDUMP} -p sdk_host.exe /${convention}" "${OBJDUMP}" -p "${dir}/sdk_host.exe")
  string(REPLACE "\r" "" imports "${last_output}")
  if(NOT imports MATCHES "DLL Name: Vexa-Sensor-Native\\.dll\n[^\n]*\n(([ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+[^\n]*\n)+)")
    message(FATAL_ERROR "sdk_host.exe /${convention} imports nothing from Vexa-Sensor-Native.dll:\n${imports}")
  endif()
  string(REGEX MATCHALL "[^ \t\n]+\n" names "${CMAKE_MATCH_1}")
  string(REPLACE "\n" "" names "${names}")
  list(SORT names)
  if(NOT names STREQUAL "HostInit;LoggerSetCallback;SensorMsgSendStopReceiver")
    message(FATAL_ERROR "sdk_host.exe /${convention} imports ${names} from Vexa-Sensor-Native.dll, not "
                        "HostInit, LoggerSetCallback and SensorMsgSendStopReceiver by name")
  endif()
  message(STATUS "sdk_host.exe /${convention} imports from Vexa-Sensor-Native.dll: ${names}")
endforeach()
# The minimal host as the SDK ships it (the README's "Wiring a host"), with the simulator, once
# per default convention: its callbacks carry VSN_CALL, so /Gv compiles it without a warning
# (/W4 /WX). It uses floating point, so it needs _fltused, which msvc_startup.c provides in
# place of the MSVC runtime's static part.
foreach(file share/doc/VexaSensorNative/examples/minimal_host.c lib/Vexa-Sensor-Simulator.lib
        bin/Vexa-Sensor-Simulator.dll)
  if(NOT EXISTS "${sdk}/${file}")
    message(FATAL_ERROR "the SDK lacks ${file}")
  endif()
endforeach()
foreach(convention Gd Gv)
  set(dir "${WORK}/minimal_host-${convention}")
  file(MAKE_DIRECTORY "${dir}")
  run("compile minimal_host.c /${convention}" ${cl} /c /${convention} "/Fo${dir}/minimal_host.obj"
      -- "${sdk}/share/doc/VexaSensorNative/examples/minimal_host.c")
  run("link minimal_host.exe /${convention}" "${LLD_LINK}" /nologo /subsystem:console /entry:mainCRTStartup
      /nodefaultlib "/out:${dir}/minimal_host.exe" "${dir}/minimal_host.obj" "${WORK}/msvc_startup.obj"
      "${sdk}/lib/Vexa-Sensor-Native.lib" "${sdk}/lib/Vexa-Sensor-Simulator.lib" "${MINGW_ROOT}/lib/libmsvcrt.a")
  file(COPY "${sdk}/bin/Vexa-Sensor-Native.dll" "${sdk}/bin/Vexa-Sensor-Simulator.dll" DESTINATION "${dir}")
  execute_process(COMMAND ${EMULATOR} "${dir}/minimal_host.exe" WORKING_DIRECTORY "${dir}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE "\r" "" output "${output}")
  if(NOT status EQUAL 0 OR NOT output MATCHES "\nminimal host: 3 samples\n$")
    message(FATAL_ERROR "minimal_host.exe /${convention} failed (${status}):\n${output}${errors}")
  endif()
  message(STATUS "minimal_host.exe /${convention}:\n${output}${errors}")
endforeach()

# The same host through the CMake package, configured and built as a Visual Studio project is.
set(dir "${WORK}/find_package")
run("configure the find_package consumer" "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/msvc_package" -B "${dir}" -G Ninja
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/msvc_package/clang-cl.cmake"
    "-DCLANG_CL=${CLANG_CL}" "-DLLD_LINK=${LLD_LINK}" "-DMINGW_ROOT=${MINGW_ROOT}" "-DHOST_SOURCE_DIR=${SOURCE_DIR}"
    "-DVexaSensorNative_DIR=${sdk}/lib/cmake/VexaSensorNative")
run("build the find_package consumer" "${CMAKE_COMMAND}" --build "${dir}")
execute_process(COMMAND ${EMULATOR} "${dir}/sdk_host.exe" WORKING_DIRECTORY "${dir}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REPLACE "\r" "" output "${output}")
if(NOT status EQUAL 0 OR NOT output MATCHES "sdk host: ok\n" OR NOT output MATCHES "\nlog: HostInit")
  message(FATAL_ERROR "sdk_host.exe through find_package failed (${status}):\n${output}${errors}")
endif()
message(STATUS "sdk_host.exe through find_package:\n${output}${errors}")
message(STATUS "msvc consumer: ok")
