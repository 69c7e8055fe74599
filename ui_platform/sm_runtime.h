// The runtime that the generated state machines of the UI applications
// share: bounded state stacks, the panel life cycle kept in one state
// byte, the menu-server notification, data slots and a table-driven
// transition with action lists. It keeps no state of its own; every value
// lives in the application instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"

// ---- Stacks ----

// A state stack inside the application: `capacity` ids follow the header.
struct SM_StateStack {
    std::uint8_t depth;
    std::uint8_t capacity;
    std::uint16_t ids[1];  // `capacity` entries
};
// A state stack with room for N ids.
template <std::size_t N>
struct SM_StateStackN {
    std::uint8_t depth = 0;
    std::uint8_t capacity = N;
    std::uint16_t ids[N] = {};
    SM_StateStack* stack() { return reinterpret_cast<SM_StateStack*>(this); }
};

// Pushes `id`; the new depth, or the capacity (unchanged) when full.
std::uint32_t SM_StatePush(SM_StateStack* stack, std::uint16_t id);
// The id below the top after popping it; 0 on an empty stack.
std::uint16_t SM_StatePop(SM_StateStack* stack);

constexpr std::uint8_t SM_FIXED_STACK_SIZE = 7;
// A stack of 7 ids whose depth the caller keeps; a full stack ignores pushes.
void SM_StackPush2(std::uint16_t* ids, std::uint8_t* depth, std::uint16_t id);
// Pops the top id; only what was pushed may be popped.
std::uint16_t SM_StackPop2(std::uint16_t* ids, std::uint8_t* depth);

// Up to four bytes in one word, the most recent in the low byte.
void SM_PackedPush(std::uint32_t* word, std::uint8_t value);
std::uint8_t SM_PackedPop(std::uint32_t* word);

// ---- Panel life cycle ----

// Panel state byte.
enum : std::uint8_t {
    SM_PANEL_NONE = 0,
    SM_PANEL_OPENING = 1,
    SM_PANEL_OPEN_RELEASABLE = 2,  // given up by SM_PanelRelease
    SM_PANEL_OPEN_REPLACEABLE = 3, // replaced or closed by SM_PanelRequest
    SM_PANEL_CLOSING = 4,
    SM_PANEL_CLOSING_REOPEN = 5,
    SM_PANEL_OPENING_REOPEN = 6,
    SM_PANEL_OPENING_CLOSE = 7,
    SM_PANEL_OPENING_END = 8,
    SM_PANEL_CLOSING_END = 9,
};

// Actions of SM_PanelRequest.
enum : std::uint8_t { SM_REQUEST_OPEN = 1, SM_REQUEST_OPEN_ANEW = 2, SM_REQUEST_GIVE_UP = 3 };

// Opens, reopens or gives up the application's panel by the panel state
// byte; the open and close themselves are the application's events 0x7221
// (descriptor, 1, parent) and 0x7222.
void SM_PanelRequest(void* app, std::uint8_t action, std::uint8_t wanted, std::uint8_t* state, void* descriptor,
                     OocWord parent, void** saved_descriptor, OocWord* saved_parent, std::uint8_t* wanted_slot);
// Gives up a panel of the releasable kind (state 2).
void SM_PanelRelease(void* app, std::uint8_t* state, void** saved_descriptor, std::uint8_t* wanted_slot);

// The life-cycle steps the applications' handlers share. Each returns
// what the application must do next.
enum class SM_Next { nothing, fill, end };
// Panel opened: closes a panel that is no longer wanted; `fill` when the
// handler must fill it by the wanted content (states 1 and 3).
SM_Next SM_PanelOpened(void* app, std::uint8_t* state);
// Panel closed: reopens with the saved descriptor and parent; `end` when
// the application must now end (state 9).
SM_Next SM_PanelClosed(void* app, std::uint8_t* state, void** saved_descriptor, OocWord* saved_parent);
// The application's end asked for: `end` when it can end at once (state 0).
SM_Next SM_EndRequested(void* app, std::uint8_t* state);

