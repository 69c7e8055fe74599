#include "wimi_wm_disp.h"

#include "wimi_wm_pin.h"

#include <cstring>

#include "SimTrace.h"
#include "host/fatal.h"
#include "wim_pemba.h"

namespace {

const WimiSlPinSign* g_pinsign = nullptr;
WimiSlStoreStep g_store_step = nullptr;

constexpr std::uint8_t kStepTokenInfo = 192;
constexpr std::uint8_t kStepPinSelected = 204;
constexpr std::uint8_t kReaderUsable = 0xD0;  // reader present, card present, card powered

bool InitOperation(const WimiSlContext* c) {
    return c->operation == WIMI_SL_OP_INIT || c->operation == WIMI_SL_OP_OPEN;
}

bool OwnOperation(std::uint8_t op) {
    return op == WIMI_SL_OP_SELECT || op == WIMI_SL_OP_READ || op == WIMI_SL_OP_WRITE;
}

std::uint8_t Failed(const WimiSlContext* c) { return static_cast<std::uint8_t>(c->operation + WIMI_SL_ACT_FAILED); }

// Ends the operation with the action that reports it.
std::uint8_t End(WimiSlContext* c, std::uint8_t action) {
    wimi_sl_op_end(c);
    return action;
}

std::uint8_t EndFailed(WimiSlContext* c) { return End(c, Failed(c)); }

std::uint8_t ScanStep(WimiSlContext* c);

// The reader is done with (well or not): the next one.
std::uint8_t NextReader(WimiSlContext* c) {
    if (c->apps) wimi_sl_dir_arrays_free(c->apps);
    ++c->readerIndex;
    return ScanStep(c);
}

std::uint8_t ScanStep(WimiSlContext* c) {
    if (c->operation == WIMI_SL_OP_OPEN) {
        c->result = WIMI_SL_RES_OK;
        return End(c, WIMI_SL_OP_OPEN);
    }
    while (c->readerIndex < c->readerCount) {
        const std::uint8_t status = c->readers[c->readerIndex];
        // The tables hold one application: the first usable reader's.
        if (!c->appCount || *c->appCount >= 1) break;
        if ((status & kReaderUsable) != kReaderUsable) {
            ++c->readerIndex;
            continue;
        }
        wimi_sl_queue_leave(c);
        c->appIndex = *c->appCount;
        c->step = 0;
        c->dirCounter = 0;
        c->dirPosition = 0;
        c->wapWimTried = 0;
        if (wimi_sl_app_open(c, static_cast<std::uint8_t>(status & 0x07)) != 0) {
            ++c->readerIndex;
            continue;
        }
        return WIMI_SL_ACT_WAIT;
    }
    c->result = WIMI_SL_RES_OK;
    return End(c, WIMI_SL_OP_INIT);
}

// A step of a longer operation failed with the context's result.
std::uint8_t StepFailed(WimiSlContext* c) {
    if (c->apps && c->operation == WIMI_SL_OP_INIT) return NextReader(c);
    if (c->apps && InitOperation(c)) wimi_sl_dir_arrays_free(c->apps);
    return EndFailed(c);
}

// What follows a successful file step inside a longer operation.
std::uint8_t StepNext(WimiSlContext* c) {
    if (g_store_step && (c->operation == WIMI_SL_OP_CERT_WRITE || c->operation == WIMI_SL_OP_CERT_41 ||
                         c->operation == WIMI_SL_OP_CERT_49))
        return g_store_step(c);
    std::uint8_t r = WIMI_SL_FAILED;
    if (c->step == kStepPinSelected) {
        r = g_pinsign && g_pinsign->pin_command_send ? g_pinsign->pin_command_send(c) : WIMI_SL_FAILED;
        if (r != 0 && c->result == WIMI_SL_RES_OK) c->result = WIMI_SL_RES_UNEXPECTED;
    } else if (InitOperation(c)) {
        r = wimi_sl_init_step(c);
    } else {
        SimDebugPrintf("WIMI card: no step %u in operation %u", static_cast<unsigned>(c->step),
                       static_cast<unsigned>(c->operation));
        c->result = WIMI_SL_RES_UNEXPECTED;
    }
    if (r == 0) return WIMI_SL_ACT_WAIT;
    if (r == WIMI_SL_NOTHING_LEFT && InitOperation(c)) return NextReader(c);
    return StepFailed(c);
}

// After the file SELECT, READ BINARY and UPDATE BINARY handlers.
std::uint8_t FileStep(WimiSlContext* c, std::uint8_t action) {
    if (action == WIMI_SL_ACT_WAIT || action == WIMI_SL_ACT_NONE) return action;
    if (OwnOperation(c->operation)) return End(c, action);
    if (action == WIMI_SL_ACT_SELECTED || action == WIMI_SL_ACT_READ || action == WIMI_SL_ACT_WRITTEN)
        return StepNext(c);
    // The token information could not be selected: once more under the
    // "WAP-WIM" application.
    if (action == WIMI_SL_ACT_SELECT_FAILED && InitOperation(c) && c->step == kStepTokenInfo && !c->wapWimTried) {
        c->wapWimTried = 1;
        c->result = WIMI_SL_RES_OK;
        wimi_sl_wapwim_select(c);
        return WIMI_SL_ACT_WAIT;
    }
    return StepFailed(c);
}

// The channel open or the application selection did not go on.
std::uint8_t OpenFailed(WimiSlContext* c, std::uint8_t action) {
    if (action == WIMI_SL_ACT_WAIT || action == WIMI_SL_ACT_NONE) return action;
    if (WimiSlApp* app = wimi_sl_app_of(c)) app->open = 0;
    if (c->operation == WIMI_SL_OP_INIT) return NextReader(c);
    if (c->operation == WIMI_SL_OP_OPEN && c->apps) wimi_sl_dir_arrays_free(c->apps);
    return End(c, action);
}

std::uint8_t PinAnswer(WimiSlContext* c, std::uint16_t sw) {
    std::uint8_t action = 0;
    if (g_pinsign && g_pinsign->pin_answer) {
        action = g_pinsign->pin_answer(c, sw);
    } else {
        c->result = WIMI_SL_RES_UNEXPECTED;
        action = Failed(c);
    }
    // The probe of the first PIN's state during the initialisation, the
    // general PIN state and the PIN's flags otherwise.
    wimi_sl_pin_answered(c, action);
    if (InitOperation(c)) {
        c->result = WIMI_SL_RES_OK;
        return NextReader(c);
    }
    if (action == WIMI_SL_ACT_WAIT || action == WIMI_SL_ACT_NONE) return action;
    return End(c, action);
}

std::uint8_t SeRestoreAnswer(WimiSlContext* c, std::uint16_t sw) {
    WimiSlApp* app = wimi_sl_app_of(c);
    if (!app) return WIMI_SL_ACT_NONE;
    if (sw != WIMI_SW_OK) {
        c->result = sw == WIMI_SW_SECURITY ? WIMI_SL_RES_SECURITY
                    : sw == 0x6600         ? WIMI_SL_RES_SE
                                           : wimi_sl_sw_to_result(sw);
        return EndFailed(c);
    }
    app->currentSe = c->se;
    const std::uint8_t r = g_pinsign && g_pinsign->sign_set_key ? g_pinsign->sign_set_key(c) : WIMI_SL_FAILED;
    if (r != 0) {
        if (c->result == WIMI_SL_RES_OK) c->result = WIMI_SL_RES_UNEXPECTED;
        return EndFailed(c);
    }
    return WIMI_SL_ACT_WAIT;
}

std::uint8_t SignAnswer(WimiSlContext* c, const std::uint8_t* data, std::uint16_t length, std::uint16_t sw) {
    std::uint8_t action = 0;
    if (g_pinsign && g_pinsign->sign_answer) {
        action = g_pinsign->sign_answer(c, data, length, sw);
    } else {
        c->result = WIMI_SL_RES_UNEXPECTED;
        action = Failed(c);
    }
    if (action == WIMI_SL_ACT_WAIT || action == WIMI_SL_ACT_NONE) return action;
    return End(c, action);
}

void ResetReaderState(WimiSlContext* c) {
    c->step = 0;
    c->dirCounter = 0;
    c->dirPosition = 0;
    c->dirType = 0;
    c->wapWimTried = 0;
}

}  // namespace

