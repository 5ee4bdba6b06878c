/*
 * Keeps fixed reports in static storage and hands out plain pointers to them, so a read costs a
 * virtual call, one range test and two stores.
 */
#include "minimal_report.h"

#include "com/identifiers.h"

namespace vsn::bench {
namespace {

// Aligned, so that nothing another thread writes shares its lines.
class alignas(64) MinimalReport final : public ISensorDataReport {
public:
    MinimalReport(double x, double y, double z) noexcept : g_{x, y, z} {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** place) override {
        *place = nullptr;
        return E_NOINTERFACE;
    }
    // The count is constant because the objects are static: Release destroys nothing and neither
    // call writes memory.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetTimestamp(SYSTEMTIME*) override { return E_NOTIMPL; }

    // The acceleration keys are pids 2 to 4 of one format; the value is looked up by pid.
    HRESULT STDMETHODCALLTYPE GetSensorValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        // The subtraction is unsigned, so a pid below 2 wraps to a huge index and the one test
        // rejects both ends; pid 3 gives index 1, the y value.
        const DWORD index = key.pid - VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G.pid;
        if (index > 2) return E_INVALIDARG;
        // A VT_R8 value sits inside the PROPVARIANT, so the caller's PropVariantClear has nothing
        // to free.
        value->vt = VT_R8;
        value->dblVal = g_[index];
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetSensorValues(IPortableDeviceKeyCollection*, IPortableDeviceValues**) override {
        return E_NOTIMPL;
    }

private:
    double g_[3];
};

MinimalReport g_report(0.25, -0.5, 1.0);
// Without a default constructor, the initializers must number exactly kThreadReports to compile.
MinimalReport g_threadReports[kThreadReports] = {{0.25, -0.5, 1.0}, {0.25, -0.5, 1.0}, {0.25, -0.5, 1.0},
                                                 {0.25, -0.5, 1.0}, {0.25, -0.5, 1.0}, {0.25, -0.5, 1.0},
                                                 {0.25, -0.5, 1.0}, {0.25, -0.5, 1.0}};

}  // namespace

ISensorDataReport* TheMinimalReport() { return &g_report; }
ISensorDataReport* TheThreadReport(std::size_t thread) { return &g_threadReports[thread]; }

}  // namespace vsn::bench
