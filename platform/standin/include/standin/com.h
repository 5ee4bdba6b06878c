// COM core: GUIDs, IUnknown, IClassFactory, the Co* calls, BSTR, PROPVARIANT.
// Interfaces have no virtual destructor: the vtable must hold exactly the
// COM methods, in order, to match the platform's binary layout.
#pragma once

#include "standin/base.h"

// Declares the COM layer that the sensor interfaces build on: identifiers and their comparison,
// the base interfaces, the PROPVARIANT value with its arrays, and the C entry points. A template
// specialization ties an interface type to its GUID, so a typed out-pointer can supply both
// arguments of a query. A thread joins with CoInitializeEx, a class object is registered under a
// CLSID, and CoCreateInstance finds it there, asks it for IClassFactory and lets that build the
// object. Lifetimes run on AddRef and Release.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
// These are aliases of one type, so the compiler accepts a CLSID where an IID is meant, and the
// one operator== below serves both.
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

struct PROPERTYKEY {
    GUID fmtid;
    DWORD pid;
};
typedef const PROPERTYKEY& REFPROPERTYKEY;

// An interface's identifier from its type, as the platform's compilers give it:
// __uuidof(type or expression), and IID_PPV_ARGS(pp), the identifier and the
// out-pointer of a creation or a query. Each interface declares its own with
// STANDIN_INTERFACE_ID after its declaration.
template <typename Interface>
struct StandinInterfaceId;
// The primary template is only declared, so __uuidof on a type without this specialization fails
// to compile. The expansion ends in its own semicolon, so uses add none.
#define STANDIN_INTERFACE_ID(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)       \
    template <>                                                                     \
    struct StandinInterfaceId<type> {                                               \
        static constexpr IID value = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}; \
    };
#define __uuidof(x) (StandinInterfaceId<__typeof(x)>::value)

template <typename T>
void** IID_PPV_ARGS_Helper(T** pp) {
    return reinterpret_cast<void**>(pp);
}
// Expands to two arguments, so it fits only inside an argument list. For an ISensor** it
// dereferences twice in an unevaluated operand, which yields ISensor's identifier without reading
// the pointer.
#define IID_PPV_ARGS(ppType) __uuidof(**(ppType)), IID_PPV_ARGS_Helper(ppType)

