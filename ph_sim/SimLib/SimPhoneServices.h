// The runtime's way up to the phone's own services: the browser's heap, the
// WAP settings store, the message store, the WSP header codec, simple events
// to the UI task, device figures and the write-back of the phone's stores. The phone side lives above the runtime and registers
// one table of entry points at start-up (its entry does so before it binds
// itself to the runtime); until then, and for every
// entry it leaves empty, the runtime logs once per service and answers as if
// the service were not there: no memory, no settings set, no store, headers
// that do not decode, events not posted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"

// The browser's byte buffer, as the runtime fills it.
struct RZ_Buffer {
    std::uint32_t length;
    std::uint32_t capacity;
    std::uint8_t* data;
};

// A browser settings set of the WAP settings store (type 0): a byte record
// with 16-bit words in host order, and its field-1 record (the data call).
constexpr std::size_t WAPSETT_SET_BYTES = 52;
constexpr std::size_t WAPSETT_FIELD_BYTES = 14;
constexpr std::size_t WAPSETT_CONNECTION_TYPE = 0;  // byte
constexpr std::size_t WAPSETT_HOME_PAGE_ID = 1;     // 16-bit word index
constexpr std::size_t WAPSETT_NAME_ID = 2;          // 16-bit word index
constexpr std::size_t WAPSETT_PROXY_HOST_ID = 9;    // 16-bit word index
constexpr std::size_t WAPSETT_PROXY_PORT = 10;      // 16-bit word index
constexpr std::size_t WAPSETT_PROXY_SWITCH = 50;    // byte: 0 = the proxy is used
constexpr std::size_t WAPSETT_SECURITY = 51;        // byte
constexpr std::size_t WAPSETT_FIELD_GATEWAY_ID = 3; // 16-bit word index of field 1

// 16-bit word `index` of a settings record (host order).
std::uint16_t WapSettWord(const std::uint8_t* record, std::size_t index);
void WapSettSetWord(std::uint8_t* record, std::size_t index, std::uint16_t value);

// A code page of the WSP header codec beyond its own (the runtime names none).
struct HC_CodePage;

struct SimPhoneServices {
    // The browser's heap and byte buffers (null: no memory).
    void* (*heapAlloc)(std::size_t size);
    void (*heapFree)(void* pointer);
    void (*heapCopy)(void* destination, const void* source, std::size_t length);
    RZ_Buffer* (*bufferNew)(std::uint32_t capacity);
    void (*bufferFree)(RZ_Buffer* buffer);

    // The WAP settings store; 0 on success. A read hands out an allocated
    // copy that the caller frees with wapFree or hands back to the matching
    // write, which frees it.
    int (*wapActiveSet)(std::uint8_t type, std::uint8_t* index);
    int (*wapReadSet)(std::uint8_t type, std::uint8_t index, std::uint8_t** record);
    int (*wapWriteSet)(std::uint8_t type, std::uint8_t index, std::uint8_t* record);
    int (*wapReadSetField)(std::uint8_t type, std::uint8_t index, std::uint8_t field, std::uint8_t** record);
    int (*wapWriteSetField)(std::uint8_t type, std::uint8_t index, std::uint8_t field, std::uint8_t* record);
    // An allocated 8-bit copy of a string setting.
    int (*wapReadString)(std::uint16_t id, char** text);
    // Stores the text as the string setting, cut to `maximum` characters.
    int (*wapWriteString)(std::uint16_t id, const char* text, std::uint16_t maximum);
    void (*wapFree)(void* pointer);

    // The message store: whether one exists now, and hands it a message
    // (`kind` 32 for an MMS PDU); the store's result, 0 when there is no
    // store.
    bool (*messageStoreOpen)();
    int (*messageStoreReceive)(int kind, const std::uint8_t* pdu, std::size_t length);

    // The WSP header codec. Decoding writes "Name: value" lines ended by
    // CR LF (flags bit 0: the block has no leading Content-Type value; bit 1:
    // stop at the first header that fails); encoding takes NUL-terminated
    // lines (flags bit 0: Content-Type as any header, else its value first).
    // `outputLength` holds the output's capacity and receives the length.
    // Results: 0 success, odd an error, even non-zero success with warnings.
    std::uint32_t (*headersDecode)(const std::uint8_t* input, std::uint16_t inputLength, std::uint32_t bodyLength,
                                   const HC_CodePage* pages, std::uint32_t pageCount, std::uint32_t flags,
                                   char* output, std::uint32_t* outputLength);
    std::uint32_t (*headersEncode)(const char* text, const HC_CodePage* pages, std::uint32_t pageCount,
                                   std::uint32_t flags, std::uint8_t* output, std::uint32_t* outputLength);

    // Simple events from host threads to the UI task, and the phone memory
    // blocks that carry their arguments; a post gives 0 when posted (the UI
    // task then owns the blocks).
    void* (*uiEventBlockAlloc)(std::size_t length);
    void (*uiEventBlockFree)(void* block);
    int (*uiEventPost)(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3);

    // Figures of the device information, on the UI task: the phone heap's
    // allocated and free bytes, the flash drive's free bytes and the total
    // size of a fixed folder with its sub-folders (false when unknown).
    void (*heapFigures)(std::uint32_t* allocated, std::uint32_t* free);
    bool (*flashFree)(std::uint32_t* bytes);
    bool (*folderSize)(std::uint32_t folder, std::uint32_t* bytes);

    // Writes the phone's stores (permanent memory, flash drive) back into
    // their files and syncs them: a shutdown, a window close, a reset. Any
    // thread, a bounded wait; false when a store could not be written back.
    bool (*storageCheckpoint)();
};

// Installs the phone's services (null: back to none). The table is copied;
// its empty entries answer as if the service were not there.
void SimPhoneServicesRegister(const SimPhoneServices* services);
// The installed services; never null, every entry set.
const SimPhoneServices& SimPhone();
// Test hook: every absent service is logged again on its next call.
void SimPhoneServicesResetForTest();
