/*
 * Keeps the one table of entry points through which the runtime calls the phone, and stands in for
 * whatever that table lacks. SimPhone reads an atomic pointer that starts at a table of fallbacks
 * and moves to a completed copy at each registration, so callers need neither a lock nor a null
 * test. Each fallback reports its service through Absent, which logs it the first time, and then
 * gives the failure result that its callers already handle. Registration may happen while other
 * threads are calling, because replaced tables are kept.
 */
#include "SimPhoneServices.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <forward_list>
#include <mutex>

#include "SimTrace.h"

namespace {

// The services whose absence is logged, once each.
enum class Service : unsigned {
    // The values index both kServiceNames and g_logged, so a new service goes before Count and its
    // name at the same position in the list: Storage is 6 and picks "storage write-back".
    Heap,
    WapSettings,
    MessageStore,
    HeaderCodec,
    UiEvents,
    DeviceFigures,
    Storage,
    Count
};
constexpr const char* kServiceNames[] = {"browser heap",     "WAP settings store", "message store", "WSP header codec",
                                         "UI event post",    "device figures",     "storage write-back"};
std::atomic<bool> g_logged[static_cast<unsigned>(Service::Count)];

void Absent(Service service) {
    const auto index = static_cast<unsigned>(service);
    // The exchange sets the flag and reads its old value in one step, so of several threads
    // arriving together just one sees false and logs.
    if (g_logged[index].exchange(true)) return;
    char line[128];
    std::snprintf(line, sizeof line, "SimPhoneServices: no %s registered, answered as without it",
                  kServiceNames[index]);
    SimTraceWrite(line);
}

void* NoAlloc(std::size_t) {
    Absent(Service::Heap);
    return nullptr;
}
void NoFree(void*) { Absent(Service::Heap); }
void NoCopy(void*, const void*, std::size_t) { Absent(Service::Heap); }
RZ_Buffer* NoBufferNew(std::uint32_t) {
    Absent(Service::Heap);
    return nullptr;
}
void NoBufferFree(RZ_Buffer*) { Absent(Service::Heap); }

int NoActiveSet(std::uint8_t, std::uint8_t*) {
    Absent(Service::WapSettings);
    return -1;
}
// The out pointer is cleared as well as failing, so a caller that looks at the record despite the
// -1 finds null, not an uninitialised pointer.
int NoReadSet(std::uint8_t, std::uint8_t, std::uint8_t** record) {
    Absent(Service::WapSettings);
    if (record) *record = nullptr;
    return -1;
}
int NoWriteSet(std::uint8_t, std::uint8_t, std::uint8_t*) {
    Absent(Service::WapSettings);
    return -1;
}
int NoReadSetField(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t** record) {
    Absent(Service::WapSettings);
    if (record) *record = nullptr;
    return -1;
}
int NoWriteSetField(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t*) {
    Absent(Service::WapSettings);
    return -1;
}
int NoReadString(std::uint16_t, char** text) {
    Absent(Service::WapSettings);
    if (text) *text = nullptr;
    return -1;
}
int NoWriteString(std::uint16_t, const char*, std::uint16_t) {
    Absent(Service::WapSettings);
    return -1;
}
void NoWapFree(void*) { Absent(Service::WapSettings); }

bool NoStoreOpen() {
    Absent(Service::MessageStore);
    return false;
}
// 0 is the result the interface reserves for a missing store.
int NoStoreReceive(int, const std::uint8_t*, std::size_t) {
    Absent(Service::MessageStore);
    return 0;
}

std::uint32_t NoDecode(const std::uint8_t*, std::uint16_t, std::uint32_t, const HC_CodePage*, std::uint32_t,
                       std::uint32_t, char*, std::uint32_t* outputSize) {
    Absent(Service::HeaderCodec);
    // The caller passes its capacity in here; left alone, it would read as the length of decoded
    // text. The 1 returned below is odd, hence an error.
    if (outputSize) *outputSize = 0;
    return 1;
}
std::uint32_t NoEncode(const char*, const HC_CodePage*, std::uint32_t, std::uint32_t, std::uint8_t*,
                       std::uint32_t* outputSize) {
    Absent(Service::HeaderCodec);
    if (outputSize) *outputSize = 0;
    return 1;
}

void* NoBlockAlloc(std::size_t) {
    Absent(Service::UiEvents);
    return nullptr;
}
void NoBlockFree(void*) { Absent(Service::UiEvents); }
int NoPost(std::uint16_t, SimWord, SimWord, SimWord) {
    Absent(Service::UiEvents);
    // Non-zero means not posted, so the argument blocks still belong to the caller.
    return -1;
}

void NoHeapFigures(std::uint32_t* allocated, std::uint32_t* free) {
    Absent(Service::DeviceFigures);
    if (allocated) *allocated = 0;
    if (free) *free = 0;
}
bool NoFlashFree(std::uint32_t* bytes) {
    Absent(Service::DeviceFigures);
    if (bytes) *bytes = 0;
    return false;
}
// Shares the flash fallback: size 0, false, and the same single log line for the device figures.
bool NoFolderSize(std::uint32_t, std::uint32_t* bytes) { return NoFlashFree(bytes); }

bool NoCheckpoint() {
    Absent(Service::Storage);
    return false;
}

// Filled by position, so the order must follow the struct's fields. The compiler would not notice
// a swap of entries with equal signatures, such as NoFree and NoWapFree.
const SimPhoneServices kNoServices = {
    NoAlloc,      NoFree,        NoCopy,         NoBufferNew,   NoBufferFree,   NoActiveSet, NoReadSet,
    NoWriteSet,   NoReadSetField, NoWriteSetField, NoReadString, NoWriteString, NoWapFree,   NoStoreOpen,
    NoStoreReceive, NoDecode,    NoEncode,       NoBlockAlloc,  NoBlockFree,    NoPost,
    NoHeapFigures, NoFlashFree,  NoFolderSize,  NoCheckpoint,
};

// Every table ever installed stays: a caller may still be inside an entry
// of the one before. Tables are installed a few times per process.
std::mutex g_lock;
// A list node never moves, so the address published in g_services stays valid as more tables are
// added in front.
std::forward_list<SimPhoneServices> g_installed;
std::atomic<const SimPhoneServices*> g_services{&kNoServices};

template <class Entry>
void Fill(Entry& entry, Entry fallback) {
    if (!entry) entry = fallback;
}

}  // namespace

