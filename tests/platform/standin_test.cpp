// Behaviour of the Linux stand-in for the platform: it must act like COM and
// the system calls the library relies on, or native tests prove nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "standin/testing.h"
#include "vsn/platform.h"

namespace {

const CLSID kTestClass = {0x6d1c2a9e, 0x41b7, 0x4c0e, {0x9a, 0x1f, 0x3e, 0x52, 0x77, 0x08, 0xc4, 0x11}};
// The one interface besides IUnknown that the factory's product answers for, so any other id draws
// E_NOINTERFACE from it.
const IID kIidTestThing = {0x0b9e44d3, 0x7f21, 0x4a6b, {0x8c, 0x55, 0x12, 0xe0, 0x9d, 0x3a, 0x61, 0x7c}};

// A reference-counted object answering for IUnknown and, optionally, one
// further interface id; it never deletes itself so tests can read its count.
class Counted : public IClassFactory {
public:
    // Keeps the pointer and not a copy, so the id must outlive the object. Null leaves IUnknown as
    // the only interface answered for.
    explicit Counted(const IID* extra = nullptr) : extra_(extra) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        // The null test must come first, as a Counted built without an extra id has nothing to
        // compare with.
        if (riid == IID_IUnknown || (extra_ != nullptr && riid == *extra_)) {
            *ppv = this;
            // The reference belongs to whoever asked. A test that gets a pointer this way has to
            // release it, or its closing count of 1 does not hold.
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // A plain counter without atomics: threads that touch the same object must be kept apart, as
    // the tests do by joining a thread or waiting for a worker before they go on.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // One release too many at zero wraps to the largest ULONG, so it shows up in a later
    // comparison of refs().
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
    // Gives the interface's pure method a body, so that a bare Counted can be created; Factory
    // overrides it with one that hands out its product.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    ULONG refs() const { return refs_; }

private:
    const IID* extra_;
    // Starts at 1 for the test's own hold. An object that COM has also registered reads 2, and 1
    // again once everything else has let go.
    ULONG refs_ = 1;
};

// Hands out its one product for each CreateInstance.
class Factory final : public Counted {
public:
    Factory() : Counted(&IID_IClassFactory) {}
    // Counts the call before any refusal, so created() tells how often COM reached the factory,
    // not how often it succeeded. A test can thus tell a refusal made by COM itself (count
    // unchanged) from one made here.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        ++created_;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // QueryInterface adds the caller's reference or sets the pointer to null, and its result
        // is passed on as it is.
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
    // Insisting on S_OK, and not S_FALSE, also shows that no earlier test left this thread joined.
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

// Joins before it returns, so a callable may capture the caller's locals by reference, and plain
// variables it wrote can be read afterwards without a lock. The new thread has made no COM join of
// its own.
template <typename F>
void OnFreshThread(F f) {
    std::thread thread(f);
    thread.join();
}

// A repeated join with the same model answers S_FALSE but still counts; one with another model is
// refused and does not. Three calls therefore leave a count of 2.
TEST(StandinApartment, JoinsCountPerThreadAndTheFirstModelSticks) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(StandinJoinCount(), 2u);

    // The new thread reads 0 while its parent stands at 2, and may pick the other model: both the
    // count and the model belong to the thread.
    OnFreshThread([] {
        EXPECT_EQ(StandinJoinCount(), 0u);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(StandinJoinCount(), 1u);
        CoUninitialize();
    });

