# Cross-compiles the Windows x64 DLL with mingw-w64 (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VSN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VSN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VSN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VSN_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VSN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread go into every binary, so the DLL imports system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Tests run under Wine in a prefix of the caller's choosing (scripts/test sets WINEPREFIX).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