std::uint16_t WapSettWord(const std::uint8_t* record, std::size_t index) {
    std::uint16_t value;
    // Copied bytewise because a byte record need not be aligned for 16-bit access. Word 10, the
    // proxy port, occupies bytes 20 and 21. The index is not checked: a 52-byte set has words 0 to
    // 25.
    std::memcpy(&value, record + 2 * index, 2);
    return value;
}

void WapSettSetWord(std::uint8_t* record, std::size_t index, std::uint16_t value) {
    std::memcpy(record + 2 * index, &value, 2);
}

void SimPhoneServicesRegister(const SimPhoneServices* services) {
    if (!services) {
        g_services.store(&kNoServices, std::memory_order_release);
        return;
    }
    // The gaps are filled in a private copy before it is published, so no reader meets a null
    // entry and the caller's table need not outlive the call.
    SimPhoneServices table = *services;
    const SimPhoneServices& none = kNoServices;
    Fill(table.heapAlloc, none.heapAlloc);
    Fill(table.heapFree, none.heapFree);
    Fill(table.heapCopy, none.heapCopy);
    Fill(table.bufferNew, none.bufferNew);
    Fill(table.bufferFree, none.bufferFree);
    Fill(table.wapActiveSet, none.wapActiveSet);
    Fill(table.wapReadSet, none.wapReadSet);
    Fill(table.wapWriteSet, none.wapWriteSet);
    Fill(table.wapReadSetField, none.wapReadSetField);
    Fill(table.wapWriteSetField, none.wapWriteSetField);
    Fill(table.wapReadString, none.wapReadString);
    Fill(table.wapWriteString, none.wapWriteString);
    Fill(table.wapFree, none.wapFree);
    Fill(table.messageStoreOpen, none.messageStoreOpen);
    Fill(table.messageStoreReceive, none.messageStoreReceive);
    Fill(table.headersDecode, none.headersDecode);
    Fill(table.headersEncode, none.headersEncode);
    Fill(table.uiEventBlockAlloc, none.uiEventBlockAlloc);
    Fill(table.uiEventBlockFree, none.uiEventBlockFree);
    Fill(table.uiEventPost, none.uiEventPost);
    Fill(table.heapFigures, none.heapFigures);
    Fill(table.flashFree, none.flashFree);
    Fill(table.storageCheckpoint, none.storageCheckpoint);
    Fill(table.folderSize, none.folderSize);
    std::lock_guard<std::mutex> lock(g_lock);
    g_installed.push_front(table);
    // Stored while the lock is still held, so front() is the table just added. The release pairs
    // with the acquire in SimPhone, which makes the filled entries visible along with the pointer.
    g_services.store(&g_installed.front(), std::memory_order_release);
}

const SimPhoneServices& SimPhone() { return *g_services.load(std::memory_order_acquire); }

void SimPhoneServicesResetForTest() {
    // Clears the log flags only; the installed table stays in use.
    for (std::atomic<bool>& logged : g_logged) logged.store(false);
}
