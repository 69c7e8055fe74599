#include "wimi_wm_pin.h"

#include <cstring>

namespace {

constexpr std::uint8_t kVerify[3] = {0x80, 0x20, 0x00};
constexpr std::uint8_t kChange[3] = {0x80, 0x24, 0x00};
constexpr std::uint8_t kUnblock[3] = {0x80, 0x2C, 0x00};
constexpr std::uint8_t kDisable[3] = {0x80, 0x26, 0x00};
constexpr std::uint8_t kEnable[3] = {0x80, 0x28, 0x00};

constexpr std::uint8_t kInsChange = 0x24;
constexpr std::uint8_t kInsUnblock = 0x2C;

// Zeros that the compiler may not leave out.
void Wipe(void* p, std::size_t n) {
    if (!p || n == 0) return;
    volatile std::uint8_t* b = static_cast<volatile std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i) b[i] = 0;
}

void WipeValue(WimiSlBuffer& v) {
    Wipe(v.data, v.size);
    v.data = nullptr;
    v.size = 0;
}

void WipeValues(WimiSlContext* c) {
    WipeValue(c->pinValues[0]);
    WipeValue(c->pinValues[1]);
}

bool OwnOperation(std::uint8_t op) { return op >= WIMI_SL_OP_PIN_VERIFY && op <= WIMI_SL_OP_PIN_ENABLE; }

bool InitOperation(std::uint8_t op) { return op == WIMI_SL_OP_INIT || op == WIMI_SL_OP_OPEN; }

// A value the card can be given for `pin`: present, with bytes when not
// empty, no longer than the stored length (a longer one would be cut, and
// a wrong PIN whose first digits match would pass).
bool ValueFits(const WimiSlBuffer* v, const WimiSlPin& pin) {
    if (!v || (v->size && !v->data)) return false;
    return v->size <= WIMI_SL_PIN_MAX && v->size <= pin.storedLength;
}

// An entry the commands can be built for: a stored length within the local
// block, a path the selection takes.
bool EntryFits(const WimiSlPin& pin) {
    return pin.storedLength <= WIMI_SL_PIN_MAX && pin.pathLength != 0 && pin.pathLength % 2 == 0 &&
           pin.pathLength <= WIMI_SL_PATH_MAX;
}

// The checks every PIN start makes; the PIN entry, or null with `code` set.
const WimiSlPin* Entry(WimiSlContext* c, std::uint8_t index, std::uint8_t& code) {
    const WimiSlApp* app = wimi_sl_app_of(c);
    if (!app || !app->open || !c->pins) {
        code = WIMI_SL_NO_APPLICATION;
        return nullptr;
    }
    if (index >= app->pinCount || index >= WIMI_SL_PINS || !EntryFits(c->pins[index])) {
        code = WIMI_SL_BAD_ARGUMENT;
        return nullptr;
    }
    return &c->pins[index];
}

// Change, unblock, disable and enable: their own operation on an idle
// context. `flagCode` is the code of a refusal by the flags (0: none).
std::uint8_t Start(WimiSlContext* c, std::uint8_t operation, const std::uint8_t* header, std::uint8_t index,
                   const WimiSlBuffer* first, const WimiSlBuffer* second, bool two,
                   std::uint8_t (*flagCode)(std::uint8_t flags)) {
    if (!c) return WIMI_SL_NO_CONTEXT;
    if (c->resumed) return wimi_sl_pin_select(c, nullptr, 0, nullptr, nullptr);
    std::uint8_t code = 0;
    const WimiSlPin* pin = Entry(c, index, code);
    if (code == WIMI_SL_NO_APPLICATION) return code;
    if (c->operation != WIMI_SL_OP_NONE) return WIMI_SL_BUSY;
    if (!pin) return code;
    if (!ValueFits(first, *pin) || (two && !ValueFits(second, *pin))) return WIMI_SL_BAD_ARGUMENT;
    if (const std::uint8_t refused = flagCode(pin->flags)) return refused;
    c->operation = operation;
    c->result = WIMI_SL_RES_OK;
    const std::uint8_t r = wimi_sl_pin_select(c, header, index, first, two ? second : nullptr);
    if (r != 0) {
        c->operation = WIMI_SL_OP_NONE;
        wimi_sl_queue_leave(c);
    }
    return r;
}

std::uint8_t ChangeRefusal(std::uint8_t f) { return (f & WIMI_PIN_CHANGE_DISABLED) ? WIMI_SL_PIN_REFUSED_167 : 0; }
std::uint8_t UnblockRefusal(std::uint8_t f) { return (f & WIMI_PIN_UNBLOCK_DISABLED) ? WIMI_SL_PIN_REFUSED_167 : 0; }
std::uint8_t DisableRefusal(std::uint8_t f) {
    if (!(f & WIMI_PIN_VERIFY_ENABLED)) return WIMI_SL_PIN_REFUSED_167;
    if (!(f & WIMI_PIN_DISABLE_ALLOWED)) return WIMI_SL_PIN_REFUSED_172;
    return 0;
}
std::uint8_t EnableRefusal(std::uint8_t f) { return (f & WIMI_PIN_VERIFY_ENABLED) ? WIMI_SL_PIN_REFUSED_167 : 0; }