    // Two leaves balance the S_OK and the S_FALSE join; the refused join needs none.
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();  // one more than joined: no effect
    EXPECT_EQ(StandinJoinCount(), 0u);
    // Having left completely, the thread may choose another model.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

// A thread that keeps its COM state between the calls handed to it, so a
// test can hold several threads in apartments at once.
class Worker {
public:
    // Starts Serve at once, on a thread that then sleeps until Run or the destructor wakes it.
    Worker() : thread_([this] { Serve(); }) {}
    ~Worker() {
        {
            // The flag is set under the lock, so the worker cannot test its condition, miss the
            // change and then sleep through the notification.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Runs the call on the worker's thread and waits for it to finish.
    void Run(std::function<void()> call) {
        // Hands over one call and sleeps until Serve has emptied call_ again. Waiting releases the
        // mutex, which is what lets the worker in. Since the caller is blocked throughout, the
        // call may capture its locals by reference.
        std::unique_lock<std::mutex> lock(mutex_);
        call_ = std::move(call);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !call_; });
    }

private:
    // The worker's loop: it holds the mutex except while waiting. One condition variable carries
    // both messages, work to do and work done, which is why each side waits with its own
    // predicate.
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || call_; });
            // An empty call_ after the wait means that stop_ woke the thread; a call still pending
            // is run first.
            if (!call_) return;
            // Runs with the mutex held, so a call must not use Run on its own worker: it would try
            // to lock the same mutex again.
            call_();
            // Emptying call_ is the signal Run waits for, so it has to follow the call. It also
            // destroys the captures before the caller goes on.
            call_ = nullptr;
            changed_.notify_all();
        }
    }

    // Guards call_ and stop_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> call_;
    bool stop_ = false;
    // Declared last so that the mutex, the condition variable and the flags exist before the
    // thread starts to use them. Moving it up would let Serve run on members not yet constructed.
    std::thread thread_;
};

// Walks two workers through a table of joins and leaves. After each step a thread that never
// joined tries to create and to register, and must succeed exactly while some thread is in the
// MTA.
TEST(StandinApartment, ThreadsWithoutAJoinAreInTheMtaWhileAnyThreadIsInIt) {
    ASSERT_EQ(StandinMtaThreadCount(), 0u) << "an earlier test left a thread in the MTA";
    // This thread's own join is a single-threaded one: it may register the
    // class, but it puts no thread in the MTA.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    Factory factory;
    DWORD cookie = 0;
    // Stays registered for the whole table, so a fresh thread that is refused is refused for its
    // apartment and not for a missing class.
    ASSERT_EQ(CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);

    // What a thread that never joined gets from COM, creating and registering.
    auto fresh_thread_gets = [&factory](HRESULT expected) {
        // A new thread for each probe, so nothing an earlier probe did to its COM state can carry
        // over.
        OnFreshThread([&factory, expected] {
            EXPECT_EQ(StandinJoinCount(), 0u);
            // Starts as a non-null pointer, so the check for null below proves that a failed
            // create wrote to it.
            void* thing = &thing;
            EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kIidTestThing, &thing), expected);
            if (expected == S_OK) {
                EXPECT_EQ(thing, static_cast<IUnknown*>(&factory.product));
                // Gives back the reference the create handed out; without this the product would
                // not end at 1.
                factory.product.Release();
            } else {
                EXPECT_EQ(thing, nullptr);
            }
            Counted other;
            // A second id, so this registration does not meet the factory's.
            const CLSID other_class = {0x78, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
            // Non-zero beforehand, to show that a refused registration clears the cookie.
            DWORD other_cookie = 1;
            EXPECT_EQ(
                CoRegisterClassObject(other_class, &other, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &other_cookie),
                expected);
            if (expected == S_OK) {
                EXPECT_EQ(CoRevokeClassObject(other_cookie), S_OK);
            } else {
                EXPECT_EQ(other_cookie, 0u);
            }
            // Holds on both paths: the revoke released what the registration took, or the refusal
            // kept no reference.
            EXPECT_EQ(other.refs(), 1u);
        });
    };
    {
        SCOPED_TRACE("only a single-threaded apartment");
        fresh_thread_gets(CO_E_NOTINITIALIZED);
    }

    enum Action { kJoinSta, kJoinMta, kLeave };
    struct Step {
        const char* name;
        int worker;
        Action action;
        HRESULT joined;  // what the join answers; unused for kLeave
        // Counts threads and not joins: a worker that joins the MTA twice still adds 1.
        ULONG mta_threads;
        HRESULT fresh_thread;
    };
    // Each row starts from the state the row before left, so rows cannot be reordered or dropped
    // alone. The MTA count runs so: worker 0 joins twice (1, 1), worker 1 joins (2) and is refused
    // an STA (2), worker 0 leaves once (2) and again (1), worker 1 leaves (0).
    const Step steps[] = {
        {"a worker joins an STA", 0, kJoinSta, S_OK, 0, CO_E_NOTINITIALIZED},
        {"and leaves it", 0, kLeave, S_OK, 0, CO_E_NOTINITIALIZED},
        {"the worker joins the MTA", 0, kJoinMta, S_OK, 1, S_OK},
        {"and joins again", 0, kJoinMta, S_FALSE, 1, S_OK},
        {"a second worker joins the MTA", 1, kJoinMta, S_OK, 2, S_OK},
        {"and cannot switch to an STA", 1, kJoinSta, RPC_E_CHANGED_MODE, 2, S_OK},
        {"the first leaves once of twice", 0, kLeave, S_OK, 2, S_OK},
        {"the first leaves completely", 0, kLeave, S_OK, 1, S_OK},
        {"the last thread leaves the MTA", 1, kLeave, S_OK, 0, CO_E_NOTINITIALIZED},
        {"a worker that left joins an STA", 0, kJoinSta, S_OK, 0, CO_E_NOTINITIALIZED},
        {"and leaves it again", 0, kLeave, S_OK, 0, CO_E_NOTINITIALIZED},
    };
    // Kept outside the loop, because apartments belong to threads and must last from one row to
    // the next. The rows leave both workers fully unjoined.
    Worker workers[2];
    // Fresh threads that were given the product: six rows expect S_OK. Comparing it with created()
    // at the end shows that refused creates did not reach the factory.
    int served = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Run returns when the step is done, so the thread count read next already includes it.
        workers[step.worker].Run([&step] {
            if (step.action == kLeave) {
                CoUninitialize();
            } else {
                const DWORD model = step.action == kJoinMta ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED;
                EXPECT_EQ(CoInitializeEx(nullptr, model), step.joined);
            }
        });
        EXPECT_EQ(StandinMtaThreadCount(), step.mta_threads);
        fresh_thread_gets(step.fresh_thread);
        if (step.fresh_thread == S_OK) ++served;
    }

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    CoUninitialize();
    EXPECT_EQ(factory.refs(), 1u);
    EXPECT_EQ(factory.product.refs(), 1u);
    EXPECT_EQ(factory.created(), served);
}

