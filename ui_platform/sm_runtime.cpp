// The state-machine runtime of the UI applications.
#include "sm_runtime.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel_app.h"
#include "ucs2.h"

// ---- Stacks ----

std::uint32_t SM_StatePush(SM_StateStack* stack, std::uint16_t id) {
    if (stack->depth >= stack->capacity) return stack->capacity;
    stack->ids[stack->depth] = id;
    return ++stack->depth;
}

std::uint16_t SM_StatePop(SM_StateStack* stack) {
    if (stack->depth == 0) return 0;
    return stack->ids[--stack->depth];
}

void SM_StackPush2(std::uint16_t* ids, std::uint8_t* depth, std::uint16_t id) {
    if (*depth < SM_FIXED_STACK_SIZE) ids[(*depth)++] = id;
}

std::uint16_t SM_StackPop2(std::uint16_t* ids, std::uint8_t* depth) { return ids[--*depth]; }

void SM_PackedPush(std::uint32_t* word, std::uint8_t value) {
    if (*word >= 0x1000000u) return;
    if (*word != 0) *word <<= 8;
    *word += value;
}

std::uint8_t SM_PackedPop(std::uint32_t* word) {
    const auto value = static_cast<std::uint8_t>(*word & 0xFF);
    *word = *word < 256 ? 0 : *word >> 8;
    return value;
}

// ---- Panel life cycle ----

namespace {

void Open(void* app, void* descriptor, OocWord parent) {
    ooc_send(app, PANELAPP_OPEN, ooc_ptr(descriptor), 1, parent);
}
void Close(void* app) { ooc_send0(app, PANELAPP_CLOSE); }

}  // namespace

void SM_PanelRequest(void* app, std::uint8_t action, std::uint8_t wanted, std::uint8_t* state, void* descriptor,
                     OocWord parent, void** saved_descriptor, OocWord* saved_parent, std::uint8_t* wanted_slot) {
    *wanted_slot = wanted;
    *saved_descriptor = descriptor;
    *saved_parent = parent;
    if (action == SM_REQUEST_GIVE_UP) {
        *wanted_slot = 0;
        *saved_descriptor = nullptr;
        *saved_parent = 0;
        switch (*state) {
        case SM_PANEL_OPENING:
        case SM_PANEL_OPENING_REOPEN: *state = SM_PANEL_OPENING_CLOSE; break;
        case SM_PANEL_OPEN_REPLACEABLE:
            Close(app);
            *state = SM_PANEL_CLOSING;
            break;
        case SM_PANEL_CLOSING_REOPEN: *state = SM_PANEL_CLOSING; break;
        default: break;
        }
        return;
    }
    if (action != SM_REQUEST_OPEN && action != SM_REQUEST_OPEN_ANEW) return;
    switch (*state) {
    case SM_PANEL_NONE:
        *state = SM_PANEL_OPENING;
        *saved_descriptor = nullptr;
        *saved_parent = 0;
        Open(app, descriptor, parent);
        break;
    case SM_PANEL_OPENING:
        if (action == SM_REQUEST_OPEN_ANEW) *state = SM_PANEL_OPENING_REOPEN;
        break;
    case SM_PANEL_OPEN_REPLACEABLE:
        Close(app);
        *state = SM_PANEL_CLOSING_REOPEN;
        break;
    case SM_PANEL_CLOSING: *state = SM_PANEL_CLOSING_REOPEN; break;
    case SM_PANEL_OPENING_CLOSE: *state = SM_PANEL_OPENING_REOPEN; break;
    default: break;
    }
}

void SM_PanelRelease(void* app, std::uint8_t* state, void** saved_descriptor, std::uint8_t* wanted_slot) {
    *wanted_slot = 0;
    *saved_descriptor = nullptr;
    switch (*state) {
    case SM_PANEL_OPENING:
    case SM_PANEL_OPENING_REOPEN: *state = SM_PANEL_OPENING_CLOSE; break;
    case SM_PANEL_OPEN_RELEASABLE:
        Close(app);
        *state = SM_PANEL_CLOSING;
        break;
    case SM_PANEL_CLOSING_REOPEN: *state = SM_PANEL_CLOSING; break;
    default: break;
    }
}

SM_Next SM_PanelOpened(void* app, std::uint8_t* state) {
    switch (*state) {
    case SM_PANEL_OPENING_CLOSE: *state = SM_PANEL_CLOSING; break;
    case SM_PANEL_OPENING_REOPEN: *state = SM_PANEL_CLOSING_REOPEN; break;
    case SM_PANEL_OPENING_END: *state = SM_PANEL_CLOSING_END; break;
    case SM_PANEL_OPENING:
    case SM_PANEL_OPEN_REPLACEABLE: return SM_Next::fill;
    default: return SM_Next::nothing;
    }
    Close(app);
    return SM_Next::nothing;
}

SM_Next SM_PanelClosed(void* app, std::uint8_t* state, void** saved_descriptor, OocWord* saved_parent) {
    switch (*state) {
    case SM_PANEL_CLOSING: *state = SM_PANEL_NONE; break;
    case SM_PANEL_CLOSING_REOPEN: {
        void* descriptor = *saved_descriptor;
        const OocWord parent = *saved_parent;
        *state = SM_PANEL_OPENING;
        *saved_descriptor = nullptr;
        *saved_parent = 0;
        Open(app, descriptor, parent);
        break;
    }
    case SM_PANEL_CLOSING_END: return SM_Next::end;
    default: break;
    }
    return SM_Next::nothing;
}