struct IUnknown {
    // These three take vtable slots 0 to 2 and a derived interface continues at slot 3, so
    // reordering or inserting a method shifts every later call.
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
STANDIN_INTERFACE_ID(IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

struct IClassFactory : IUnknown {
    // CoCreateInstance refuses a non-null outer object itself and passes nullptr here.
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};
STANDIN_INTERFACE_ID(IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

extern "C" {
// A namespace-scope const has internal linkage by default; this earlier extern declaration is what
// lets the definitions in guids.cpp be linked from elsewhere.
VSN_STANDIN_API extern const IID IID_IUnknown;
VSN_STANDIN_API extern const IID IID_IClassFactory;
}

typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;

enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_CLSID = 72,
    // Flags combined with an element type.
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
};

// Counted arrays: the value of a VT_VECTOR | element type PROPVARIANT. The
// array, and any strings it holds, belong to the PROPVARIANT.
struct CAC {
    // Counts elements, not bytes. Four bytes of padding follow on a 64-bit target, so each counted
    // array takes 4 + 4 + 8 = 16 bytes.
    ULONG cElems;
    CHAR* pElems;
};
struct CAUB {
    ULONG cElems;
    UCHAR* pElems;
};
struct CAI {
    ULONG cElems;
    SHORT* pElems;
};
struct CAUI {
    ULONG cElems;
    USHORT* pElems;
};
struct CAL {
    ULONG cElems;
    LONG* pElems;
};
struct CAUL {
    ULONG cElems;
    ULONG* pElems;
};
struct CAH {
    ULONG cElems;
    LARGE_INTEGER* pElems;
};
struct CAUH {
    ULONG cElems;
    ULARGE_INTEGER* pElems;
};
struct CAFLT {
    ULONG cElems;
    FLOAT* pElems;
};
struct CADBL {
    ULONG cElems;
    DOUBLE* pElems;
};
struct CABOOL {
    ULONG cElems;
    VARIANT_BOOL* pElems;
};
struct CASCODE {
    ULONG cElems;
    SCODE* pElems;
};
struct CACLSID {
    ULONG cElems;
    CLSID* pElems;
};
// The elements are themselves pointers, so releasing the value takes two levels: first each
// string, then the array. CALPSTR and CALPWSTR have the same shape.
struct CABSTR {
    ULONG cElems;
    BSTR* pElems;
};
struct CALPSTR {
    ULONG cElems;
    LPSTR* pElems;
};
struct CALPWSTR {
    ULONG cElems;
    LPWSTR* pElems;
};

// Only the members this system uses. The counted arrays are the platform's
// largest members and give the struct its 24 bytes.
struct PROPVARIANT {
    // Tells which union member is valid; nothing checks it on access, so set it together with the
    // value. With the reserved words it fills 8 bytes, and the 16-byte union makes 24.
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        CHAR cVal;
        UCHAR bVal;
        SHORT iVal;
        USHORT uiVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        LARGE_INTEGER hVal;
        ULARGE_INTEGER uhVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        LPSTR pszVal;
        LPWSTR pwszVal;
        CLSID* puuid;
        IUnknown* punkVal;
        BSTR bstrVal;
        CAC cac;
        CAUB caub;
        CAI cai;
        CAUI caui;
        CAL cal;
        CAUL caul;
        CAH cah;
        CAUH cauh;
        CAFLT caflt;
        CADBL cadbl;
        CABOOL cabool;
        CASCODE cascode;
        CACLSID cauuid;
        CABSTR cabstr;
        CALPSTR calpstr;
        CALPWSTR calpwstr;
    };
};
typedef const PROPVARIANT& REFPROPVARIANT;

static_assert(sizeof(GUID) == 16 && sizeof(PROPERTYKEY) == 20);
static_assert(sizeof(PROPVARIANT) == 24);

// Overwrites without releasing, so use it on a fresh value; on a filled one it would lose the
// owned string or array. vt becomes VT_EMPTY.
inline void PropVariantInit(PROPVARIANT* pvar) { *pvar = PROPVARIANT{}; }

// This is zero and cannot be tested with a bitwise and; com.cpp masks with
// COINIT_APARTMENTTHREADED and compares the result.
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_LOCAL_SERVER 0x4
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1

extern "C" {
// The first join gives S_OK and a repeat with the same model S_FALSE; both count and need a
// CoUninitialize. RPC_E_CHANGED_MODE adds no join.
VSN_STANDIN_API HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
VSN_STANDIN_API void WINAPI CoUninitialize(void);
VSN_STANDIN_API HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                                LPVOID* ppv);
// The table holds a reference until the cookie is revoked. Cookies start at 1 and wrap past 0, the
// value left in lpdwRegister on a later failure.
VSN_STANDIN_API HRESULT WINAPI CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                                                     DWORD* lpdwRegister);
VSN_STANDIN_API HRESULT WINAPI CoRevokeClassObject(DWORD dwRegister);
VSN_STANDIN_API ULONG WINAPI CoAddRefServerProcess(void);
VSN_STANDIN_API ULONG WINAPI CoReleaseServerProcess(void);
VSN_STANDIN_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
VSN_STANDIN_API void WINAPI CoTaskMemFree(LPVOID pv);
VSN_STANDIN_API HRESULT WINAPI PropVariantClear(PROPVARIANT* pvar);
VSN_STANDIN_API BSTR WINAPI SysAllocString(const OLECHAR* psz);
VSN_STANDIN_API void WINAPI SysFreeString(BSTR bstrString);
VSN_STANDIN_API UINT WINAPI SysStringLen(BSTR pbstr);
}
