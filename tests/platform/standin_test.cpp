// Behaviour of the Linux stand-in for the platform: it must act like COM and
// the system calls the library relies on, or native tests prove nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "vsn/platform.h"

namespace {

const CLSID kTestClass = {0x6d1c2a9e, 0x41b7, 0x4c0e,
                          {0x9a, 0x1f, 0x3e, 0x52, 0x77, 0x08, 0xc4, 0x11}};
const IID kIidTestThing = {0x0b9e44d3, 0x7f21, 0x4a6b,
                           {0x8c, 0x55, 0x12, 0xe0, 0x9d, 0x3a, 0x61, 0x7c}};

// A reference-counted object answering for IUnknown and, optionally, one
// further interface id; it never deletes itself so tests can read its count.
class Counted : public IClassFactory {
 public:
  explicit Counted(const IID* extra = nullptr) : extra_(extra) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || (extra_ != nullptr && riid == *extra_)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  ULONG refs() const { return refs_; }

 private:
  const IID* extra_;
  ULONG refs_ = 1;
};

// Hands out its one product for each CreateInstance.
class Factory final : public Counted {
 public:
  Factory() : Counted(&IID_IClassFactory) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    ++created_;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return product.QueryInterface(riid, ppv);
  }
  int created() const { return created_; }

  Counted product{&kIidTestThing};

 private:
  int created_ = 0;
};

// Joins COM for the test's thread and leaves it again.
class Joined : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

template <typename F>
void OnFreshThread(F f) {
  std::thread thread(f);
  thread.join();
}

TEST(StandinApartment, JoinsCountPerThreadAndTheFirstModelSticks) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(StandinJoinCount(), 2u);

  OnFreshThread([] {
    EXPECT_EQ(StandinJoinCount(), 0u);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(StandinJoinCount(), 1u);
    CoUninitialize();
  });

  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // one more than joined: no effect
  EXPECT_EQ(StandinJoinCount(), 0u);
  // Having left completely, the thread may choose another model.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

TEST_F(Joined, CreateInstanceGoesThroughTheRegisteredFactoryUntilRevoked) {
  Factory factory;
  const ULONG classes_before = StandinRegisteredClassCount();
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kTestClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                  &cookie),
            S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(StandinRegisteredClassCount(), classes_before + 1);
  EXPECT_EQ(factory.refs(), 2u);

  void* thing = nullptr;
  ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kIidTestThing, &thing),
            S_OK);
  EXPECT_EQ(thing, static_cast<IUnknown*>(&factory.product));
  EXPECT_EQ(factory.product.refs(), 2u);
  factory.product.Release();

  // The factory's error reaches the caller unchanged.
  const IID unknown_iid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, unknown_iid, &thing),
            E_NOINTERFACE);
  EXPECT_EQ(factory.created(), 2);

  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  EXPECT_EQ(StandinRegisteredClassCount(), classes_before);
  thing = &factory;
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kIidTestThing, &thing),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(thing, nullptr);
  EXPECT_EQ(factory.refs(), 1u);
  EXPECT_EQ(factory.product.refs(), 1u);
}