// Follows the references through a registration's life: the factory reads 2 while registered and 1
// after the revoke, and the product reads 2 while a caller holds it.
TEST_F(Joined, CreateInstanceGoesThroughTheRegisteredFactoryUntilRevoked) {
    Factory factory;
    // Taken as a starting point, so the test does not depend on what else is registered.
    const ULONG classes_before = StandinRegisteredClassCount();
    DWORD cookie = 0;
    // Registered for a local server, yet the creates below ask for an in-process one: with
    // REGCLS_MULTIPLEUSE such a registration serves both. The reverse does not hold, as
    // CreateInstanceRefusals shows.
    ASSERT_EQ(CoRegisterClassObject(kTestClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(StandinRegisteredClassCount(), classes_before + 1);
    EXPECT_EQ(factory.refs(), 2u);

    void* thing = nullptr;
    ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kIidTestThing, &thing), S_OK);
    EXPECT_EQ(thing, static_cast<IUnknown*>(&factory.product));
    EXPECT_EQ(factory.product.refs(), 2u);
    factory.product.Release();

    // The factory's error reaches the caller unchanged.
    const IID unknown_iid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, unknown_iid, &thing), E_NOINTERFACE);
    // Two calls reached the factory, the one that succeeded and the one for an unknown interface.
    EXPECT_EQ(factory.created(), 2);

    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revoke; the second is refused and must not lower the class count
    // again.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    EXPECT_EQ(StandinRegisteredClassCount(), classes_before);
    // Any non-null value will do: the failed create has to overwrite it with null.
    thing = &factory;
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kIidTestThing, &thing), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(thing, nullptr);
    EXPECT_EQ(factory.refs(), 1u);
    EXPECT_EQ(factory.product.refs(), 1u);
}

