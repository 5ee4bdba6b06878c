# Cross-compiles the Windows x64 DLL with clang-16 and lld-16 in MinGW mode, against the same
# mingw-w64 headers and libraries as cmake/mingw-w64-x86_64.cmake, gcc 12's posix libstdc++ and
# libgcc included (the compiler is called through clang-mingw-w64/, which says how). Everything
# gets full CodeView debug information and a PDB beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VSN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64/${VSN_MINGW_PREFIX}-clang)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64/${VSN_MINGW_PREFIX}-clang++)
set(CMAKE_RC_COMPILER ${VSN_MINGW_PREFIX}-windres)
# The same LLVM's strip, for what lld leaves in a binary (cmake/VsnWindowsBinary.cmake).
set(CMAKE_STRIP /usr/bin/llvm-strip-16)
set(CMAKE_FIND_ROOT_PATH /usr/${VSN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CodeView rather than DWARF, in every build type, for Visual Studio and WinDbg.
set(CMAKE_C_FLAGS_INIT "-g -gcodeview")
set(CMAKE_CXX_FLAGS_INIT "-g -gcodeview")

# libgcc, libstdc++ and winpthread go into every binary, so the DLL imports system DLLs only.
# Every binary gets a PDB of its own name beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--pdb=")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--pdb=")

# Tests run under Wine in a prefix of the caller's choosing (scripts/test sets WINEPREFIX).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
