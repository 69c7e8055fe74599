// The callback table the WIM server hands the WIM interface core at start:
// the core, the card operations and the TLS operations report through it.
// 35 entries in a fixed order, then a null entry; the order is what the core
// relies on. Every entry takes the waiting request's 8-bit handle first;
// the answering entries find the request by it (the first queued request
// with that handle) and send its answer. Buffers handed to an entry belong
// to it from then on: it frees them after copying, whether or not a request
// was found.
#pragma once

#include <cstdint>

struct WimiCertInfo;        // parsed-certificate record (wimi_ds.h)
struct WimPinStatusRecord;  // the core's PIN status record (wim_pemba.h)

using WimCbPlain = void (*)(std::uint8_t handle);

struct WimCallbacks {
    // 0: the core wants the card channel opened (status: 16 when a start
    // found the core started already).
    void (*card_open)(std::uint8_t handle, std::uint8_t status);
    // 1: the core has stopped.
    WimCbPlain stop_done;
    // 2: answer 0x03; the record is freed in every case.
    void (*pin_status)(std::uint8_t handle, std::uint8_t value, std::uint8_t status, WimPinStatusRecord* record);
    // 3: answer 0x05 ([2] status, [3] value).
    void (*verify_pin)(std::uint8_t handle, std::uint8_t value, std::uint8_t status);
    // 4 to 7: answers 0x07, 0x09, 0x0D, 0x0B.
    void (*pin_change)(std::uint8_t handle, std::uint8_t status);
    void (*pin_unblock)(std::uint8_t handle, std::uint8_t status);
    void (*pin_disable)(std::uint8_t handle, std::uint8_t status);
    void (*pin_enable)(std::uint8_t handle, std::uint8_t status);
    // 8: answer 0x25 with the record (freed when no request waits).
    void (*cert_details)(std::uint8_t handle, std::uint8_t status, WimiCertInfo* record);
    // 9: answer 0x23 (the parsed record freed when no request waits).
    void (*cert_parse)(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data,
                       WimiCertInfo* record);
    // 10: runs the request's completion hook with (status, value).
    void (*hook_status)(std::uint8_t handle, std::uint8_t value, std::uint8_t status);
    // 11: answer 0x17 ([2] status, [3] value).
    void (*cert_delete)(std::uint8_t handle, std::uint8_t value, std::uint8_t status);
    // 12: runs the request's completion hook with these four values.
    void (*hook_data)(std::uint8_t handle, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                      std::uint8_t* data);
    // 13, 14: answers 0x29 and 0x2B with a new length record {length, data}.
    void (*signed_content)(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data);
    void (*data_sign)(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data);
    // 15: 8 random bytes in a new block (the core's sign-text challenge).
    void (*random8)(std::uint8_t handle, std::uint8_t* length, std::uint8_t** buffer);
    // 16: card data to send on a slot (the data stays the caller's).
    void (*card_send)(std::uint8_t handle, std::uint8_t slot, std::uint8_t second, std::uint16_t length,
                      const std::uint8_t* data);
    // 17: the card application on the slot is open.
    void (*card_opened)(std::uint8_t handle, std::uint8_t slot);
    // 18: never called in this system.
    WimCbPlain unsupported18;
    // 19, 20: accepted, nothing done.
    WimCbPlain ignored19;
    WimCbPlain ignored20;
    // 21 to 28: never called in this system.
    WimCbPlain unsupported21to28[8];
    // 29: answer 0x34 with the bytes (freed).
    void (*random)(std::uint8_t handle, std::uint16_t length, std::uint8_t* data);
    // 30: answer 0x3E (data freed; the pointer freed when no request waits).
    void (*clientkeyexch)(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t length,
                          std::uint8_t* data, void* pointer);
    // 31: answer 0x40 (data freed).
    void (*hash_sign)(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t length,
                      std::uint8_t* data);
    // 32: answer 0x44 from the six parts of a key block (all freed; the
    // pointer freed when no request waits).
    void (*keys)(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t macLength,
                 std::uint8_t* clientMac, std::uint8_t* serverMac, std::uint16_t keyLength, std::uint8_t* clientKey,
                 std::uint8_t* serverKey, std::uint16_t ivLength, std::uint8_t* clientIv, std::uint8_t* serverIv,
                 void* pointer);
    // 33: answer 0x42 (data freed).
    void (*finished)(std::uint8_t handle, std::uint8_t context, std::uint8_t status, std::uint16_t length,
                     std::uint8_t* data);
    // 34: never called in this system.
    WimCbPlain unsupported34;
    // The terminating null entry.
    const void* end;
};

// The server's table (ujx/), handed to the core at start.
extern const WimCallbacks wim_wimi_cb;