// Refusals that COM makes itself, before the factory is asked, and then a registered object that
// cannot act as a factory.
TEST_F(Joined, CreateInstanceRefusals) {
    Factory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    Counted outer;
    void* thing = &factory;

    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kIidTestThing, nullptr), E_POINTER);
    // The factory would refuse an outer object with the same code, but only after counting the
    // call. That created() is still 0 below shows the refusal came earlier.
    EXPECT_EQ(CoCreateInstance(kTestClass, &outer, CLSCTX_INPROC_SERVER, kIidTestThing, &thing), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(thing, nullptr);
    // An in-process registration does not serve a request for a local server.
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_LOCAL_SERVER, kIidTestThing, &thing), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(factory.created(), 0);

    // A registered object that is no class factory.
    Counted not_a_factory;
    DWORD other = 0;
    const CLSID other_class = {0x77, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_EQ(CoRegisterClassObject(other_class, &not_a_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &other),
              S_OK);
    // This object answers for IUnknown alone, so the request for its class factory interface
    // fails. Its count is back at 1 at the end, so the attempt kept no reference.
    EXPECT_EQ(CoCreateInstance(other_class, nullptr, CLSCTX_INPROC_SERVER, kIidTestThing, &thing), E_NOINTERFACE);

    EXPECT_EQ(CoRevokeClassObject(other), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(not_a_factory.refs(), 1u);
    EXPECT_EQ(factory.refs(), 1u);
}

// The count belongs to the process, so this test needs it at zero on entry and leaves it there.
TEST(StandinServerProcess, CountRoundTripsAndStopsAtZero) {
    EXPECT_EQ(CoAddRefServerProcess(), 1u);
    EXPECT_EQ(CoAddRefServerProcess(), 2u);
    EXPECT_EQ(CoReleaseServerProcess(), 1u);
    EXPECT_EQ(CoReleaseServerProcess(), 0u);
    // A release at zero stays at zero and leaves no debt: the next add answers 1.
    EXPECT_EQ(CoReleaseServerProcess(), 0u);
    EXPECT_EQ(CoAddRefServerProcess(), 1u);
    EXPECT_EQ(CoReleaseServerProcess(), 0u);
}

// Copies the terminator too: one character takes (1 + 1) * 2 = 4 bytes. Whoever receives the
// string must free it as task memory, which here is left to PropVariantClear.
LPWSTR TaskString(const char16_t* s) {
    const size_t bytes = (std::char_traits<char16_t>::length(s) + 1) * sizeof(char16_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    std::memcpy(copy, s, bytes);
    return copy;
}

// Leaks of owned values are caught by the leak checker of the sanitized build.
TEST(StandinPropVariant, ClearFreesWhatTheTagOwnsAndZeroes) {
    // Goes from 1 to 2 for the reference the variant owns, and back to 1 when the clear releases
    // it.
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
        // Set to non-zero so that a clear which reset only the tag and the value would be noticed
        // by the comparison of all bytes.
        c.value.wReserved1 = 7;
        EXPECT_EQ(PropVariantClear(&c.value), S_OK);
        EXPECT_EQ(std::memcmp(&c.value, &zero, sizeof zero), 0);
    }
    EXPECT_EQ(unknown.refs(), 1u);
    EXPECT_EQ(PropVariantClear(nullptr), E_INVALIDARG);
}

// The narrow counterpart of TaskString: "x" takes 2 bytes with its terminator.
LPSTR TaskAnsi(const char* s) {
    const size_t bytes = std::strlen(s) + 1;
    auto* copy = static_cast<LPSTR>(CoTaskMemAlloc(bytes));
    std::memcpy(copy, s, bytes);
    return copy;
}

// A counted array in task memory, as a platform call hands one out.
template <typename CountedArray, typename T>
CountedArray TaskArray(std::initializer_list<T> values) {
    // The caller names the array type and T follows from the values; decltype takes the element
    // pointer's type from the struct, so one template fits all the counted arrays.
    CountedArray array{};
    array.cElems = static_cast<ULONG>(values.size());
    array.pElems = static_cast<decltype(array.pElems)>(CoTaskMemAlloc(values.size() * sizeof(T)));
    // Copies elements as they are, so an array of strings takes over the pointers and, with them,
    // the duty to free them.
    std::copy(values.begin(), values.end(), array.pElems);
    return array;
}

TEST(StandinPropVariant, ClearFreesCountedArraysWithTheirStringsAndZeroes) {
    struct Case {
        const char* name;
        PROPVARIANT value;
    };
    std::vector<Case> cases;
    // Room for all 19 cases, so adding one does not move the others and the references vector_of
    // returns stay valid.
    cases.reserve(20);
    auto vector_of = [&cases](const char* name, VARTYPE element) -> PROPVARIANT& {
        cases.push_back({name, PROPVARIANT{}});
        // The tag is the vector bit joined with the element type; the cast is needed because the
        // operator widens to int.
        cases.back().value.vt = static_cast<VARTYPE>(VT_VECTOR | element);
        return cases.back().value;
    };
    vector_of("i1", VT_I1).cac = TaskArray<CAC>({'x', 'y'});
    vector_of("ui1", VT_UI1).caub = TaskArray<CAUB>({UCHAR{1}, UCHAR{2}, UCHAR{255}});
    vector_of("i2", VT_I2).cai = TaskArray<CAI>({SHORT{-2}, SHORT{300}});
    vector_of("ui2", VT_UI2).caui = TaskArray<CAUI>({USHORT{65535}});
    vector_of("i4", VT_I4).cal = TaskArray<CAL>({LONG{-1}, LONG{0}, LONG{1}});
    vector_of("ui4", VT_UI4).caul = TaskArray<CAUL>({ULONG{4000000000u}});
    vector_of("i8", VT_I8).cah = TaskArray<CAH>({LARGE_INTEGER{.QuadPart = -(1LL << 40)}});
    vector_of("ui8", VT_UI8).cauh = TaskArray<CAUH>({ULARGE_INTEGER{.QuadPart = 1ULL << 63}});
    vector_of("r4", VT_R4).caflt = TaskArray<CAFLT>({0.5f, -9.81f});
    vector_of("r8", VT_R8).cadbl = TaskArray<CADBL>({9.81, 0.0, -0.25});
    vector_of("bool", VT_BOOL).cabool = TaskArray<CABOOL>({VARIANT_TRUE, VARIANT_FALSE});
    vector_of("error", VT_ERROR).cascode = TaskArray<CASCODE>({SCODE{E_FAIL}});
    vector_of("clsid", VT_CLSID).cauuid = TaskArray<CACLSID>({kTestClass, kIidTestThing});
    // Each string is its own allocation, the empty one too, so a clear has to free the elements
    // before the array that lists them.
    vector_of("lpwstr", VT_LPWSTR).calpwstr =
        TaskArray<CALPWSTR>({TaskString(VSN_WIDE("x")), TaskString(VSN_WIDE("")), TaskString(VSN_WIDE("z axis"))});
    vector_of("lpstr", VT_LPSTR).calpstr = TaskArray<CALPSTR>({TaskAnsi("x"), TaskAnsi("y")});
    vector_of("bstr", VT_BSTR).cabstr =
        TaskArray<CABSTR>({SysAllocString(VSN_WIDE("gyro")), SysAllocString(VSN_WIDE(""))});
    // An empty vector holds no array at all.
    vector_of("empty lpwstr", VT_LPWSTR);
    // The zeroed value means a count of 0 and a null pointer, which the clear must accept even for
    // elements it would otherwise free one by one.
    vector_of("empty bstr", VT_BSTR);
    vector_of("empty r8", VT_R8);

    const PROPVARIANT zero{};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.value.wReserved1 = 7;
        EXPECT_EQ(PropVariantClear(&c.value), S_OK);
        EXPECT_EQ(std::memcmp(&c.value, &zero, sizeof zero), 0);
    }
}