TEST_F(Joined, CreateInstanceRefusals) {
  Factory factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                  &cookie),
            S_OK);
  Counted outer;
  void* thing = &factory;

  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kIidTestThing, nullptr),
            E_POINTER);
  EXPECT_EQ(CoCreateInstance(kTestClass, &outer, CLSCTX_INPROC_SERVER, kIidTestThing, &thing),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(thing, nullptr);
  // An in-process registration does not serve a request for a local server.
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_LOCAL_SERVER, kIidTestThing, &thing),
            REGDB_E_CLASSNOTREG);
  OnFreshThread([] {
    void* out = &out;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kIidTestThing, &out),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(out, nullptr);
  });
  EXPECT_EQ(factory.created(), 0);

  // A registered object that is no class factory.
  Counted not_a_factory;
  DWORD other = 0;
  const CLSID other_class = {0x77, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(CoRegisterClassObject(other_class, &not_a_factory, CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &other),
            S_OK);
  EXPECT_EQ(CoCreateInstance(other_class, nullptr, CLSCTX_INPROC_SERVER, kIidTestThing, &thing),
            E_NOINTERFACE);

  EXPECT_EQ(CoRevokeClassObject(other), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(not_a_factory.refs(), 1u);
  EXPECT_EQ(factory.refs(), 1u);
}

TEST(StandinServerProcess, CountRoundTripsAndStopsAtZero) {
  EXPECT_EQ(CoAddRefServerProcess(), 1u);
  EXPECT_EQ(CoAddRefServerProcess(), 2u);
  EXPECT_EQ(CoReleaseServerProcess(), 1u);
  EXPECT_EQ(CoReleaseServerProcess(), 0u);
  EXPECT_EQ(CoReleaseServerProcess(), 0u);
  EXPECT_EQ(CoAddRefServerProcess(), 1u);
  EXPECT_EQ(CoReleaseServerProcess(), 0u);
}

LPWSTR TaskString(const char16_t* s) {
  const size_t bytes = (std::char_traits<char16_t>::length(s) + 1) * sizeof(char16_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  std::memcpy(copy, s, bytes);
  return copy;
}

// Leaks of owned values are caught by the leak checker of the sanitized build.
TEST(StandinPropVariant, ClearFreesWhatTheTagOwnsAndZeroes) {
  Counted unknown;
  struct Case {
    const char* name;
    PROPVARIANT value;
  };
  Case cases[4] = {};
  cases[0].name = "lpwstr";
  cases[0].value.vt = VT_LPWSTR;
  cases[0].value.pwszVal = TaskString(VSN_WIDE("accelerometer"));
  cases[1].name = "bstr";
  cases[1].value.vt = VT_BSTR;
  cases[1].value.bstrVal = SysAllocString(VSN_WIDE("gyro"));
  cases[2].name = "unknown";
  cases[2].value.vt = VT_UNKNOWN;
  cases[2].value.punkVal = &unknown;
  unknown.AddRef();
  cases[3].name = "double";
  cases[3].value.vt = VT_R8;
  cases[3].value.dblVal = 9.81;

  const PROPVARIANT zero{};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.value.wReserved1 = 7;
    EXPECT_EQ(PropVariantClear(&c.value), S_OK);
    EXPECT_EQ(std::memcmp(&c.value, &zero, sizeof zero), 0);
  }
  EXPECT_EQ(unknown.refs(), 1u);
  EXPECT_EQ(PropVariantClear(nullptr), E_INVALIDARG);
}

TEST(StandinBstr, KeepsLengthPrefixAndTerminator) {
  BSTR s = SysAllocString(VSN_WIDE("Gyr\u00f6"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 4u);
  uint32_t byte_count = 0;
  std::memcpy(&byte_count, reinterpret_cast<const char*>(s) - sizeof byte_count, sizeof byte_count);
  EXPECT_EQ(byte_count, 8u);
  EXPECT_EQ(std::u16string(s), u"Gyr\u00f6");
  SysFreeString(s);

  BSTR empty = SysAllocString(VSN_WIDE(""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], u'\0');
  SysFreeString(empty);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

constexpr DWORD kSystemFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

DWORD SystemText(HRESULT id, LPSTR* text, DWORD flags = kSystemFlags) {
  return FormatMessageA(flags, nullptr, static_cast<DWORD>(id),
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(text),
                        0, nullptr);
}

class StandinSystemMessages : public ::testing::Test {
 protected:
  void TearDown() override {
    StandinFailLocalAlloc(0);
    StandinClearSystemMessages();
  }
};

TEST_F(StandinSystemMessages, TextsComeOnlyFromTheTableAsLocalAllocations) {
  StandinSetSystemMessage(E_ACCESSDENIED, "Access is denied.\r\n");
  const LONG allocations = StandinLocalAllocations();

  LPSTR text = nullptr;
  ASSERT_EQ(SystemText(E_ACCESSDENIED, &text), 19u);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Access is denied.\r\n");
  EXPECT_EQ(StandinLocalAllocations(), allocations + 1);
  EXPECT_EQ(LocalFree(text), nullptr);
  EXPECT_EQ(StandinLocalAllocations(), allocations);

  struct Case {
    const char* name;
    HRESULT id;
    DWORD flags;
  };
  const Case no_text[] = {
      {"unknown id", E_FAIL, kSystemFlags},
      {"removed id", E_ACCESSDENIED, kSystemFlags},
      {"without allocate", E_OUTOFMEMORY, FORMAT_MESSAGE_FROM_SYSTEM},
      {"from a string", E_OUTOFMEMORY, FORMAT_MESSAGE_ALLOCATE_BUFFER | 0x400},
  };
  StandinSetSystemMessage(E_OUTOFMEMORY, "Not enough memory.");
  StandinSetSystemMessage(E_ACCESSDENIED, nullptr);
  for (const Case& c : no_text) {
    SCOPED_TRACE(c.name);
    text = nullptr;
    EXPECT_EQ(SystemText(c.id, &text, c.flags), 0u);
    EXPECT_EQ(text, nullptr);
  }
  EXPECT_EQ(StandinLocalAllocations(), allocations);
}

TEST_F(StandinSystemMessages, FailingLocalAllocLeavesNoText) {
  StandinSetSystemMessage(E_FAIL, "Unspecified error");
  StandinFailLocalAlloc(1);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 16), nullptr);
  LPSTR text = reinterpret_cast<LPSTR>(&text);
  EXPECT_EQ(SystemText(E_FAIL, &text), 0u);
  EXPECT_EQ(text, nullptr);

  StandinFailLocalAlloc(0);
  auto* zeroed = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, 32));
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(zeroed[0] | zeroed[31], 0);
  LocalFree(zeroed);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

}  // namespace