void wimi_sl_pinsign_set(const WimiSlPinSign* entries) { g_pinsign = entries; }
void wimi_sl_store_step_set(WimiSlStoreStep step) { g_store_step = step; }

std::uint8_t wimi_sl_init_probe(WimiSlContext* context) {
    if (!g_pinsign || !g_pinsign->pin_verify) return WIMI_SL_FAILED;
    WimiSlBuffer none{nullptr, 0};
    return g_pinsign->pin_verify(context, 0, &none);
}

// ---- Answers ----

std::uint8_t wimi_sl_response(WimiSlContext* context, std::uint8_t error, const std::uint8_t* data,
                              std::uint16_t length, std::uint16_t sw) {
    WimiSlContext* c = context;
    if (!c || c->operation == WIMI_SL_OP_NONE) return WIMI_SL_ACT_NONE;
    if (error != 0) {
        c->result = error > 12 ? WIMI_SL_RES_UNEXPECTED : error;
        if (c->apps && InitOperation(c)) wimi_sl_dir_arrays_free(c->apps);
        return EndFailed(c);
    }
    if (!data) length = 0;
    switch (c->phase) {
        case WIMI_SL_PHASE_READERS:
        case WIMI_SL_PHASE_READERS_2: return 3;
        case WIMI_SL_PHASE_CHANNEL_OPEN: return OpenFailed(c, wimi_sl_channel_open_answer(c, data, length, sw));
        case WIMI_SL_PHASE_APP_SELECT: return OpenFailed(c, wimi_sl_app_select_answer(c, sw));
        case WIMI_SL_PHASE_SELECT: return FileStep(c, wimi_sl_select_answer(c, data, length, sw));
        case WIMI_SL_PHASE_READ: return FileStep(c, wimi_sl_read_answer(c, data, length, sw));
        case WIMI_SL_PHASE_UPDATE: return FileStep(c, wimi_sl_update_answer(c, data, length, sw));
        case WIMI_SL_PHASE_PIN: return PinAnswer(c, sw);
        case WIMI_SL_PHASE_SE_RESTORE: return SeRestoreAnswer(c, sw);
        case WIMI_SL_PHASE_SIGN_1:
        case WIMI_SL_PHASE_SIGN_2: return SignAnswer(c, data, length, sw);
        default: return WIMI_SL_ACT_NONE;
    }
}

