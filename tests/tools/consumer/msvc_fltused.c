/*
 * The symbol by which MSVC's compiler marks a program that uses floating point, and which the
 * MSVC runtime's static part defines; this build machine lacks it (see
 * tests/sdk/msvc_startup.c for the rest of that part).
 */
int _fltused = 0x9875;