// Appends `value` padded with the entry's pad character to its stored
// length, and wipes the caller's bytes and the local copy.
std::uint16_t AppendValue(std::uint8_t* at, WimiSlBuffer& value, const WimiSlPin& pin) {
    std::uint8_t block[WIMI_SL_PIN_MAX];
    std::memset(block, pin.padChar, sizeof block);
    if (value.size) std::memcpy(block, value.data, value.size);
    WipeValue(value);
    std::memcpy(at, block, pin.storedLength);
    Wipe(block, sizeof block);
    return pin.storedLength;
}

// Restarts from the waiting queue, with what the context holds.
std::uint8_t RestartVerify(WimiSlContext* c) { return wimi_sl_pin_verify(c, 0, nullptr); }
std::uint8_t RestartChange(WimiSlContext* c) { return wimi_sl_pin_change(c, 0, nullptr, nullptr); }
std::uint8_t RestartUnblock(WimiSlContext* c) { return wimi_sl_pin_unblock(c, 0, nullptr, nullptr); }
std::uint8_t RestartDisable(WimiSlContext* c) { return wimi_sl_pin_disable(c, 0, nullptr); }
std::uint8_t RestartEnable(WimiSlContext* c) { return wimi_sl_pin_enable(c, 0, nullptr); }

struct Restarts {
    Restarts() {
        wimi_sl_restart_set(WIMI_SL_OP_PIN_VERIFY, RestartVerify);
        wimi_sl_restart_set(WIMI_SL_OP_PIN_CHANGE, RestartChange);
        wimi_sl_restart_set(WIMI_SL_OP_PIN_UNBLOCK, RestartUnblock);
        wimi_sl_restart_set(WIMI_SL_OP_PIN_DISABLE, RestartDisable);
        wimi_sl_restart_set(WIMI_SL_OP_PIN_ENABLE, RestartEnable);
    }
} g_restarts;

}  // namespace

std::uint8_t wimi_sl_pin_verify(WimiSlContext* context, std::uint8_t index, const WimiSlBuffer* value) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    if (context->resumed) return wimi_sl_pin_select(context, nullptr, 0, nullptr, nullptr);
    std::uint8_t code = 0;
    const WimiSlPin* pin = Entry(context, index, code);
    if (!pin) return code;
    if (!ValueFits(value, *pin)) return WIMI_SL_BAD_ARGUMENT;
    // Inside a running operation (the initialisation's probe of the first
    // PIN) the verification is a step of it.
    const bool own = context->operation == WIMI_SL_OP_NONE;
    if (own) {
        context->operation = WIMI_SL_OP_PIN_VERIFY;
        context->result = WIMI_SL_RES_OK;
    }
    const std::uint8_t r = wimi_sl_pin_select(context, kVerify, index, value, nullptr);
    if (r != 0 && own) {
        context->operation = WIMI_SL_OP_NONE;
        wimi_sl_queue_leave(context);
    }
    return r;
}

std::uint8_t wimi_sl_pin_change(WimiSlContext* context, std::uint8_t index, const WimiSlBuffer* oldValue,
                                const WimiSlBuffer* newValue) {
    return Start(context, WIMI_SL_OP_PIN_CHANGE, kChange, index, oldValue, newValue, true, ChangeRefusal);
}

std::uint8_t wimi_sl_pin_unblock(WimiSlContext* context, std::uint8_t index, const WimiSlBuffer* first,
                                 const WimiSlBuffer* second) {
    return Start(context, WIMI_SL_OP_PIN_UNBLOCK, kUnblock, index, first, second, true, UnblockRefusal);
}

std::uint8_t wimi_sl_pin_disable(WimiSlContext* context, std::uint8_t index, const WimiSlBuffer* value) {
    return Start(context, WIMI_SL_OP_PIN_DISABLE, kDisable, index, value, nullptr, false, DisableRefusal);
}

std::uint8_t wimi_sl_pin_enable(WimiSlContext* context, std::uint8_t index, const WimiSlBuffer* value) {
    return Start(context, WIMI_SL_OP_PIN_ENABLE, kEnable, index, value, nullptr, false, EnableRefusal);
}

