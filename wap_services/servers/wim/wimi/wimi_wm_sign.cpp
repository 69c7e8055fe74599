#include "wimi_wm_sign.h"

#include <cstring>

namespace {

constexpr std::uint8_t kTagKeyPath = 0x81;
constexpr std::uint8_t kTagKeyReference = 0x84;

std::uint8_t Failed(WimiSlContext* c, std::uint8_t result) {
    c->result = result;
    return static_cast<std::uint8_t>(c->operation + WIMI_SL_ACT_FAILED);
}

const WimiSlKey* KeyOf(const WimiSlContext* c, const WimiSlApp* app) {
    if (!app || !c->keys || c->keyIndex >= app->keyCount || c->keyIndex >= WIMI_SL_KEYS) return nullptr;
    return &c->keys[c->keyIndex];
}

std::uint16_t ModulusBytes(const WimiSlKey& key) { return static_cast<std::uint16_t>((key.modulusBits + 7) / 8); }

// The security environment restored on the card already is the context's:
// the key straight away; else the restore first.
std::uint8_t Run(WimiSlContext* c) {
    const WimiSlApp* app = wimi_sl_app_of(c);
    if (!app || app->channel == WIMI_SL_NO_CHANNEL) return WIMI_SL_NO_APPLICATION;
    return app->currentSe == c->se ? wimi_sl_sign_set_key(c) : wimi_sl_se_restore(c);
}

void Send(WimiSlContext* c, const WimiSlApp* app, std::uint16_t length, std::uint8_t phase) {
    c->phase = phase;
    wimi_sl_apdu_send(c, app->reader, c->command, length);
}

std::uint8_t Restart(WimiSlContext* c) { return wimi_sl_sign(c, 0, nullptr, nullptr); }

struct Restarts {
    Restarts() { wimi_sl_restart_set(WIMI_SL_OP_SIGN, Restart); }
} g_restarts;

}  // namespace

std::uint8_t wimi_sl_sign(WimiSlContext* context, std::uint8_t keyIndex, const WimiSlBuffer* data,
                          WimiSlBuffer* output) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    if (context->resumed) {
        context->resumed = 0;
        return Run(context);
    }
    if (context->operation != WIMI_SL_OP_NONE) return WIMI_SL_BUSY;
    const WimiSlApp* app = wimi_sl_app_of(context);
    // The commands go on the channel a PIN verification opened.
    if (!app || !app->open || app->channel == WIMI_SL_NO_CHANNEL || !context->keys) return WIMI_SL_NO_APPLICATION;
    if (context->se >= WIMI_SL_SE_NONE) return WIMI_SL_NO_SE;
    if (keyIndex >= app->keyCount || keyIndex >= WIMI_SL_KEYS || !data || !data->data || !output || !output->data)
        return WIMI_SL_BAD_ARGUMENT;
    const WimiSlKey& key = context->keys[keyIndex];
    // The data length goes in one byte; the card's answer fills the output
    // with a whole signature, as long as the modulus.
    if (data->size == 0 || data->size > WIMI_SL_SIGN_DATA_MAX || output->size < ModulusBytes(key) ||
        key.pathLength > WIMI_SL_PATH_MAX)
        return WIMI_SL_BAD_ARGUMENT;
    context->operation = WIMI_SL_OP_SIGN;
    context->result = WIMI_SL_RES_OK;
    context->keyIndex = keyIndex;
    context->signData = *data;
    context->signOutput = output;
    if (!wimi_sl_queue_enter(context)) return 0;
    const std::uint8_t r = Run(context);
    if (r != 0) {
        context->operation = WIMI_SL_OP_NONE;
        wimi_sl_queue_leave(context);
    }
    return r;
}