// ---- Initialisation and applications ----

std::uint8_t wimi_sl_init_start(WimiSlContext* context) {
    if (!context || !context->apps || !context->appCount || !context->initFlag) return WIMI_SL_NO_CONTEXT;
    if (context->operation != WIMI_SL_OP_NONE) return WIMI_SL_BUSY;
    WimiSlApp* app = context->apps;
    wimi_sl_dir_arrays_free(app);
    app->open = 0;
    app->channel = WIMI_SL_NO_CHANNEL;
    app->currentSe = WIMI_SL_SE_NONE;
    app->pinCount = app->keyCount = app->certCount = 0;
    app->generalPinState = 0;
    app->queue = nullptr;
    for (int t = 0; t < 2; ++t) {
        app->freeOffset[t] = app->freeSize[t] = app->freeCount[t] = app->freeBytes[t] = 0;
        app->freeDirIndex[t] = 0;
        app->freeDirPathLength[t] = 0;
    }
    *context->appCount = 0;
    wim_pemba_free_clear(&context->data.data);
    context->data.size = 0;
    context->dataCapacity = 0;
    ResetReaderState(context);
    context->readerCount = context->readerIndex = 0;
    *context->initFlag = 1;
    context->operation = WIMI_SL_OP_INIT;
    context->result = WIMI_SL_RES_OK;
    context->phase = WIMI_SL_PHASE_READERS;
    wimi_sl_readers_request(context);
    return 0;
}

std::uint8_t wimi_sl_scan_start(WimiSlContext* context, std::uint8_t error, const std::uint8_t* readers,
                                std::uint16_t length) {
    WimiSlContext* c = context;
    if (!c || c->operation == WIMI_SL_OP_NONE) return 0;
    if (c->phase != WIMI_SL_PHASE_READERS || !c->initFlag || !*c->initFlag) return 3;
    if (error != 0) {
        c->result = error > 12 ? WIMI_SL_RES_UNEXPECTED : error;
        return End(c, WIMI_SL_OP_INIT + WIMI_SL_ACT_FAILED);
    }
    if (!readers) length = 0;
    if (length > sizeof c->readers) length = sizeof c->readers;
    if (length) std::memcpy(c->readers, readers, length);
    c->readerCount = static_cast<std::uint8_t>(length);
    c->readerIndex = 0;
    return ScanStep(c);
}

std::uint8_t wimi_sl_open(WimiSlContext* context, std::uint8_t reader, std::uint8_t* appIndex) {
    if (!context || !context->apps) return WIMI_SL_NO_CONTEXT;
    if (context->operation != WIMI_SL_OP_NONE) return WIMI_SL_BUSY;
    if (!appIndex) return WIMI_SL_BAD_ARGUMENT;
    wim_pemba_free_clear(&context->data.data);
    context->data.size = 0;
    context->dataCapacity = 0;
    *appIndex = WIMI_SL_NO_APP_INDEX;
    if (context->apps->open) return WIMI_SL_BAD_ARGUMENT;
    context->appIndex = 0;
    *appIndex = 0;
    ResetReaderState(context);
    context->operation = WIMI_SL_OP_OPEN;
    context->result = WIMI_SL_RES_OK;
    const std::uint8_t r = wimi_sl_app_open(context, reader);
    if (r != 0) wimi_sl_op_end(context);
    return r;
}

