/*
 * Asks the Windows Sensor API for its 3D accelerometers and turns the answer into lines of text.
 * ListAccelerometers enters a COM apartment, walks the sensor collection and has Describe read
 * each sensor, keeping a separate HRESULT for each property, so that one unreadable property costs
 * a cell and not the sensor. A failure of the enumeration itself empties the list and records the
 * status. ListingLines makes no COM call: it works from the listing alone, and gives either one
 * line of explanation or a heading and a padded table.
 */
#include "demo/host/accelerometer_list.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "com/com_holders.h"
#include "com/identifiers.h"

namespace vsn::demo {

namespace {

// HRESULT_FROM_WIN32(ERROR_NOT_FOUND): what GetSensorsByType answers when there is none.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);

// The calling thread in the multithreaded apartment, where the service's class objects are
// reached, for the object's lifetime; it leaves only if it joined.
class Apartment {
public:
    Apartment() : joined_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~Apartment() {
        // S_FALSE means the thread was already initialised this way, but it still adds a count
        // that must be balanced. RPC_E_CHANGED_MODE, the answer on a single-threaded apartment's
        // thread, adds none, so uninitialising then would undo someone else's count.
        if (joined_ == S_OK || joined_ == S_FALSE) CoUninitialize();
    }
    // A copy would uninitialise twice for one CoInitializeEx.
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

private:
    HRESULT joined_;
};

Reading<std::string> TextProperty(ISensor& sensor, const PROPERTYKEY& key) {
    PropVariant value;
    Reading<std::string> reading;
    reading.status = sensor.GetProperty(key, value.Put());
    if (FAILED(reading.status)) return reading;
    if (const WCHAR* text = value.WideStringOrNull()) {
        reading.value = Utf8(text);
    } else {
        // The read succeeded but gave no string; a failure code replaces the success, so that the
        // cell shows why it has no text.
        reading.status = DISP_E_TYPEMISMATCH;
    }
    return reading;
}

// A VT_UI4 as the Sensor API gives it, or any other unsigned or signed integer that fits.
Reading<std::uint32_t> IntervalProperty(ISensor& sensor) {
    PropVariant value;
    Reading<std::uint32_t> reading;
    reading.status = sensor.GetProperty(VSN_SENSOR_PROPERTY_MIN_REPORT_INTERVAL, value.Put());
    if (FAILED(reading.status)) return reading;
    const PROPVARIANT& number = value.get();
    // Stays -1 for a type not handled below and for a VT_UI8, so the range check after the switch
    // leaves the value alone.
    std::int64_t signedValue = -1;
    switch (number.vt) {
        // The unsigned types of up to 32 bits always fit and return at once; the others need a
        // range check.
        case VT_UI4: reading.value = number.ulVal; return reading;
        case VT_UI2: reading.value = number.uiVal; return reading;
        case VT_UI1: reading.value = number.bVal; return reading;
        case VT_UINT: reading.value = number.uintVal; return reading;
        case VT_UI8:
            if (number.uhVal.QuadPart <= UINT32_MAX) reading.value = static_cast<std::uint32_t>(number.uhVal.QuadPart);
            break;
        case VT_I4: signedValue = number.lVal; break;
        case VT_INT: signedValue = number.intVal; break;
        case VT_I8: signedValue = number.hVal.QuadPart; break;
        default: break;
    }
    // A VT_I4 of 20 passes as 20; a VT_I4 of -1 or a VT_I8 of 4294967296 leaves the value empty
    // and ends as a type mismatch.
    if (signedValue >= 0 && signedValue <= INT64_C(0xFFFFFFFF)) reading.value = static_cast<std::uint32_t>(signedValue);
    if (!reading.value) reading.status = DISP_E_TYPEMISMATCH;
    return reading;
}

AccelerometerInfo Describe(ISensor& sensor) {
    AccelerometerInfo info;
    Bstr name;
    info.name.status = sensor.GetFriendlyName(name.Put());
    // Utf8 reads through its argument, so a null name must be replaced before the call.
    if (SUCCEEDED(info.name.status)) info.name.value = Utf8(name.get() != nullptr ? name.get() : VSN_WIDE(""));
    info.vendor = TextProperty(sensor, VSN_SENSOR_PROPERTY_MANUFACTURER);
    info.model = TextProperty(sensor, VSN_SENSOR_PROPERTY_MODEL);
    SensorState state = SENSOR_STATE_ERROR;
    info.state.status = sensor.GetState(&state);
    if (SUCCEEDED(info.state.status)) {
        // As a number: a platform may answer one that SensorState does not name.
        std::int32_t number = 0;
        // The memcpy takes the enum's bytes as they are, so both sides must be equally wide.
        static_assert(sizeof number == sizeof state);
        std::memcpy(&number, &state, sizeof number);
        info.state.value = number;
    }
    info.minimumIntervalMs = IntervalProperty(sensor);
    return info;
}

// Ten characters and the null, which fit the buffer: kNotFound gives "0x80070490".
std::string Hex(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<std::uint32_t>(status));
    return text;
}

// Calls show only when there is a value; a property of the wrong type reads "? (0x80020005)".
template <typename T, typename Show>
std::string Cell(const Reading<T>& reading, Show show) {
    return reading.value ? show(*reading.value) : "? (" + Hex(reading.status) + ")";
}

// Appends one code point as UTF-8: the first byte tells the length, each later one carries six
// bits. 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, that is C3 A9. The code must be at most 0x10FFFF
// and no surrogate, which Utf8 ensures.
void AppendEncoded(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Columns on the screen: one per code point, not per byte of its UTF-8.
std::size_t Width(const std::string& text) {
    std::size_t width = 0;
    // Bytes of the form 10xxxxxx continue a code point and add nothing, so C3 A9 counts as one.
    for (const char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

}  // namespace

// Needs a non-null, null-terminated string.
std::string Utf8(const WCHAR* text) {
    std::string out;
    for (const WCHAR* at = text; *at != 0; ++at) {
        const auto unit = static_cast<std::uint32_t>(static_cast<std::uint16_t>(*at));
        if (unit >= 0xD800 && unit < 0xDC00) {
            // At the end of the text this reads the terminating null, which is no low surrogate,
            // so the loop never passes it.
            const auto next = static_cast<std::uint32_t>(static_cast<std::uint16_t>(at[1]));
            if (next >= 0xDC00 && next < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendEncoded(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++at;
                continue;
            }
        }
        // A surrogate without its partner has no UTF-8 form and becomes the replacement character
        // U+FFFD.
        AppendEncoded(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return out;
}

std::string SensorStateName(std::int32_t state) {
    switch (state) {
        case SENSOR_STATE_READY: return "ready";
        case SENSOR_STATE_NOT_AVAILABLE: return "not available";
        case SENSOR_STATE_NO_DATA: return "no data";
        case SENSOR_STATE_INITIALIZING: return "initializing";
        case SENSOR_STATE_ACCESS_DENIED: return "access denied";
        case SENSOR_STATE_ERROR: return "error";
        // A number the enum does not name is still shown, as in "state 42".
        default: return "state " + std::to_string(state);
    }
}

AccelerometerListing ListAccelerometers() {
    // Declared before the COM pointers so that it is destroyed after them: they must be released
    // before CoUninitialize.
    const Apartment apartment;
    AccelerometerListing listing;
    const auto fail = [&](AccelerometerListing::Outcome outcome, const char* call, HRESULT status) {
        listing.outcome = outcome;
        listing.failedCall = call;
        listing.status = status;
        // Drops the sensors already described, so a failure midway never returns a partial list.
        listing.sensors.clear();
        return listing;
    };
    // Declared in this order so that the sensor goes before the collection, and both before the
    // manager.
    ComPtr<ISensorManager> manager;
    ComPtr<ISensorCollection> collection;
    ComPtr<ISensor> sensor;
    HRESULT status = WithObject(
        CoCreateInstance(VSN_CLSID_SensorManager, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(manager.Put())), manager);
    if (FAILED(status)) {
        return fail(AccelerometerListing::Outcome::NoService, "CoCreateInstance(SensorManager)", status);
    }
    status = WithObject(manager->GetSensorsByType(VSN_SENSOR_TYPE_ACCELEROMETER_3D, collection.Put()), collection);
    // kNotFound is itself a failure code, so this test must come before FAILED.
    if (status == kNotFound) return fail(AccelerometerListing::Outcome::NoneOffered, nullptr, status);
    if (FAILED(status)) return fail(AccelerometerListing::Outcome::Failed, "ISensorManager::GetSensorsByType", status);
    ULONG count = 0;
    status = collection->GetCount(&count);
    if (FAILED(status)) return fail(AccelerometerListing::Outcome::Failed, "ISensorCollection::GetCount", status);
    for (ULONG index = 0; index < count; ++index) {
        status = WithObject(collection->GetAt(index, sensor.Put()), sensor);
        if (FAILED(status)) return fail(AccelerometerListing::Outcome::Failed, "ISensorCollection::GetAt", status);
        listing.sensors.push_back(Describe(*sensor.get()));
        // Releases this sensor before the next GetAt fills the same holder.
        sensor.Reset();
    }
    // An empty collection counts the same as kNotFound, so no table without rows is printed.
    if (listing.sensors.empty()) listing.outcome = AccelerometerListing::Outcome::NoneOffered;
    return listing;
}

std::vector<std::string> ListingLines(const AccelerometerListing& listing) {
    using Outcome = AccelerometerListing::Outcome;
    // failedCall is null when no call is to blame, and a std::string must not be built from null.
    const std::string call = listing.failedCall != nullptr ? listing.failedCall : "";
    switch (listing.outcome) {
        case Outcome::NoService:
            return {"no accelerometer: the platform has no sensor service here (" + call + " answered " +
                    Hex(listing.status) + ")"};
        case Outcome::NoneOffered: return {"no accelerometer: the sensor service offers none"};
        case Outcome::Failed:
            return {"the accelerometers cannot be listed: " + call + " answered " + Hex(listing.status)};
        case Outcome::Listed: break;
    }
    const auto text = [](const std::string& value) { return value; };
    // The headings are a row like the others, so they count towards the widths; every row needs
    // the same six cells.
    std::vector<std::vector<std::string>> rows = {{"#", "name", "vendor", "model", "state", "minimum interval"}};
    for (std::size_t index = 0; index < listing.sensors.size(); ++index) {
        const AccelerometerInfo& sensor = listing.sensors[index];
        rows.push_back({std::to_string(index + 1), Cell(sensor.name, text), Cell(sensor.vendor, text),
                        Cell(sensor.model, text), Cell(sensor.state, SensorStateName),
                        Cell(sensor.minimumIntervalMs, [](std::uint32_t ms) { return std::to_string(ms) + " ms"; })});
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            // Taking the maximum here also keeps the unsigned subtraction in the padding below
            // from wrapping.
            widths[column] = std::max(widths[column], Width(row[column]));
        }
    }
    const std::size_t count = listing.sensors.size();
    std::vector<std::string> lines = {std::to_string(count) + (count == 1 ? " accelerometer:" : " accelerometers:")};
    for (const auto& row : rows) {
        std::string line = " ";
        for (std::size_t column = 0; column < row.size(); ++column) {
            // Indents the first column and is the second of the two spaces between columns. In a
            // column 6 wide, a cell of 4 gets 6 - 4 + 1 = 3 spaces after it, and this one makes 4:
            // two of padding, two of gap.
            line += ' ';
            line += row[column];
            // Two spaces between columns, none after the last.
            if (column + 1 < row.size()) line.append(widths[column] - Width(row[column]) + 1, ' ');
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace vsn::demo
