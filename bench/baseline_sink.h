// The baseline of the sample path: the sink a host would write by hand to read three values and
// call a function, with no gate, no tag test and no orientation. Its state is only read.
#pragma once

#include "com/identifiers.h"
#include "vexa_sensor_native.h"
#include "vsn/platform.h"

namespace vsn::bench {

class alignas(64) BaselineSink final : public ISensorEvents {
public:
    explicit BaselineSink(AccelerometerSampleFn sampleFn) noexcept : sampleFn_(sampleFn) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** place) override {
        *place = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnStateChanged(ISensor*, SensorState) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnEvent(ISensor*, REFGUID, IPortableDeviceValues*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeave(REFSENSOR_ID) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE OnDataUpdated(ISensor*, ISensorDataReport* report) override {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (FAILED(report->GetSensorValue(VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G, &value))) return S_OK;
        const float x = static_cast<float>(value.dblVal);
        PropVariantClear(&value);
        if (FAILED(report->GetSensorValue(VSN_SENSOR_DATA_TYPE_ACCELERATION_Y_G, &value))) return S_OK;
        const float y = static_cast<float>(value.dblVal);
        PropVariantClear(&value);
        if (FAILED(report->GetSensorValue(VSN_SENSOR_DATA_TYPE_ACCELERATION_Z_G, &value))) return S_OK;
        const float z = static_cast<float>(value.dblVal);
        PropVariantClear(&value);
        sampleFn_(x, y, z);
        return S_OK;
    }

private:
    AccelerometerSampleFn sampleFn_;
};

}  // namespace vsn::bench
