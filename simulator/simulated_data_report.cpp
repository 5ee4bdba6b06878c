/*
 * Answers COM reads from one acceleration reading and the UTC time taken when the report was
 * constructed. UtcNow splits a single clock reading into SYSTEMTIME fields; the constructor calls
 * it once, so repeated GetTimestamp calls on a report agree. GetSensorValue picks an axis by
 * property key.
 */
#include "simulator/simulated_data_report.h"

#include <chrono>

#include "simulator/simulator_ids.h"

namespace vsn::sim {

SYSTEMTIME UtcNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Flooring to whole days leaves now - day as the time since midnight UTC: 13:05:09.250 splits
    // into hours 13, minutes 5, seconds 9 and subseconds 250.
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(floor<milliseconds>(now - day));
    SYSTEMTIME stamp{};
    stamp.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    stamp.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    stamp.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    // c_encoding runs from 0 for Sunday to 6 for Saturday, the numbering wDayOfWeek uses.
    stamp.wDayOfWeek = static_cast<WORD>(weekday(day).c_encoding());
    stamp.wHour = static_cast<WORD>(time.hours().count());
    stamp.wMinute = static_cast<WORD>(time.minutes().count());
    stamp.wSecond = static_cast<WORD>(time.seconds().count());
    stamp.wMilliseconds = static_cast<WORD>(time.subseconds().count());
    return stamp;
}

SimulatedDataReport::SimulatedDataReport(std::shared_ptr<Census> census, Acceleration acceleration,
                                         std::shared_ptr<CallFailures> failures)
    : ComObject(std::move(census), ObjectKind::DataReport, std::move(failures)),
      acceleration_(acceleration),
      timestamp_(UtcNow()) {}

HRESULT STDMETHODCALLTYPE SimulatedDataReport::GetTimestamp(SYSTEMTIME* timestamp) {
    if (timestamp == nullptr) return E_POINTER;
    *timestamp = timestamp_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedDataReport::GetSensorValue(REFPROPERTYKEY key, PROPVARIANT* value) {
    if (value == nullptr) return E_POINTER;
    // Set to VT_EMPTY before anything can fail, so the caller may clear it after an error too;
    // whatever it held before is overwritten without being released.
    PropVariantInit(value);
    if (const HRESULT failed = Injected(Call::GetSensorValue); FAILED(failed)) return failed;
    const double* axis = SameKey(key, VSN_SENSOR_DATA_TYPE_ACCELERATION_X_G)   ? &acceleration_.x
                         : SameKey(key, VSN_SENSOR_DATA_TYPE_ACCELERATION_Y_G) ? &acceleration_.y
                         : SameKey(key, VSN_SENSOR_DATA_TYPE_ACCELERATION_Z_G) ? &acceleration_.z
                                                                               : nullptr;
    if (axis == nullptr) return kNotFound;
    value->vt = VT_R8;
    value->dblVal = *axis;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimulatedDataReport::GetSensorValues(IPortableDeviceKeyCollection*, IPortableDeviceValues**) {
    return E_NOTIMPL;
}

}  // namespace vsn::sim
