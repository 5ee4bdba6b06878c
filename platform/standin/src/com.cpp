// COM runtime: per-thread apartment joins, the process's multithreaded
// apartment, the process's table of registered class objects, the server
// process count, and the task allocator.
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include "standin/com.h"
#include "standin/testing.h"

namespace {

// A thread's membership in COM: how often it joined, and the model of its
// first join (every later join must ask for the same one).
struct Apartment {
    ULONG joins = 0;
    DWORD model = 0;
};
thread_local Apartment t_apartment;

DWORD ModelOf(DWORD coinit) { return coinit & COINIT_APARTMENTTHREADED; }

// Threads currently in the multithreaded apartment (MTA) by a join of their
// own: a thread enters on its first join with COINIT_MULTITHREADED and leaves
// with its last CoUninitialize; further joins do not count again, and a
// single-threaded apartment join never counts.
std::atomic<ULONG> g_mta_threads{0};

// A thread may use COM when it joined an apartment itself, or, having no
// join of its own, while any thread of the process is in the MTA: it is then
// implicitly in the MTA too. With the MTA empty, a thread without a join is
// not initialized.
bool MayUseCom() { return t_apartment.joins > 0 || g_mta_threads.load() > 0; }

struct ClassEntry {
    CLSID clsid;
    IUnknown* object;
    DWORD context;
};

// Never destroyed, so registrations outliving static destruction stay valid.
struct ClassTable {
    std::mutex mutex;
    std::map<DWORD, ClassEntry> entries;
    DWORD next_cookie = 1;
};
ClassTable& Classes() {
    static ClassTable* table = new ClassTable;
    return *table;
}

// A multiple-use local server registration also serves in-process requests.
DWORD ServedContexts(DWORD context, DWORD flags) {
    if ((context & CLSCTX_LOCAL_SERVER) && flags == REGCLS_MULTIPLEUSE) {
        context |= CLSCTX_INPROC_SERVER;
    }
    return context;
}

std::atomic<ULONG> g_server_refs{0};

}  // namespace

extern "C" {

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    if (pvReserved != nullptr) return E_INVALIDARG;
    Apartment& apt = t_apartment;
    if (apt.joins > 0) {
        if (apt.model != ModelOf(dwCoInit)) return RPC_E_CHANGED_MODE;
        ++apt.joins;
        return S_FALSE;
    }
    apt.model = ModelOf(dwCoInit);
    apt.joins = 1;
    if (apt.model == COINIT_MULTITHREADED) ++g_mta_threads;
    return S_OK;
}

void CoUninitialize(void) {
    Apartment& apt = t_apartment;
    if (apt.joins == 0) return;
    if (--apt.joins == 0 && apt.model == COINIT_MULTITHREADED) --g_mta_threads;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!MayUseCom()) return CO_E_NOTINITIALIZED;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;

    // Hold a reference of our own so a concurrent revoke cannot free the
    // object while the factory is in use.
    IUnknown* object = nullptr;
    try {
        ClassTable& table = Classes();
        std::lock_guard<std::mutex> lock(table.mutex);
        for (const auto& [cookie, entry] : table.entries) {
            if (entry.clsid == rclsid && (entry.context & dwClsContext) != 0) {
                entry.object->AddRef();
                object = entry.object;
                break;
            }
        }
    } catch (...) {
        return E_UNEXPECTED;
    }
    if (object == nullptr) return REGDB_E_CLASSNOTREG;

    HRESULT hr = E_UNEXPECTED;
    IClassFactory* factory = nullptr;
    try {
        hr = object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(hr) && factory == nullptr) hr = E_NOINTERFACE;
        if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, riid, ppv);
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    try {
        if (factory != nullptr) factory->Release();
        object->Release();
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    return hr;
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags, DWORD* lpdwRegister) {
    if (lpdwRegister == nullptr || pUnk == nullptr) return E_INVALIDARG;
    *lpdwRegister = 0;
    if (!MayUseCom()) return CO_E_NOTINITIALIZED;
    try {
        pUnk->AddRef();
    } catch (...) {
        return E_UNEXPECTED;
    }
    try {
        ClassTable& table = Classes();
        std::lock_guard<std::mutex> lock(table.mutex);
        DWORD cookie = table.next_cookie;
        table.entries.emplace(cookie, ClassEntry{rclsid, pUnk, ServedContexts(dwClsContext, flags)});
        table.next_cookie = cookie == UINT32_MAX ? 1 : cookie + 1;
        *lpdwRegister = cookie;
        return S_OK;
    } catch (...) {}
    try {
        pUnk->Release();
    } catch (...) {}
    return E_OUTOFMEMORY;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
    IUnknown* object = nullptr;
    try {
        ClassTable& table = Classes();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.entries.find(dwRegister);
        if (it == table.entries.end()) return CO_E_OBJNOTREG;
        object = it->second.object;
        table.entries.erase(it);
    } catch (...) {
        return E_UNEXPECTED;
    }
    // Outside the lock: the final Release may run code that calls back into COM.
    try {
        object->Release();
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

ULONG CoAddRefServerProcess(void) { return ++g_server_refs; }

ULONG CoReleaseServerProcess(void) {
    ULONG current = g_server_refs.load();
    while (current > 0 && !g_server_refs.compare_exchange_weak(current, current - 1)) {}
    return current > 0 ? current - 1 : 0;
}

LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb == 0 ? 1 : cb); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }

ULONG StandinJoinCount(void) { return t_apartment.joins; }

ULONG StandinMtaThreadCount(void) { return g_mta_threads.load(); }

ULONG StandinRegisteredClassCount(void) {
    try {
        ClassTable& table = Classes();
        std::lock_guard<std::mutex> lock(table.mutex);
        return static_cast<ULONG>(table.entries.size());
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