// ---- Menu server, data slots ----

// A 4-byte request {0, 0x04, value big-endian} to the menu server.
void SM_MenuNotify(void* app, std::uint16_t value);
// Allocates `size` bytes into an empty slot; returns the slot.
void** SM_LazyAlloc(void** slot, std::uint32_t size);
// Frees what the slot holds and empties it.
void SM_FreeAndClear(void** slot);
// A zeroed block of `bytes` (null when none is free).
void* SM_ZeroedAlloc(std::uint32_t bytes);

// Typed forms for an instance's block fields: a zeroed array of `count`,
// a lazily made slot, and freeing a field (which is then empty).
template <typename T>
T* SM_AllocZeroed(std::size_t count = 1) {
    return static_cast<T*>(SM_ZeroedAlloc(static_cast<std::uint32_t>(sizeof(T) * count)));
}
template <typename T>
T* SM_Alloc(T** slot, std::uint32_t size = sizeof(T)) {
    return static_cast<T*>(*SM_LazyAlloc(reinterpret_cast<void**>(slot), size));
}
template <typename T>
void SM_Free(T*& field) {
    void* p = const_cast<void*>(static_cast<const void*>(field));
    SM_FreeAndClear(&p);
    field = nullptr;
}

// ---- Table-driven transitions ----

// Fields of the context that actions use by name; the context holds them
// at SM_Machine::fields.
struct SM_ContextFields {
    void* saved_descriptor;
    std::uint16_t timer;         // timer handle
    std::uint16_t pending_code;
    std::uint8_t panel_state;
    std::uint8_t wanted;
    std::uint8_t timer_running;
};

struct SM_Action {
    std::uint32_t control;  // bits 0-6 kind, bit 7 last, bits 8-9 source (1 x2, 2 x3, else x1)
    OocWord operand;        // offset | count << 16, a value, or a function (kinds 4, 14)
};
using SM_ActionFn = void (*)(void* context);
struct SM_EventEntry {
    std::uint16_t event;  // 0 ends the table
    std::uint16_t code;   // transition code, 0 none
    const SM_Action* actions;
};
constexpr std::uint8_t SM_ANY_STATE = 0xFF;
struct SM_StateEntry {
    std::uint8_t state;  // 0xFF any state, 0 ends the table
    const SM_EventEntry* events;
};
using SM_Dispatcher = std::uint32_t (*)(void* context, std::uint16_t code, OocWord x1, OocWord x2, OocWord x3);
struct SM_Machine {
    const SM_StateEntry* states;
    SM_Dispatcher dispatch;
    std::size_t fields;  // offsetof the SM_ContextFields in the context
};

// Action kinds.
enum : std::uint8_t {
    SM_ACT_END = 0,
    SM_ACT_STOP_TIMER = 1,
    SM_ACT_RELEASE_PANEL = 3,
    SM_ACT_CALL = 4,
    SM_ACT_PENDING = 7,
    SM_ACT_STORE8 = 8,
    SM_ACT_STORE16 = 9,
    SM_ACT_STORE_WORD = 10,
    SM_ACT_COPY = 11,
    SM_ACT_COPY_TO_BUFFER = 12,
    SM_ACT_COPY_STRING = 13,
    SM_ACT_CALL2 = 14,
};
constexpr std::uint32_t SM_ACT_LAST = 0x80;
constexpr std::uint32_t SM_SRC_X2 = 0x100;
constexpr std::uint32_t SM_SRC_X3 = 0x200;
constexpr OocWord SM_Operand(std::uint16_t offset, std::uint16_t count = 0) {
    return static_cast<OocWord>(offset) | (static_cast<OocWord>(count) << 16);
}

// Runs the actions of the first matching state and event entries and then
// the dispatcher with their code; its result, or 0.
std::uint32_t SM_Transition(const SM_Machine* machine, void* context, std::uint8_t state, std::uint16_t event,
                            OocWord x1, OocWord x2, OocWord x3);
