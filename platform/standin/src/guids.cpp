// The two interface ids the platform's uuid library provides and COM itself
// needs; every other identifier is defined by the library that uses it.
// Their declarations in com.h give them external linkage and visibility.
#include "standin/com.h"

extern "C" {
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}