std::uint8_t wimi_sl_close(WimiSlContext* context, std::uint8_t reader, std::uint8_t* appIndex) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    WimiSlApp* app = context->apps;
    if (!app || !app->open || app->reader != reader) return WIMI_SL_NOTHING_LEFT;
    app->open = 0;
    if (context->appCount && *context->appCount) --*context->appCount;
    if (appIndex) *appIndex = context->appIndex;
    return 0;
}

std::uint8_t wimi_sl_app_select(WimiSlContext* context, std::uint8_t appIndex) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    if (appIndex != 0 || !context->apps || !context->apps->open) return WIMI_SL_NO_APPLICATION;
    context->appIndex = 0;
    return 0;
}

std::uint8_t wimi_sl_app_find(WimiSlContext* context, const WimiSlBuffer* identifier, std::uint8_t* appIndex) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    if (!identifier || !identifier->data || !appIndex) return WIMI_SL_BAD_ARGUMENT;
    *appIndex = WIMI_SL_NO_APP_INDEX;
    const WimiSlApp* app = context->apps;
    if (!app || !app->open || identifier->size > app->serialLength ||
        std::memcmp(app->serial, identifier->data, identifier->size) != 0)
        return WIMI_SL_NO_APPLICATION;
    context->appIndex = 0;
    *appIndex = 0;
    return 0;
}

std::uint8_t wimi_sl_se_select(WimiSlContext* context, std::uint8_t number) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    if (number > 4) return WIMI_SL_BAD_ARGUMENT;
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    if (app->se[number] == 0) return WIMI_SL_NO_SE;
    context->se = number;
    return 0;
}

// ---- Status translation ----

std::uint8_t wimi_sl_result_to_status(std::uint8_t code) {
    switch (code) {
        case 0: return 0;
        case 164:
        case 166: return 11;
        case 165: return 7;
        case 167: return 27;
        case 169:
        case 170: return 10;
        case 172: return 9;
        case 162:
        case 163:
        case 168:
        case 171: return 6;
        default:
            host::assert_report("known return code", __FILE__, __LINE__);
            return 16;
    }
}

std::uint8_t wimi_sl_ctx_result_to_status(std::uint8_t result) {
    switch (result) {
        case 0: return 0;
        case 2: return 5;
        case 20:
        case 39:
        case 40: return 10;
        case 32: return 2;
        case 33: return 3;
        case 35: return 4;
        case 36: return 7;
        default: break;
    }
    if (result == 12 || (result >= 24 && result <= 28) || result == 34 || result >= 42) {
        host::assert_report("known result code", __FILE__, __LINE__);
        return 16;
    }
    return 6;
}

// ---- Table accessors ----

std::uint8_t wimi_sl_app_count_get(const WimiSlContext* context, std::uint8_t* count) {
    if (!context || !context->appCount) return WIMI_SL_NO_CONTEXT;
    if (count) *count = *context->appCount;
    return 0;
}

std::uint8_t wimi_sl_app_info_get(const WimiSlContext* context, std::uint8_t appIndex, WimiSlAppInfo* out) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    const WimiSlApp* app = context->apps;
    if (appIndex != 0 || !app || !app->open) return WIMI_SL_NO_APPLICATION;
    if (!out) return 0;
    out->version = app->tokenVersion;
    out->serial = app->serial;
    out->serialLength = app->serialLength;
    out->manufacturer = app->manufacturer;
    out->manufacturerLength = app->manufacturerLength;
    out->label = app->label;
    out->labelLength = app->labelLength;
    out->reader = app->reader;
    std::memcpy(out->se, app->se, sizeof out->se);
    out->reserved[0] = out->reserved[1] = 0;
    return 0;
}

std::uint8_t wimi_sl_general_pin_state_get(const WimiSlContext* context, std::uint8_t* state) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    if (state) *state = app->generalPinState;
    return 0;
}

std::uint8_t wimi_sl_pin_count_get(const WimiSlContext* context, std::uint8_t* count) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    if (count) *count = app->pinCount;
    return 0;
}

std::uint8_t wimi_sl_pin_info_get(const WimiSlContext* context, std::uint8_t index, WimiSlPinInfo* out) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app || !context->pins) return WIMI_SL_NO_APPLICATION;
    if (index >= app->pinCount || index >= WIMI_SL_PINS) return WIMI_SL_BAD_ARGUMENT;
    if (!out) return 0;
    const WimiSlPin& p = context->pins[index];
    out->index = index;
    out->minLength = p.minLength;
    out->label = p.label;
    out->labelLength = p.labelLength;
    out->flags = p.flags;
    return 0;
}
