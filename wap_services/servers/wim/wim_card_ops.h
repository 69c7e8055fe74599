// The WIM server's card operations: opening the WIM application once the
// card channel is open, storing and deleting certificates on the card,
// finding a card key by its identifier hash and turning certificate
// references into card object references. The WIM interface core does the
// APDU work; these start it, keep each running operation in the core's list
// of running card operations and turn the core's results and events into
// the waiting request's answer. Everything runs in the WIM server's task.
#pragma once

#include <cstdint>

#include "wimi_wm_card.h"

struct WimCertSaveRecord;

// Card-operation types.
constexpr std::uint8_t WIM_CARD_OP_OPEN = 11;
constexpr std::uint8_t WIM_CARD_OP_STORE = 22;
constexpr std::uint8_t WIM_CARD_OP_DELETE = 23;

// Times of the card operations' timers (ms).
constexpr std::uint32_t WIM_CARD_STORE_TIME = 600000;
constexpr std::uint32_t WIM_CARD_FINISHED_TIME = 300000;

// The core's event codes these operations act on.
constexpr std::uint8_t WIM_CARD_EV_FINISHED = 41;
constexpr std::uint8_t WIM_CARD_EV_READY = 48;
constexpr std::uint8_t WIM_CARD_EV_FINISHED2 = 49;
constexpr std::uint8_t WIM_CARD_EV_FAILED = 89;
constexpr std::uint8_t WIM_CARD_EV_ENDED = 96;
constexpr std::uint8_t WIM_CARD_EV_FAILED2 = 97;

// The answering entry of the server's callback table: (request handle,
// value, status). A card failure reaches it as the status 5 or 6.
using WimCardCallback = void (*)(std::uint8_t handle, std::uint8_t value, std::uint8_t status);

// The card operation table, in slot order.
struct WimCardOps {
    // 1 when the event ended the operation, else 0 (nothing done).
    std::uint8_t (*event)(std::uint8_t code, WimiOpEntry* entry);
    // Result 0 open, 1 card gone, 2 failure.
    std::uint8_t (*channel_result)(std::uint8_t handle, std::uint8_t slot, std::uint8_t result);
    void (*noop)();
    // The save request's buffers move into the operation (the request keeps
    // its record); 1 pending.
    std::uint8_t (*cert_save)(std::uint8_t handle, WimCertSaveRecord* request, WimCardCallback callback);
    // The reference is taken over; 1 pending.
    std::uint8_t (*cert_delete)(std::uint8_t handle, std::uint8_t* reference, WimCardCallback callback);
    // A new 22-byte kind-13 reference and the key's flags.
    std::uint8_t (*key_find)(const std::uint8_t* keyIdHash, std::uint16_t* flags, std::uint8_t** reference);
    // A new 22-byte kind-2 reference holding the card object path.
    std::uint8_t (*object_ref)(const std::uint8_t* reference, std::uint8_t** cardReference);
    std::uint8_t (*op_resume)(WimiOpEntry* entry, std::uint8_t hold);
};
extern const WimCardOps wim_card_ops;

// The two operations of the core's own table that belong to the card path.
struct WimCardCoreOps {
    // The type of the running operation that uses the session, 0 when none.
    std::uint8_t (*op_type_get)(const WimiCardSession* session);
    // Continues the running operation of the handle with the card's answer
    // (the data stays the caller's).
    void (*open_result)(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data);
};
extern const WimCardCoreOps wim_card_core_ops;

// The conversions of the core's statuses into WIM statuses.
std::uint8_t wim_card_start_status(std::uint8_t coreStatus);
std::uint8_t wim_card_error_status(std::uint8_t sessionError);
