// The receiver library's header in C++: receiver_header.c compiled as C++.
#include "receiver_header.c"
