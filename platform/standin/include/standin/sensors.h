// Sensor API interfaces, each with its interface id. Other identifier values
// (CLSIDs, property keys, sensor types) are the library's own.
#pragma once

#include "standin/com.h"
#include "standin/portable_device.h"

// Declares the interfaces through which a program finds sensors, reads them and hears about
// changes. ISensorManager is the way in: it returns a single ISensor by id, or an
// ISensorCollection by category or type. A sensor then gives its properties, its state and,
// through GetData, an ISensorDataReport with a timestamp and values. Notifications run the other
// way: the program implements ISensorEvents and hands it to a sensor with SetEventSink.
typedef GUID SENSOR_ID;
typedef GUID SENSOR_TYPE_ID;
typedef GUID SENSOR_CATEGORY_ID;
typedef const GUID& REFSENSOR_ID;
typedef const GUID& REFSENSOR_TYPE_ID;
typedef const GUID& REFSENSOR_CATEGORY_ID;

// Values run from 0 to 5, and SENSOR_STATE_MAX equals the last state rather than one past it, so a
// range check uses <=. READY is 0, so a zero-initialized variable reads as ready; check GetState's
// result before using it.
enum SensorState {
    SENSOR_STATE_MIN = 0,
    SENSOR_STATE_READY = SENSOR_STATE_MIN,
    SENSOR_STATE_NOT_AVAILABLE = SENSOR_STATE_READY + 1,
    SENSOR_STATE_NO_DATA = SENSOR_STATE_NOT_AVAILABLE + 1,
    SENSOR_STATE_INITIALIZING = SENSOR_STATE_NO_DATA + 1,
    SENSOR_STATE_ACCESS_DENIED = SENSOR_STATE_INITIALIZING + 1,
    SENSOR_STATE_ERROR = SENSOR_STATE_ACCESS_DENIED + 1,
    SENSOR_STATE_MAX = SENSOR_STATE_ERROR,
};

// Needed ahead of its definition because ISensor takes a sink pointer while the sink's methods
// take an ISensor.
struct ISensorEvents;
struct ISensorManagerEvents;

struct ISensorDataReport : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTimestamp(SYSTEMTIME* pTimeStamp) = 0;
    // Fills the caller's PROPVARIANT; check vt before reading a member, and release it with
    // PropVariantClear.
    virtual HRESULT STDMETHODCALLTYPE GetSensorValue(REFPROPERTYKEY pKey, PROPVARIANT* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSensorValues(IPortableDeviceKeyCollection* pKeys,
                                                      IPortableDeviceValues** ppValues) = 0;
};
STANDIN_INTERFACE_ID(ISensorDataReport, 0x0AB9DF9B, 0xC4B5, 0x4796, 0x88, 0x98, 0x04, 0x70, 0x70, 0x6A, 0x2E, 0x1D)

struct ISensor : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetID(SENSOR_ID* pID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCategory(SENSOR_CATEGORY_ID* pSensorCategory) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetType(SENSOR_TYPE_ID* pSensorType) = 0;
    // The name is a BSTR, so the caller frees it with SysFreeString, not CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE GetFriendlyName(BSTR* pFriendlyName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperty(REFPROPERTYKEY key, PROPVARIANT* pProperty) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperties(IPortableDeviceKeyCollection* pKeys,
                                                    IPortableDeviceValues** ppProperties) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSupportedDataFields(IPortableDeviceKeyCollection** ppDataFields) = 0;
    // The outcome is reported per property in the ppResults bag, so the HRESULT alone does not
    // tell which settings were taken.
    virtual HRESULT STDMETHODCALLTYPE SetProperties(IPortableDeviceValues* pProperties,
                                                    IPortableDeviceValues** ppResults) = 0;
    // Compare the answer with VARIANT_FALSE: true is -1 here, so a test against TRUE (1) would
    // fail.
    virtual HRESULT STDMETHODCALLTYPE SupportsDataField(REFPROPERTYKEY key, VARIANT_BOOL* pIsSupported) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetState(SensorState* pState) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetData(ISensorDataReport** ppDataReport) = 0;
    virtual HRESULT STDMETHODCALLTYPE SupportsEvent(REFGUID eventGuid, VARIANT_BOOL* pIsSupported) = 0;
    // Returns an array with its element count; the caller frees the array with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE GetEventInterest(GUID** ppValues, ULONG* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEventInterest(GUID* pValues, ULONG count) = 0;
    // Sensor and sink can hold references to each other, so pass null to detach the sink before
    // letting go of the sensor.
    virtual HRESULT STDMETHODCALLTYPE SetEventSink(ISensorEvents* pEvents) = 0;
};
STANDIN_INTERFACE_ID(ISensor, 0x5FA08F80, 0x2657, 0x458E, 0xAF, 0x75, 0x46, 0xF7, 0x3F, 0xA6, 0xAC, 0x5C)

struct ISensorCollection : IUnknown {
    // GetAt comes before GetCount here, the reverse of IPortableDeviceValues; the order fixes the
    // vtable slots (3 and 4), so do not align the two.
    virtual HRESULT STDMETHODCALLTYPE GetAt(ULONG ulIndex, ISensor** ppSensor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount(ULONG* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE Add(ISensor* pSensor) = 0;
    virtual HRESULT STDMETHODCALLTYPE Remove(ISensor* pSensor) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveByID(REFSENSOR_ID sensorID) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
};
STANDIN_INTERFACE_ID(ISensorCollection, 0x23571E11, 0xE545, 0x4DD8, 0xA3, 0x37, 0xB8, 0x9B, 0xF4, 0x4B, 0x10, 0xDF)

struct ISensorEvents : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnStateChanged(ISensor* pSensor, SensorState state) = 0;
    // Both pointers are borrowed for the duration of the call; a sink that keeps either one must
    // AddRef it.
    virtual HRESULT STDMETHODCALLTYPE OnDataUpdated(ISensor* pSensor, ISensorDataReport* pNewData) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEvent(ISensor* pSensor, REFGUID eventID, IPortableDeviceValues* pEventData) = 0;
    // Only the identifier arrives, not an ISensor, so a listener must match it against ids it
    // saved earlier with GetID.
    virtual HRESULT STDMETHODCALLTYPE OnLeave(REFSENSOR_ID ID) = 0;
};
STANDIN_INTERFACE_ID(ISensorEvents, 0x5D8DCC91, 0x4641, 0x47E7, 0xB7, 0xC3, 0xB7, 0x4F, 0x48, 0xA6, 0xC3, 0x91)

struct ISensorManager : IUnknown {
    // Category and type are both plain GUIDs, so passing a type here compiles and merely searches
    // for the wrong thing.
    virtual HRESULT STDMETHODCALLTYPE GetSensorsByCategory(REFSENSOR_CATEGORY_ID sensorCategory,
                                                           ISensorCollection** ppSensorsFound) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSensorsByType(REFSENSOR_TYPE_ID sensorType,
                                                       ISensorCollection** ppSensorsFound) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSensorByID(REFSENSOR_ID sensorID, ISensor** ppSensor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEventSink(ISensorManagerEvents* pEvents) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestPermissions(HWND hParent, ISensorCollection* pSensors, BOOL fModal) = 0;
};
STANDIN_INTERFACE_ID(ISensorManager, 0xBD77DB67, 0x45A8, 0x42DC, 0x8D, 0x00, 0x6D, 0xCF, 0x15, 0xF8, 0x37, 0x7A)