SM_Next SM_EndRequested(void* app, std::uint8_t* state) {
    switch (*state) {
    case SM_PANEL_NONE: return SM_Next::end;
    case SM_PANEL_OPEN_RELEASABLE:
    case SM_PANEL_OPEN_REPLACEABLE:
        Close(app);
        *state = SM_PANEL_CLOSING_END;
        break;
    case SM_PANEL_CLOSING:
    case SM_PANEL_CLOSING_REOPEN: *state = SM_PANEL_CLOSING_END; break;
    case SM_PANEL_OPENING:
    case SM_PANEL_OPENING_REOPEN:
    case SM_PANEL_OPENING_CLOSE: *state = SM_PANEL_OPENING_END; break;
    default: break;
    }
    return SM_Next::nothing;
}

// ---- Menu server, data slots ----

void SM_MenuNotify(void* app, std::uint16_t value) {
    constexpr std::uint8_t kMenuServer = 0x18;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = 0;
    m[1] = 0x04;
    m[2] = static_cast<std::uint8_t>(value >> 8);
    m[3] = static_cast<std::uint8_t>(value);
    void* server = CM_ComMgr_FindServer(kMenuServer);
    if (!server) {
        CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendRequest(server, app, m);
    ooc_send0(server, CL_RELEASE);
}

void** SM_LazyAlloc(void** slot, std::uint32_t size) {
    if (!*slot) *slot = os_block_alloc(size);
    return slot;
}

void* SM_ZeroedAlloc(std::uint32_t bytes) {
    void* p = os_block_alloc(bytes);
    if (p) std::memset(p, 0, bytes);
    return p;
}

void SM_FreeAndClear(void** slot) {
    if (!*slot) return;
    os_block_dealloc(*slot);
    *slot = nullptr;
}

// ---- Table-driven transitions ----

std::uint32_t SM_Transition(const SM_Machine* machine, void* context, std::uint8_t state, std::uint16_t event,
                            OocWord x1, OocWord x2, OocWord x3) {
    const SM_StateEntry* s = machine->states;
    while (s->state != 0 && s->state != state && s->state != SM_ANY_STATE) ++s;
    if (s->state == 0) return 0;
    const SM_EventEntry* e = s->events;
    while (e->event != 0 && e->event != event) ++e;
    if (e->event == 0) return 0;

    auto* base = static_cast<std::uint8_t*>(context);
    auto* fields = reinterpret_cast<SM_ContextFields*>(base + machine->fields);
    for (const SM_Action* a = e->actions; a; ++a) {
        const std::uint32_t kind = a->control & 0x7F;
        if (kind == SM_ACT_END) break;
        const std::uint32_t selector = (a->control >> 8) & 3;
        const OocWord source = selector == 1 ? x2 : selector == 2 ? x3 : x1;
        const std::uint16_t offset = static_cast<std::uint16_t>(a->operand & 0xFFFF);
        const std::uint16_t count = static_cast<std::uint16_t>((a->operand >> 16) & 0xFFFF);
        void* at = base + offset;
        const auto* from = reinterpret_cast<const void*>(source);
        switch (kind) {
        case SM_ACT_STOP_TIMER:
            CM_Timer_Stop(fields->timer);
            fields->timer_running = 0;
            break;
        case SM_ACT_RELEASE_PANEL:
            SM_PanelRelease(context, &fields->panel_state, &fields->saved_descriptor, &fields->wanted);
            break;
        case SM_ACT_CALL:
        case SM_ACT_CALL2: reinterpret_cast<SM_ActionFn>(a->operand)(context); break;
        case SM_ACT_PENDING: fields->pending_code = offset; break;
        case SM_ACT_STORE8: *static_cast<std::uint8_t*>(at) = static_cast<std::uint8_t>(source); break;
        case SM_ACT_STORE16: {
            const auto v = static_cast<std::uint16_t>(source);
            std::memcpy(at, &v, sizeof v);
            break;
        }
        case SM_ACT_STORE_WORD: std::memcpy(at, &source, sizeof source); break;
        case SM_ACT_COPY:
            if (from) std::memcpy(at, from, count);
            break;
        case SM_ACT_COPY_TO_BUFFER: {
            void* buffer;
            std::memcpy(&buffer, at, sizeof buffer);
            if (buffer == from) break;
            if (!buffer) {
                buffer = os_block_alloc(count);
                std::memcpy(at, &buffer, sizeof buffer);
            }
            if (buffer && from) std::memcpy(buffer, from, count);
            break;
        }
        case SM_ACT_COPY_STRING: {
            void* buffer;
            std::memcpy(&buffer, at, sizeof buffer);
            if (buffer && from) ucs2_strcpy(static_cast<ucs2_char*>(buffer), static_cast<const ucs2_char*>(from));
            break;
        }
        default: break;
        }
        if (a->control & SM_ACT_LAST) break;
    }
    if (e->code == 0) return 0;
    return machine->dispatch(context, e->code, x1, x2, x3);
}
