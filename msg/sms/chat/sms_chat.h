// smschatApplication: a chat with one other phone by text messages. Each
// message written goes out as an ordinary SMS whose text starts with the
// user's nickname and ": "; each message from the partner's number is
// routed to the chat by the SMS server rather than stored. Sent and
// received messages show in a running history.
//
// The owner creates it and sends 0x8800 with the chat parameters; it hears
// exactly one 0x8801 with the exit record (one byte, the exit code), which
// it frees with smschat_exit_free. One chat lives at a time:
// smschatApplication_create gives null while one lives.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

// ---- Events ----
constexpr std::uint16_t SMSCHAT_START = 0x8800;   // owner: SmsChatParams
constexpr std::uint16_t SMSCHAT_ENDED = 0x8801;   // to the owner: SmsChatExit*

// The start record (the owner's, read at the start: the number is copied up
// to 48 characters, the text up to 459).
struct SmsChatParams {
    std::uint8_t kind;          // 0: chat with `number`; else the chat asks for it
    const ucs2_char* number;    // may be null
    const ucs2_char* text;      // a text to start with; may be null
};
enum : std::uint8_t { SMSCHAT_KIND_NUMBER = 0, SMSCHAT_KIND_NEW = 1 };

// Exit codes.
enum : std::uint8_t {
    SMSCHAT_CODE_EXIT = 0,      // the user chose the exit option
    SMSCHAT_CODE_BACK = 1,      // backed out of the first query, or the registration failed
    SMSCHAT_CODE_ENDED = 2,     // the End key or a delegate's end answer
};
struct SmsChatExit {
    std::uint8_t code;
};
static_assert(sizeof(SmsChatExit) == 1);

// The owner's release of the 0x8801 record; does nothing for null.
void smschat_exit_free(SmsChatExit* exit);

extern const OocClass smschatApplication_Class;

// The chat for `owner`, registered under `object` (0 takes a free number);
// null while one lives or without memory.
void* smschatApplication_create(OocWord object, void* owner);
