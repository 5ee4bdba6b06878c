// FormatMessageA over a table of texts that tests fill, and LocalAlloc.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "standin/system.h"
#include "standin/testing.h"

namespace {

struct MessageTable {
    std::mutex mutex;
    std::map<DWORD, std::string> texts;
};
// Allocated on first use and never deleted, so the table still exists for calls made while static
// objects are being destroyed.
MessageTable& Messages() {
    static MessageTable* table = new MessageTable;
    return *table;
}

std::atomic<int> g_fail_local_alloc{0};
std::atomic<LONG> g_local_allocations{0};

constexpr DWORD kRequiredFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM;
constexpr DWORD kAllowedFlags = kRequiredFlags | FORMAT_MESSAGE_IGNORE_INSERTS;

}  // namespace

extern "C" {

DWORD FormatMessageA(DWORD dwFlags, LPCVOID /*lpSource*/, DWORD dwMessageId, DWORD /*dwLanguageId*/, LPSTR lpBuffer,
                     DWORD /*nSize*/, va_list* /*Arguments*/) {
    // Both required flags must be present and only FORMAT_MESSAGE_IGNORE_INSERTS may join them;
    // anything else returns 0 with lpBuffer untouched.
    if ((dwFlags & kRequiredFlags) != kRequiredFlags || (dwFlags & ~kAllowedFlags) != 0) return 0;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is really the address of a pointer that
    // receives the block. It is set to null before the lookup, so every later failure leaves null
    // there.
    auto* out = reinterpret_cast<LPSTR*>(lpBuffer);
    if (out == nullptr) return 0;
    *out = nullptr;
    try {
        MessageTable& table = Messages();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.texts.find(dwMessageId);
        if (it == table.texts.end()) return 0;
        const std::string& text = it->second;
        // One byte more than the text, for the terminator, which the returned length leaves out:
        // "abc" takes 4 bytes and returns 3. The caller owns the block and gives it back with
        // LocalFree.
        auto* copy = static_cast<LPSTR>(LocalAlloc(LMEM_FIXED, text.size() + 1));
        if (copy == nullptr) return 0;
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *out = copy;
        return static_cast<DWORD>(text.size());
    } catch (...) {
        // No exception may cross the C interface; *out is still null here.
        return 0;
    }
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    if ((uFlags & ~static_cast<UINT>(LMEM_ZEROINIT)) != LMEM_FIXED) return nullptr;
    if (g_fail_local_alloc.load() != 0) return nullptr;
    // malloc(0) may return null, which a caller would take for a failure, so an empty request gets
    // one byte.
    SIZE_T size = uBytes == 0 ? 1 : uBytes;
    void* block = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
    if (block != nullptr) ++g_local_allocations;
    return block;
}

HLOCAL LocalFree(HLOCAL hMem) {
    if (hMem != nullptr) {
        std::free(hMem);
        --g_local_allocations;
    }
    return nullptr;
}

void StandinSetSystemMessage(HRESULT id, const char* text) {
    try {
        MessageTable& table = Messages();
        std::lock_guard<std::mutex> lock(table.mutex);
        // A null or empty text removes the entry, so FormatMessageA then returns 0 for this id
        // instead of allocating an empty string.
        if (text == nullptr || *text == '\0') {
            table.texts.erase(static_cast<DWORD>(id));
        } else {
            table.texts[static_cast<DWORD>(id)] = text;
        }
    } catch (...) {}
}

void StandinClearSystemMessages(void) {
    try {
        MessageTable& table = Messages();
        std::lock_guard<std::mutex> lock(table.mutex);
        table.texts.clear();
    } catch (...) {}
}

void StandinFailLocalAlloc(int fail) { g_fail_local_alloc.store(fail); }

LONG StandinLocalAllocations(void) { return g_local_allocations.load(); }

}  // extern "C"
