# clang-cl and lld-link as MSVC's cl and link, with mingw-w64's C headers and its import library
# of msvcrt.dll standing in for the Windows SDK and the MSVC runtime (see msvc_consumer.cmake).
# Set by the caller: CLANG_CL, LLD_LINK, MINGW_ROOT.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER ${CLANG_CL})
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_LINKER ${LLD_LINK})
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-16 llvm-rc-14)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-16 llvm-mt-14)
set(CMAKE_C_FLAGS_INIT "/X -imsvc ${MINGW_ROOT}/include -D__USE_MINGW_ANSI_STDIO=0 /GS- /W4 /WX")
set(CMAKE_EXE_LINKER_FLAGS_INIT "/nodefaultlib /entry:mainCRTStartup ${MINGW_ROOT}/lib/libmsvcrt.a")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "")
# No runtime start-up to link a test program with: the compiler checks build static libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
