// BSTR strings and PROPVARIANT cleanup, counted arrays included.
#include <cstdlib>
#include <cstring>

#include "standin/com.h"

namespace {

// A BSTR points just past a 32-bit byte count and is followed by a zero
// terminator, so it can be handed on as a plain string too.
constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t* PrefixOf(BSTR s) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(s) - kPrefix); }

// A counted array of plain values owns only its array.
template <typename CountedArray>
void FreeArray(const CountedArray& a) {
    CoTaskMemFree(a.pElems);
}

// A counted array of strings owns each string, then the array.
template <typename CountedArray, typename FreeElement>
void FreeArrayOf(const CountedArray& a, FreeElement free_element) {
    if (a.pElems != nullptr) {
        for (ULONG i = 0; i < a.cElems; ++i) free_element(a.pElems[i]);
    }
    CoTaskMemFree(a.pElems);
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr) return nullptr;
    size_t len = 0;
    while (psz[len] != 0) ++len;
    size_t bytes = len * sizeof(OLECHAR);
    if (bytes > UINT32_MAX) return nullptr;
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    uint32_t count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, kPrefix);
    BSTR s = reinterpret_cast<BSTR>(block + kPrefix);
    std::memcpy(s, psz, bytes);
    s[len] = 0;
    return s;
}

void SysFreeString(BSTR bstrString) {
    if (bstrString != nullptr) std::free(PrefixOf(bstrString));
}

UINT SysStringLen(BSTR pbstr) { return pbstr == nullptr ? 0 : *PrefixOf(pbstr) / static_cast<UINT>(sizeof(OLECHAR)); }

HRESULT PropVariantClear(PROPVARIANT* pvar) {
    if (pvar == nullptr) return E_INVALIDARG;
    switch (pvar->vt) {
        case VT_LPWSTR:
        case VT_LPSTR:
        case VT_CLSID:
            // Same union slot for all three pointers.
            CoTaskMemFree(pvar->pwszVal);
            break;
        case VT_BSTR: SysFreeString(pvar->bstrVal); break;
        case VT_UNKNOWN:
            if (pvar->punkVal != nullptr) {
                try {
                    pvar->punkVal->Release();
                } catch (...) {}
            }
            break;
        case VT_VECTOR | VT_I1: FreeArray(pvar->cac); break;
        case VT_VECTOR | VT_UI1: FreeArray(pvar->caub); break;
        case VT_VECTOR | VT_I2: FreeArray(pvar->cai); break;
        case VT_VECTOR | VT_UI2: FreeArray(pvar->caui); break;
        case VT_VECTOR | VT_I4: FreeArray(pvar->cal); break;
        case VT_VECTOR | VT_UI4: FreeArray(pvar->caul); break;
        case VT_VECTOR | VT_I8: FreeArray(pvar->cah); break;
        case VT_VECTOR | VT_UI8: FreeArray(pvar->cauh); break;
        case VT_VECTOR | VT_R4: FreeArray(pvar->caflt); break;
        case VT_VECTOR | VT_R8: FreeArray(pvar->cadbl); break;
        case VT_VECTOR | VT_BOOL: FreeArray(pvar->cabool); break;
        case VT_VECTOR | VT_ERROR: FreeArray(pvar->cascode); break;
        case VT_VECTOR | VT_CLSID: FreeArray(pvar->cauuid); break;
        case VT_VECTOR | VT_LPWSTR: FreeArrayOf(pvar->calpwstr, CoTaskMemFree); break;
        case VT_VECTOR | VT_LPSTR: FreeArrayOf(pvar->calpstr, CoTaskMemFree); break;
        case VT_VECTOR | VT_BSTR: FreeArrayOf(pvar->cabstr, SysFreeString); break;
        case VT_EMPTY:
        case VT_NULL:
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_I8:
        case VT_UI8:
        case VT_R4:
        case VT_R8:
        case VT_BOOL:
        case VT_ERROR: break;
        default:
            // A type this layer cannot free (a safe array, a vector of an element
            // type it does not know, an unknown tag): leave it as it is, as the
            // platform does with a type it rejects.
            return DISP_E_BADVARTYPE;
    }
    PropVariantInit(pvar);
    return S_OK;
}

}  // extern "C"
