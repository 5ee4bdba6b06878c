// The two interface identifiers that the platform's uuid library exports and COM itself needs,
// as objects with external linkage (declared in com.h), taken from the interfaces' own
// identifiers; every other identifier is defined by the code that uses it (platform/objects/com/identifiers.h).
#include "standin/com.h"

extern "C" {
const IID IID_IUnknown = __uuidof(IUnknown);
const IID IID_IClassFactory = __uuidof(IClassFactory);
}