// A type the clear cannot free must be refused with nothing touched, so the caller still has the
// contents.
TEST(StandinPropVariant, ClearLeavesATypeItCannotFreeAsItIs) {
    struct Case {
        const char* name;
        VARTYPE vt;
    };
    const Case cases[] = {
        {"safe array", VT_ARRAY | VT_I4},
        {"vector of an element type it does not know", VT_VECTOR | VT_INT},
        {"vector and array at once", VT_VECTOR | VT_ARRAY | VT_R8},
        {"unknown tag", 0x0FFF},
    };
    // Lives on the stack, so a clear that tried to free it would be handing the allocator memory
    // it does not own.
    LONG elements[2] = {1, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PROPVARIANT value{};
        value.vt = c.vt;
        value.cal.cElems = 2;
        value.cal.pElems = elements;
        // Compared byte for byte afterwards: tag, count and pointer must all survive the refusal.
        const PROPVARIANT before = value;
        EXPECT_EQ(PropVariantClear(&value), DISP_E_BADVARTYPE);
        EXPECT_EQ(std::memcmp(&value, &before, sizeof value), 0);
    }
}

TEST(StandinPropVariant, LargeIntegersReadAsQuadPartOrHalves) {
    PROPVARIANT value{};
    value.vt = VT_I8;
    value.hVal.QuadPart = -2;
    // -2 is 0xFFFFFFFFFFFFFFFE: the low half is 0xFFFFFFFE and the high half, read as signed, is
    // -1. The halves are reached both directly and through u, since code may use either spelling.
    EXPECT_EQ(value.hVal.LowPart, 0xFFFFFFFEu);
    EXPECT_EQ(value.hVal.u.HighPart, -1);
    value.vt = VT_UI8;
    value.uhVal.QuadPart = 0x0000000500000007ULL;
    EXPECT_EQ(value.uhVal.u.LowPart, 7u);
    EXPECT_EQ(value.uhVal.HighPart, 5u);
    EXPECT_EQ(PropVariantClear(&value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST(StandinBstr, KeepsLengthPrefixAndTerminator) {
    BSTR s = SysAllocString(VSN_WIDE("Gyr\u00f6"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 4u);
    // The four bytes before the text hold its length in bytes without the terminator: 4 characters
    // * 2 = 8.
    uint32_t byte_count = 0;
    std::memcpy(&byte_count, reinterpret_cast<const char*>(s) - sizeof byte_count, sizeof byte_count);
    EXPECT_EQ(byte_count, 8u);
    EXPECT_EQ(std::u16string(s), u"Gyr\u00f6");
    SysFreeString(s);

    // An empty string is a real allocation of length 0, unlike the null that a null source gives.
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

// With the allocate flag the function expects the address of a pointer, passed as if it were the
// buffer, hence the cast. The result is the length without the terminator, or 0 when there is no
// text; a text returned must be freed with LocalFree.
DWORD SystemText(HRESULT id, LPSTR* text, DWORD flags = kSystemFlags) {
    return FormatMessageA(flags, nullptr, static_cast<DWORD>(id), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                          reinterpret_cast<LPSTR>(text), 0, nullptr);
}

class StandinSystemMessages : public ::testing::Test {
protected:
    // The message table and the forced failure outlast a test, so both are reset here even when an
    // assertion ended the test early.
    void TearDown() override {
        StandinFailLocalAlloc(0);
        StandinClearSystemMessages();
    }
};

TEST_F(StandinSystemMessages, TextsComeOnlyFromTheTableAsLocalAllocations) {
    StandinSetSystemMessage(E_ACCESSDENIED, "Access is denied.\r\n");
    const LONG allocations = StandinLocalAllocations();

    LPSTR text = nullptr;
    // 17 characters of text plus the carriage return and line feed.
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
    // The last two rows ask for an id that does have a text, so only their flags can be the reason
    // for getting none.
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
    // None of the refused calls left an allocation behind.
    EXPECT_EQ(StandinLocalAllocations(), allocations);
}

TEST_F(StandinSystemMessages, FailingLocalAllocLeavesNoText) {
    StandinSetSystemMessage(E_FAIL, "Unspecified error");
    // The failure stays in force until it is set back to 0: it has to hit the direct allocation
    // and then the one inside the message call.
    StandinFailLocalAlloc(1);
    EXPECT_EQ(LocalAlloc(LMEM_FIXED, 16), nullptr);
    // Points at itself only to be non-null, so the test can see it being cleared.
    LPSTR text = reinterpret_cast<LPSTR>(&text);
    EXPECT_EQ(SystemText(E_FAIL, &text), 0u);
    EXPECT_EQ(text, nullptr);

    StandinFailLocalAlloc(0);
    auto* zeroed = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, 32));
    ASSERT_NE(zeroed, nullptr);
    // The OR is zero only if both the first and the last byte are.
    EXPECT_EQ(zeroed[0] | zeroed[31], 0);
    LocalFree(zeroed);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

}  // namespace
