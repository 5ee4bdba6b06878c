# Checks THIRD-PARTY-NOTICES.txt against what the linker put into the shipped binaries: every
# object file a binary's link map names (lld's "member.o:(section)", GNU ld's
# "library.a(member.o)") is the project's own (.obj), an import library's stub, or a member of a
# run time whose notice the file holds; a binary with Boost code in it needs Boost's licence.
# A new static library in a link (zlib, say) fails here until its notice is added. Run as:
#   cmake -DNOTICES=... -DMAPS=a.map;b.map -DGCC=x86_64-w64-mingw32-gcc-posix -DAR=... -P link_notices.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${NOTICES}" notices)

# GCC's run time libraries, by their members' names.
set(gcc_members "")
foreach(library libstdc++.a libgcc.a libgcc_eh.a)
  execute_process(COMMAND "${GCC}" -print-file-name=${library} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${GCC} does not find ${library}")
  endif()
  execute_process(COMMAND "${AR}" t "${path}" OUTPUT_VARIABLE members RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${AR} cannot list ${path}")
  endif()
  string(REGEX REPLACE "\n$" "" members "${members}")
  string(REPLACE "\n" ";" members "${members}")
  list(APPEND gcc_members ${members})
endforeach()

# Rows, fields split by " ~ ": what the member is, the patterns of its name, a text the notices
# must hold for it.
set(kinds
  "mingw-w64 startup code ~ ^(dll)?crt2\\.o$ ~ ^crt(begin|end)\\.o$ ~ placed in the Public"
  "mingw-w64 gdtoa ~ ^lib64_libmingwex_a-(dmisc|gdtoa|gethex|gmisc|hd_init|hexnan|misc|smisc|strtodg|strtopx|strtof|sum|g_.*)\\.o$ ~ Lucent Technologies"
  "mingw-w64 gdtoa (David M. Gay) ~ ^lib64_libmingwex_a-(strtodnrp|qnan)\\.o$ ~ David M. Gay"
  "mingw-w64 printf ~ ^lib64_libmingwex_a-mingw_(pformat|v?s?n?f?printf)\\.o$ ~ Keith Marshall"
  "mingw-w64 run time ~ ^lib64_lib(mingw32|mingwex|msvcrt_common|msvcrt_extra)_a- ~ Copyright (c) 2009-2016 the mingw-w64 project"
  "winpthreads ~ ^libwinpthread_la- ~ Copyright (c) 2011-2016 mingw-w64 project"
  "an import library's stub ~ ^lib[a-z0-9_]+(h|t|s[0-9]+)\\.o$ ~ "
  "a stub of the project's own import libraries (GNU ld) ~ ^Vexa_Sensor_[A-Za-z]+_dll_(d[0-9]+|h|t)\\.o$ ~ ")

foreach(map IN LISTS MAPS)
  get_filename_component(binary "${map}" NAME_WLE)
  file(STRINGS "${map}" lines REGEX "\\.o(bj)?(:\\(|\\))")
  set(seen "")
  foreach(line IN LISTS lines)
    if(line MATCHES "([^ /()]+\\.o(bj)?)(:\\(|\\))")
      list(APPEND seen "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES seen)
  list(LENGTH seen count)
  if(count LESS 10)
    message(FATAL_ERROR "${map} names ${count} object files: not a link map this script reads")
  endif()
  foreach(member IN LISTS seen)
    if(member MATCHES "\\.obj$")
      continue()   # the project's own code
    endif()
    if(member IN_LIST gcc_members)
      set(kind "the GCC run time")
      set(needed "GCC Runtime Library Exception")
    else()
      set(kind "")
      foreach(row IN LISTS kinds)
        string(REPLACE " ~ " ";" row "${row}")
        list(POP_FRONT row name)
        list(POP_BACK row text)
        foreach(pattern IN LISTS row)
          if(member MATCHES "${pattern}")
            set(kind "${name}")
            set(needed "${text}")
            break()
          endif()
        endforeach()
        if(kind)
          break()
        endif()
      endforeach()
    endif()
    if(NOT kind)
      message(FATAL_ERROR "${binary} links ${member}, which THIRD-PARTY-NOTICES.txt does not account for")
    endif()
    string(FIND "${notices}" "${needed}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${binary} links ${member} (${kind}), but THIRD-PARTY-NOTICES.txt lacks \"${needed}\"")
    endif()
  endforeach()
  file(STRINGS "${map}" boost LIMIT_COUNT 1 REGEX "boost::|N5boost")
  if(boost AND NOT notices MATCHES "Boost Software License - Version 1.0")
    message(FATAL_ERROR "${binary} holds Boost code, but THIRD-PARTY-NOTICES.txt lacks Boost's licence")
  endif()
  message(STATUS "${binary}: ${count} object files, each accounted for")
endforeach()
