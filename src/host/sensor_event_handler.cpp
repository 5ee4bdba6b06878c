#include "host/sensor_event_handler.h"

#include <new>

#include "host/dummy_module.h"
#include "host/sensor_ids.h"
#include "log/log_line.h"

namespace vsn {

namespace {
// Set up with the library's static data, as a COM module object is.
CDummyModule g_module;
}  // namespace

CDummyModule& TheModule() noexcept { return g_module; }

HRESULT SensorEventHandler::Create(SensorEventHandler** place) noexcept {
    if (place == nullptr) return E_POINTER;
    *place = nullptr;
    SensorEventHandler* handler = new (std::nothrow) SensorEventHandler();
    if (handler == nullptr) return E_OUTOFMEMORY;
    *place = handler;
    return S_OK;
}

SensorEventHandler::SensorEventHandler() noexcept { TheModule().Lock(); }

SensorEventHandler::~SensorEventHandler() { TheModule().Unlock(); }

HRESULT STDMETHODCALLTYPE SensorEventHandler::QueryInterface(REFIID iid, void** place) {
    if (place == nullptr) return E_POINTER;
    if (iid == IID_IUnknownInterface || iid == IID_ISensorEvents) {
        AddRef();
        *place = static_cast<ISensorEvents*>(this);
        return S_OK;
    }
    *place = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE SensorEventHandler::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG STDMETHODCALLTYPE SensorEventHandler::Release() {
    const ULONG remaining = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0) {
        // The module stays locked while the object is torn down, as the COM object wrappers of
        // the platform's class library do.
        TheModule().Lock();
        delete this;
        TheModule().Unlock();
    }
    return remaining;
}

HRESULT STDMETHODCALLTYPE SensorEventHandler::OnStateChanged(ISensor* sensor, SensorState state) {
    record_->delivery.Run([&]() noexcept { LogLine("%s(%p, %d)", "SensorEventHandler::OnStateChanged", sensor, state); });
    return S_OK;
}

// OnDataUpdated, the sample path, is defined with ReadAccelerometerSample in
// accelerometer_sample.cpp, so that it runs the decoding without a call.

HRESULT STDMETHODCALLTYPE SensorEventHandler::OnEvent(ISensor* sensor, REFGUID eventId,
                                                      IPortableDeviceValues* eventData) {
    record_->delivery.Run([&]() noexcept {
        const GUID eventCopy = eventId;
        LogLine("%s(%p, %p, %p)", "SensorEventHandler::OnEvent", sensor, &eventCopy, eventData);
    });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SensorEventHandler::OnLeave(REFSENSOR_ID) {
    record_->delivery.Run([this]() noexcept { LogLine("Sensor %d has disappeared", record_->handle); });
    return S_OK;
}

}  // namespace vsn