std::uint8_t wimi_sl_se_restore(WimiSlContext* context) {
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    if (context->se >= WIMI_SL_SE_NONE) return WIMI_SL_NO_SE;
    std::uint8_t* b = context->command;
    b[0] = static_cast<std::uint8_t>(WIMI_SL_CLASS_PROPRIETARY | app->channel);
    b[1] = 0x22;
    b[2] = 0xF3;
    b[3] = app->se[context->se];
    Send(context, app, 4, WIMI_SL_PHASE_SE_RESTORE);
    return 0;
}

std::uint8_t wimi_sl_sign_set_key(WimiSlContext* context) {
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    const WimiSlKey* key = KeyOf(context, app);
    if (!key || key->pathLength > WIMI_SL_PATH_MAX) return WIMI_SL_BAD_ARGUMENT;
    // A path is at most 12 bytes: its length always takes the short form.
    const std::uint8_t l = key->pathLength;
    std::uint8_t* b = context->command;
    b[0] = static_cast<std::uint8_t>(WIMI_SL_CLASS_PROPRIETARY | app->channel);
    b[1] = 0x22;
    b[2] = 0x41;
    b[3] = 0xB6;
    b[4] = static_cast<std::uint8_t>(l + 5);
    b[5] = kTagKeyPath;
    b[6] = l;
    std::memcpy(b + 7, key->path, l);
    b[7 + l] = kTagKeyReference;
    b[8 + l] = 0x01;
    b[9 + l] = key->keyReference;
    Send(context, app, static_cast<std::uint16_t>(10 + l), WIMI_SL_PHASE_SIGN_1);
    return 0;
}

std::uint8_t wimi_sl_sign_answer(WimiSlContext* context, const std::uint8_t* answer, std::uint16_t length,
                                 std::uint16_t sw) {
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_ACT_NONE;
    if (sw == WIMI_SW_OK) {
        const WimiSlKey* key = KeyOf(context, app);
        WimiSlBuffer* out = context->signOutput;
        if (context->phase == WIMI_SL_PHASE_SIGN_1) {
            const WimiSlBuffer& data = context->signData;
            if (!key || !data.data || data.size == 0 || data.size > WIMI_SL_SIGN_DATA_MAX)
                return Failed(context, WIMI_SL_RES_UNEXPECTED);
            std::uint8_t* b = context->command;
            b[0] = static_cast<std::uint8_t>(WIMI_SL_CLASS_PROPRIETARY | app->channel);
            b[1] = 0x2A;
            b[2] = 0x9E;
            b[3] = 0x9A;
            b[4] = static_cast<std::uint8_t>(data.size);
            std::memcpy(b + 5, data.data, data.size);
            // Le: the modulus in bytes (0 stands for 256, a 2048-bit key).
            b[5 + data.size] = static_cast<std::uint8_t>(key->modulusBits / 8);
            Send(context, app, static_cast<std::uint16_t>(6 + data.size), WIMI_SL_PHASE_SIGN_2);
            return WIMI_SL_ACT_WAIT;
        }
        if (context->phase != WIMI_SL_PHASE_SIGN_2) return WIMI_SL_ACT_NONE;
        // The whole answer is the signature: none, or one the output cannot
        // hold, is no signature.
        if (!out || !out->data || !answer || length == 0 || length > out->size)
            return Failed(context, WIMI_SL_RES_UNEXPECTED);
        std::memcpy(out->data, answer, length);
        out->size = length;
        context->signOutput = nullptr;
        context->signData = WimiSlBuffer{nullptr, 0};
        context->result = WIMI_SL_RES_OK;
        return context->operation;
    }
    switch (sw) {
        case WIMI_SW_SE_FAILED: return Failed(context, WIMI_SL_RES_SE);
        case WIMI_SW_SECURITY: return Failed(context, WIMI_SL_RES_SECURITY);
        case WIMI_SW_CONDITIONS:
        case WIMI_SW_BAD_DATA:
        case WIMI_SW_NOT_FOUND:
        case WIMI_SW_REF_NOT_FOUND: return Failed(context, WIMI_SL_RES_NOT_SUPPORTED);
        default: return Failed(context, wimi_sl_sw_to_result(sw));
    }
}