std::uint8_t wimi_sl_pin_select(WimiSlContext* context, const std::uint8_t* header, std::uint8_t index,
                                const WimiSlBuffer* first, const WimiSlBuffer* second) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    if (context->resumed) {
        context->resumed = 0;
    } else {
        if (!header || !context->pins || index >= WIMI_SL_PINS) return WIMI_SL_BAD_ARGUMENT;
        std::memcpy(context->pinHeader, header, sizeof context->pinHeader);
        context->pinHeaderLength = sizeof context->pinHeader;
        context->pinIndex = index;
        context->pinValues[0] = first ? *first : WimiSlBuffer{nullptr, 0};
        context->pinValues[1] = second ? *second : WimiSlBuffer{nullptr, 0};
        WimiSlPin& pin = context->pins[index];
        context->pinPath = WimiSlBuffer{pin.path, pin.pathLength};
        if (!wimi_sl_queue_enter(context)) return 0;
    }
    context->step = WIMI_SL_STEP_PIN;
    return wimi_sl_select_path(context, &context->pinPath, nullptr);
}

std::uint8_t wimi_sl_pin_command_send(WimiSlContext* context) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app || !context->pins || context->pinIndex >= app->pinCount || context->pinIndex >= WIMI_SL_PINS ||
        context->pinHeaderLength != sizeof context->pinHeader) {
        WipeValues(context);
        return app ? WIMI_SL_BAD_ARGUMENT : WIMI_SL_NO_APPLICATION;
    }
    const WimiSlPin& pin = context->pins[context->pinIndex];
    const std::uint8_t ins = context->pinHeader[1];
    const bool two = ins == kInsChange || ins == kInsUnblock;
    WimiSlBuffer& first = context->pinValues[0];
    WimiSlBuffer& second = context->pinValues[1];
    if (pin.storedLength > WIMI_SL_PIN_MAX || first.size > pin.storedLength || second.size > pin.storedLength ||
        (first.size && !first.data) || (second.size && !second.data)) {
        WipeValues(context);
        return WIMI_SL_BAD_ARGUMENT;
    }
    std::uint8_t* b = context->command;
    b[0] = static_cast<std::uint8_t>(context->pinHeader[0] | app->channel);
    b[1] = context->pinHeader[1];
    b[2] = context->pinHeader[2];
    b[3] = pin.reference;
    std::uint16_t length = 4;
    if (first.size != 0) {
        b[4] = static_cast<std::uint8_t>(two ? 2 * pin.storedLength : pin.storedLength);
        length = 5;
        length = static_cast<std::uint16_t>(length + AppendValue(b + length, first, pin));
        if (two) length = static_cast<std::uint16_t>(length + AppendValue(b + length, second, pin));
    }
    WipeValues(context);
    context->phase = WIMI_SL_PHASE_PIN;
    // The command buffer is wiped once the server has its copy.
    wimi_sl_apdu_send(context, app->reader, b, length);
    return 0;
}

std::uint8_t wimi_sl_pin_answer(WimiSlContext* context, std::uint16_t sw) {
    if (!context) return WIMI_SL_ACT_NONE;
    const std::uint8_t op = context->operation;
    if (sw == WIMI_SW_OK) {
        context->result = WIMI_SL_RES_OK;
        return OwnOperation(op) ? op : WIMI_SL_STEP_PIN;
    }
    if (sw == WIMI_SW_WRONG_PIN || (sw & 0xFFF0) == 0x63C0)
        context->result = WIMI_SL_RES_WRONG_PIN;
    else if (sw == WIMI_SW_PIN_BLOCKED)
        context->result = WIMI_SL_RES_PIN_BLOCKED;
    else if (sw == WIMI_SW_CONDITIONS)
        context->result = WIMI_SL_RES_CONDITIONS;
    else
        context->result = wimi_sl_sw_to_result(sw);
    return static_cast<std::uint8_t>(op + WIMI_SL_ACT_FAILED);
}

void wimi_sl_pin_answered(WimiSlContext* context, std::uint8_t action) {
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app || !context->pins) return;
    const std::uint8_t op = context->operation;
    if (InitOperation(op)) {
        if (action == op + WIMI_SL_ACT_FAILED) {
            context->pins[0].flags |= WIMI_PIN_VERIFY_ENABLED;
            app->generalPinState = 0;
        } else {
            app->generalPinState = 1;
        }
        return;
    }
    const std::uint8_t index = context->pinIndex;
    if (index == 0 && (action == WIMI_SL_OP_PIN_VERIFY || action == WIMI_SL_OP_PIN_UNBLOCK ||
                       action == WIMI_SL_OP_PIN_DISABLE))
        app->generalPinState = 1;
    if (index >= app->pinCount || index >= WIMI_SL_PINS) return;
    if (action == WIMI_SL_OP_PIN_ENABLE) context->pins[index].flags |= WIMI_PIN_VERIFY_ENABLED;
    if (action == WIMI_SL_OP_PIN_DISABLE) context->pins[index].flags &= static_cast<std::uint8_t>(~WIMI_PIN_VERIFY_ENABLED);
}
