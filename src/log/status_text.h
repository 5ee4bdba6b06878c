// StatusText: owns a text that the system allocated in local memory (FormatMessageA's buffer
// or HResultText's fallback), and frees it with LocalFree. Made for one log call:
//   LogLine("Cannot get sensor state: %s", HResultText(hr));
// The temporary lives until the line has been formatted and delivered.
#pragma once

#include "vsn/platform.h"

namespace vsn {

class StatusText {
public:
    StatusText() noexcept = default;
    explicit StatusText(char* text) noexcept : text_(text) {}
    StatusText(StatusText&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    StatusText& operator=(StatusText&& other) noexcept {
        if (this != &other) {
            Free();
            text_ = other.text_;
            other.text_ = nullptr;
        }
        return *this;
    }
    StatusText(const StatusText&) = delete;
    StatusText& operator=(const StatusText&) = delete;
    ~StatusText() { Free(); }

    // The text, or null when none could be had (a "%s" prints that as "(null)").
    const char* get() const noexcept { return text_; }

private:
    void Free() noexcept {
        if (text_ != nullptr) LocalFree(text_);
        text_ = nullptr;
    }

    char* text_ = nullptr;
};

// Makes a StatusText a text argument of LogLine's "%s".
inline const char* NarrowText(const StatusText& text) noexcept { return text.get(); }

// The system's one-line text for a status, or a fallback ("IDispatch error #N",
// "Unknown error 0xN"); empty only when not even the fallback's 32 bytes could be allocated.
StatusText HResultText(HRESULT status) noexcept;

}  // namespace vsn
