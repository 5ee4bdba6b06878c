# The memcheck build (VSN_MEMCHECK, preset linux-memcheck): vsn_add_gtest runs every GoogleTest
# suite under valgrind's memcheck and labels it `memcheck`. An invalid access, a jump on an
# undefined value or a block that nothing points to any more at exit fails the suite.
# The linux-memcheck test preset runs the tests labelled `memcheck` but not those labelled
# `stress`: concurrent load for a set time, which valgrind, one thread at a time, slows to a crawl.
if(NOT VSN_MEMCHECK)
  return()
endif()
if(WIN32 OR VSN_SANITIZE)
  message(FATAL_ERROR "VSN_MEMCHECK is for the native build without sanitizers")
endif()

find_program(VSN_VALGRIND valgrind REQUIRED)
# Exit status 99 tells a memcheck finding apart from a failed test case (1).
set(VSN_MEMCHECK_COMMAND ${VSN_VALGRIND} --tool=memcheck --error-exitcode=99
    --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
    --track-origins=yes --num-callers=40
    # Threads take turns in order: a thread that spins while others work cannot starve them, so
    # a test of concurrent calls takes seconds, not minutes.
    --fair-sched=yes
    # A suite's own operator new stays in place (memcheck would replace it, and a suite that
    # makes allocations fail would fail nothing); it allocates through malloc, which memcheck owns.
    --soname-synonyms=somalloc=nouserintercepts
    --suppressions=${PROJECT_SOURCE_DIR}/tests/memcheck-library.supp)
