#include "wimi_wm_sl.h"

#include <cstring>

#include "SimTrace.h"
#include "wim_pemba.h"

namespace {

const WimiSlCardAccess* g_access = nullptr;

// Restart functions by operation code.
WimiSlRestart g_restart[256] = {};

const std::uint8_t kChannelOpen[] = {0x00, 0x70, 0x00, 0x00, 0x01};
const std::uint8_t kSelectPkcs15[] = {0x00, 0xA4, 0x04, 0x00, 0x0C, 0xA0, 0x00, 0x00, 0x00,
                                      0x63, 0x50, 0x4B, 0x43, 0x53, 0x2D, 0x31, 0x35};
const std::uint8_t kSelectWapWim[] = {0x00, 0xA4, 0x04, 0x00, 0x0C, 0xA0, 0x00, 0x00, 0x00,
                                      0x63, 0x57, 0x41, 0x50, 0x2D, 0x57, 0x49, 0x4D};
const std::uint8_t kTokenInfo[] = {0x50, 0x32};

// Channels a class byte can carry.
constexpr std::uint8_t kChannelLast = 3;

std::uint8_t Failed(const WimiSlContext* c) { return static_cast<std::uint8_t>(c->operation + WIMI_SL_ACT_FAILED); }

std::uint8_t Fail(WimiSlContext* c, std::uint8_t result, std::uint8_t action) {
    c->result = result;
    return action;
}

bool InitOperation(const WimiSlContext* c) {
    return c->operation == WIMI_SL_OP_INIT || c->operation == WIMI_SL_OP_OPEN;
}

// Builds `bytes` in the shared command buffer and sends it on the context's
// reader.
void Send(WimiSlContext* c, WimiSlApp* app, const std::uint8_t* bytes, std::uint16_t length, std::uint8_t phase) {
    std::memcpy(c->command, bytes, length);
    c->phase = phase;
    wimi_sl_apdu_send(c, app->reader, c->command, length);
}

void SendAppSelect(WimiSlContext* c, WimiSlApp* app, const std::uint8_t (&aid)[17]) {
    std::memcpy(c->command, aid, sizeof aid);
    c->command[0] = app->channel;
    c->phase = WIMI_SL_PHASE_APP_SELECT;
    wimi_sl_apdu_send(c, app->reader, c->command, sizeof aid);
}

// SELECT of the path element the context is at.
void SendFileSelect(WimiSlContext* c, WimiSlApp* app, std::uint8_t phase) {
    const std::uint8_t* fid = c->path + 2 * c->element;
    const std::uint8_t select[] = {static_cast<std::uint8_t>(app->selectClass | app->channel),
                                   0xA4, 0x00, 0x00, 0x02, fid[0], fid[1], 0x00};
    Send(c, app, select, sizeof select, phase);
}

void SendChannelOpen(WimiSlContext* c, WimiSlApp* app) {
    wimi_sl_reader_power_on(app->reader);
    Send(c, app, kChannelOpen, sizeof kChannelOpen, WIMI_SL_PHASE_CHANNEL_OPEN);
}

void SendRead(WimiSlContext* c, WimiSlApp* app) {
    const std::uint16_t ask = c->remaining <= WIMI_SL_CHUNK_MAX ? c->remaining : 256;
    c->asked = ask;
    const std::uint8_t read[] = {static_cast<std::uint8_t>(WIMI_SL_CLASS_PROPRIETARY | app->channel), 0xB0,
                                 static_cast<std::uint8_t>(c->offset >> 8), static_cast<std::uint8_t>(c->offset),
                                 static_cast<std::uint8_t>(ask == 256 ? 0 : ask)};
    Send(c, app, read, sizeof read, WIMI_SL_PHASE_READ);
}

// The next chunk; cursor, offset and remaining move on as it is built.
void SendUpdate(WimiSlContext* c, WimiSlApp* app) {
    const std::uint16_t chunk = c->remaining < WIMI_SL_CHUNK_MAX ? c->remaining : WIMI_SL_CHUNK_MAX;
    std::uint8_t* b = c->command;
    b[0] = static_cast<std::uint8_t>(WIMI_SL_CLASS_PROPRIETARY | app->channel);
    b[1] = 0xD6;
    b[2] = static_cast<std::uint8_t>(c->offset >> 8);
    b[3] = static_cast<std::uint8_t>(c->offset);
    b[4] = static_cast<std::uint8_t>(chunk);
    std::memcpy(b + 5, c->cursor, chunk);
    c->cursor += chunk;
    c->offset = static_cast<std::uint16_t>(c->offset + chunk);
    c->remaining = static_cast<std::uint16_t>(c->remaining - chunk);
    c->phase = WIMI_SL_PHASE_UPDATE;
    wimi_sl_apdu_send(c, app->reader, b, static_cast<std::uint16_t>(5 + chunk));
}

// Starts an operation on an idle context.
void Begin(WimiSlContext* c, std::uint8_t operation) {
    if (c->operation != WIMI_SL_OP_NONE) return;
    c->operation = operation;
    c->result = WIMI_SL_RES_OK;
}

void FreeDirectoryArrays(WimiSlApp* app) {
    if (app->dirPaths) {
        for (std::uint8_t i = 0; i < app->dirCount; ++i) wim_pemba_free(app->dirPaths[i].data);
        wim_pemba_free_clear(&app->dirPaths);
    }
    wim_pemba_free_clear(&app->dirTypes);
}

template <class T>
T* Shared(std::size_t count = 1) {
    return static_cast<T*>(wim_pemba_calloc(static_cast<std::uint32_t>(sizeof(T) * count)));
}

void FreeShared(WimiSlContext* c) {
    wim_pemba_free_clear(&c->apps);
    wim_pemba_free_clear(&c->appCount);
    wim_pemba_free_clear(&c->initFlag);
    wim_pemba_free_clear(&c->pins);
    wim_pemba_free_clear(&c->keys);
    wim_pemba_free_clear(&c->certs);
    wim_pemba_free_clear(&c->keyList);
    wim_pemba_free_clear(&c->keyListCount);
    wim_pemba_free_clear(&c->certList);
    wim_pemba_free_clear(&c->certListCount);
    if (c->command) std::memset(c->command, 0, WIMI_SL_COMMAND_MAX);
    wim_pemba_free_clear(&c->command);
}

std::uint8_t RestartSelect(WimiSlContext* c) { return wimi_sl_select_path(c, nullptr, nullptr); }
std::uint8_t RestartRead(WimiSlContext* c) { return wimi_sl_read_binary(c, 0, nullptr); }
std::uint8_t RestartWrite(WimiSlContext* c) { return wimi_sl_update_binary(c, 0, nullptr); }

struct KnownRestarts {
    KnownRestarts() {
        g_restart[WIMI_SL_OP_SELECT] = RestartSelect;
        g_restart[WIMI_SL_OP_READ] = RestartRead;
        g_restart[WIMI_SL_OP_WRITE] = RestartWrite;
    }
} g_knownRestarts;

// Checks and queueing shared by the binary read and write. 0 when the
// command may be sent now, 1 when the context waits, else a return code.
std::uint8_t BinaryStart(WimiSlContext* c, std::uint8_t operation, std::uint16_t offset, WimiSlBuffer* buffer) {
    if (!c) return WIMI_SL_NO_CONTEXT;
    if (c->resumed) {
        c->resumed = 0;
        return 0;
    }
    if (!buffer || !buffer->data || buffer->size == 0) return WIMI_SL_BAD_ARGUMENT;
    const WimiSlApp* app = wimi_sl_app_of(c);
    if (!app || !app->open || app->channel == WIMI_SL_NO_CHANNEL) return WIMI_SL_NO_APPLICATION;
    Begin(c, operation);
    c->offset = offset;
    c->remaining = buffer->size;
    c->buffer = buffer;
    c->cursor = buffer->data;
    return wimi_sl_queue_enter(c) ? 0 : 1;
}

}  // namespace

// ---- Card access ----

void wimi_sl_card_access_set(const WimiSlCardAccess* access) { g_access = access; }
const WimiSlCardAccess* wimi_sl_card_access() { return g_access; }

void wimi_sl_apdu_send(WimiSlContext* context, std::uint8_t reader, std::uint8_t* command, std::uint16_t length) {
    if (!command || length < 4) return;
    // The header only: a command's data may be a PIN.
    SimDebugPrintf("WIMI card: %02x %02x %02x %02x, %u bytes, reader %u", command[0], command[1], command[2],
                   command[3], static_cast<unsigned>(length), static_cast<unsigned>(reader));
    if (g_access && g_access->apdu_send) {
        const std::uint8_t tag = g_access->request_tag ? g_access->request_tag(context) : 0;
        g_access->apdu_send(tag, reader, length, command);
    } else {
        SimDebugPrintf("WIMI card: no card access, command dropped");
    }
    std::memset(command, 0, length);
}

void wimi_sl_reader_power_on(std::uint8_t reader) {
    if (g_access && g_access->reader_power_on) g_access->reader_power_on(reader);
}

void wimi_sl_reader_power_off(std::uint8_t reader) {
    if (g_access && g_access->reader_power_off) g_access->reader_power_off(reader);
}

void wimi_sl_readers_request(WimiSlContext* context) {
    if (g_access && g_access->readers_request)
        g_access->readers_request(g_access->request_tag ? g_access->request_tag(context) : 0);
}

// ---- Contexts ----

WimiSlContext* wimi_sl_ctx_new(WimiSlContext* existing) {
    if (existing && existing->initFlag && *existing->initFlag) return nullptr;
    auto* c = static_cast<WimiSlContext*>(wim_pemba_calloc(sizeof(WimiSlContext)));
    if (!c) return nullptr;
    c->se = WIMI_SL_SE_NONE;
    c->appIndex = WIMI_SL_NO_APP_INDEX;
    if (existing) {
        c->apps = existing->apps;
        c->appCount = existing->appCount;
        c->initFlag = existing->initFlag;
        c->pins = existing->pins;
        c->keys = existing->keys;
        c->certs = existing->certs;
        c->keyList = existing->keyList;
        c->keyListCount = existing->keyListCount;
        c->certList = existing->certList;
        c->certListCount = existing->certListCount;
        c->command = existing->command;
        return c;
    }
    c->apps = Shared<WimiSlApp>();
    c->appCount = Shared<std::uint8_t>();
    c->initFlag = Shared<std::uint8_t>();
    c->pins = Shared<WimiSlPin>(WIMI_SL_PINS);
    c->keys = Shared<WimiSlKey>(WIMI_SL_KEYS);
    c->certs = Shared<WimiSlCert>(WIMI_SL_CERTS);
    c->keyList = Shared<std::uint8_t>(2 * WIMI_SL_KEYS);
    c->keyListCount = Shared<std::uint8_t>();
    c->certList = Shared<std::uint8_t>(2 * WIMI_SL_CERTS);
    c->certListCount = Shared<std::uint8_t>();
    c->command = Shared<std::uint8_t>(WIMI_SL_COMMAND_MAX);
    if (!c->apps || !c->appCount || !c->initFlag || !c->pins || !c->keys || !c->certs || !c->keyList ||
        !c->keyListCount || !c->certList || !c->certListCount || !c->command) {
        FreeShared(c);
        wim_pemba_free(c);
        return nullptr;
    }
    c->apps->channel = WIMI_SL_NO_CHANNEL;
    c->apps->selectClass = WIMI_SL_CLASS_PROPRIETARY;
    c->apps->currentSe = WIMI_SL_SE_NONE;
    return c;
}

std::uint8_t wimi_sl_ctx_free(WimiSlContext* context) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    wimi_sl_queue_leave(context);
    wim_pemba_free(context->data.data);
    wim_pemba_free(context);
    return 0;
}

std::uint8_t wimi_sl_result_get(const WimiSlContext* context) { return context ? context->result : 0; }

WimiSlApp* wimi_sl_app_of(const WimiSlContext* context) {
    if (!context || !context->apps || context->appIndex != 0) return nullptr;
    return context->apps;
}

void wimi_sl_op_end(WimiSlContext* context) {
    if (!context) return;
    const std::uint8_t op = context->operation;
    if (op == WIMI_SL_OP_INIT && context->initFlag) *context->initFlag = 0;
    if (op == WIMI_SL_OP_INIT || op == WIMI_SL_OP_CERT_41 || op == WIMI_SL_OP_OPEN || op == WIMI_SL_OP_CERT_49) {
        wim_pemba_free_clear(&context->data.data);
        context->data.size = 0;
        context->dataCapacity = 0;
    }
    context->operation = WIMI_SL_OP_NONE;
    context->phase = WIMI_SL_PHASE_NONE;
    wimi_sl_queue_leave(context);
}

// ---- Status words ----

std::uint8_t wimi_sl_sw_to_result(std::uint16_t sw) {
    switch (sw) {
        case WIMI_SW_MEMORY: return WIMI_SL_RES_MEMORY;
        case WIMI_SW_NO_DIAGNOSIS: return WIMI_SL_RES_NO_DIAGNOSIS;
        case WIMI_SW_WRONG_LENGTH:
        case WIMI_SW_WRONG_P1P2:
        case WIMI_SW_INS:
        case WIMI_SW_CLASS: return WIMI_SL_RES_NOT_SUPPORTED;
        default: return WIMI_SL_RES_UNEXPECTED;
    }
}

// ---- Opening and closing ----

std::uint8_t wimi_sl_app_open(WimiSlContext* context, std::uint8_t reader) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    if (!context->apps || context->appIndex != 0) return WIMI_SL_NO_APPLICATION;
    WimiSlApp* app = context->apps;
    app->reader = reader;
    app->open = 0;
    app->channel = WIMI_SL_NO_CHANNEL;
    app->selectClass = WIMI_SL_CLASS_PROPRIETARY;
    app->currentSe = WIMI_SL_SE_NONE;
    app->pinCount = 0;
    app->keyCount = 0;
    app->certCount = 0;
    app->generalPinState = 0;
    for (int t = 0; t < 2; ++t) {
        app->freeOffset[t] = app->freeSize[t] = app->freeCount[t] = app->freeBytes[t] = 0;
        app->freeDirIndex[t] = 0;
        app->freeDirPathLength[t] = 0;
    }
    // The queue starts again with this context alone.
    for (WimiSlContext* q = app->queue; q;) {
        WimiSlContext* n = q->next;
        q->next = nullptr;
        q = n;
    }
    context->next = nullptr;
    app->queue = context;
    SendChannelOpen(context, app);
    return 0;
}

std::uint8_t wimi_sl_channel_open_answer(WimiSlContext* context, const std::uint8_t* answer, std::uint16_t length,
                                         std::uint16_t sw) {
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_ACT_NONE;
    if (sw == WIMI_SW_OK) {
        // One byte naming a channel the class byte can carry; a card that
        // names another would have its number mixed into the class bits.
        if (length != 1 || !answer || answer[0] > kChannelLast)
            return Fail(context, WIMI_SL_RES_CHANNEL, Failed(context));
        app->channel = answer[0];
        SendAppSelect(context, app, kSelectPkcs15);
        return WIMI_SL_ACT_WAIT;
    }
    if (sw == WIMI_SW_WARNING || sw == WIMI_SW_INS) return Fail(context, WIMI_SL_RES_NO_CHANNEL, Failed(context));
    return Fail(context, wimi_sl_sw_to_result(sw), Failed(context));
}

std::uint8_t wimi_sl_app_select_answer(WimiSlContext* context, std::uint16_t sw) {
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_ACT_NONE;
    if (sw == WIMI_SW_OK) {
        if (InitOperation(context)) {
            app->open = 1;
            // The token information file, its size wanted.
            context->step = 192;
            std::memcpy(context->path, kTokenInfo, sizeof kTokenInfo);
            context->pathLength = sizeof kTokenInfo;
            context->element = 0;
            context->sizeTarget = &context->dirFileSize;
            SendFileSelect(context, app, WIMI_SL_PHASE_SELECT);
            return WIMI_SL_ACT_WAIT;
        }
        SendFileSelect(context, app, WIMI_SL_PHASE_SELECT);
        return WIMI_SL_ACT_WAIT;
    }
    if (sw == WIMI_SW_NOT_FOUND) return Fail(context, WIMI_SL_RES_NO_APP, Failed(context));
    return Fail(context, wimi_sl_sw_to_result(sw), Failed(context));
}

std::uint8_t wimi_sl_wapwim_select(WimiSlContext* context) {
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    SendAppSelect(context, app, kSelectWapWim);
    return 0;
}

std::uint8_t wimi_sl_app_close(WimiSlContext* context) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    if (app->channel != WIMI_SL_NO_CHANNEL) {
        if (app->channel != 0) {
            const std::uint8_t close[] = {app->channel, 0x70, 0x80, app->channel};
            // The answer is not awaited.
            Send(context, app, close, sizeof close, WIMI_SL_PHASE_NONE);
        }
        app->channel = WIMI_SL_NO_CHANNEL;
        wimi_sl_reader_power_off(app->reader);
    }
    app->generalPinState = 0;
    app->currentSe = WIMI_SL_SE_NONE;
    return 0;
}

std::uint8_t wimi_sl_close_all(WimiSlContext* context) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    if (WimiSlApp* app = context->apps) {
        if (app->open) {
            if (app->channel != WIMI_SL_NO_CHANNEL && app->channel != 0) {
                const std::uint8_t close[] = {app->channel, 0x70, 0x80, app->channel};
                std::memcpy(context->command, close, sizeof close);
                context->phase = WIMI_SL_PHASE_NONE;
                wimi_sl_apdu_send(context, app->reader, context->command, sizeof close);
            }
            app->channel = WIMI_SL_NO_CHANNEL;
            wimi_sl_reader_power_off(app->reader);
        }
        FreeDirectoryArrays(app);
        app->dirCount = 0;
    }
    if (context->appCount) *context->appCount = 0;
    FreeShared(context);
    return 0;
}

// ---- Files ----

std::uint8_t wimi_sl_select_path(WimiSlContext* context, const WimiSlBuffer* path, std::uint16_t* sizeTarget) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    WimiSlApp* app = wimi_sl_app_of(context);
    if (context->resumed) {
        context->resumed = 0;
        if (!app) return WIMI_SL_NO_APPLICATION;
    } else {
        if (!path || !path->data || path->size == 0 || path->size % 2 != 0 || path->size > WIMI_SL_PATH_MAX)
            return WIMI_SL_BAD_ARGUMENT;
        if (!app) return WIMI_SL_NO_APPLICATION;
        Begin(context, WIMI_SL_OP_SELECT);
        std::memcpy(context->path, path->data, path->size);
        context->pathLength = static_cast<std::uint8_t>(path->size);
        context->element = 0;
        context->sizeTarget = sizeTarget;
        if (!wimi_sl_queue_enter(context)) return 0;
    }
    if (app->channel != WIMI_SL_NO_CHANNEL)
        SendFileSelect(context, app, WIMI_SL_PHASE_SELECT);
    else
        SendChannelOpen(context, app);
    return 0;
}

std::uint8_t wimi_sl_select_answer(WimiSlContext* context, const std::uint8_t* answer, std::uint16_t length,
                                   std::uint16_t sw) {
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_ACT_NONE;
    if (sw == WIMI_SW_OK) {
        ++context->element;
        if (2u * context->element < context->pathLength) {
            SendFileSelect(context, app, WIMI_SL_PHASE_SELECT);
            return WIMI_SL_ACT_WAIT;
        }
        if (context->sizeTarget) {
            bool found = false;
            for (std::uint16_t i = 0; answer && i + 4u <= length; ++i) {
                if (answer[i] == 0x80 && answer[i + 1] == 0x02) {
                    context->fileSize = static_cast<std::uint16_t>(answer[i + 2] << 8 | answer[i + 3]);
                    *context->sizeTarget = context->fileSize;
                    found = true;
                    break;
                }
            }
            if (!found) return Fail(context, WIMI_SL_RES_NO_SIZE, WIMI_SL_ACT_SELECT_FAILED);
        }
        return WIMI_SL_ACT_SELECTED;
    }
    if ((sw == WIMI_SW_WARNING || sw == WIMI_SW_INS || sw == WIMI_SW_CLASS) &&
        app->selectClass == WIMI_SL_CLASS_PROPRIETARY) {
        // The card wants the interindustry class for SELECT: kept for the
        // rest of the session.
        app->selectClass = WIMI_SL_CLASS_ISO;
        SendFileSelect(context, app, WIMI_SL_PHASE_APP_SELECT);
        return WIMI_SL_ACT_WAIT;
    }
    if (sw == WIMI_SW_NOT_FOUND) return Fail(context, WIMI_SL_RES_NO_FILE, WIMI_SL_ACT_SELECT_FAILED);
    return Fail(context, wimi_sl_sw_to_result(sw), WIMI_SL_ACT_SELECT_FAILED);
}

std::uint8_t wimi_sl_read_binary(WimiSlContext* context, std::uint16_t offset, WimiSlBuffer* buffer) {
    const std::uint8_t r = BinaryStart(context, WIMI_SL_OP_READ, offset, buffer);
    if (r == 1) return 0;
    if (r != 0) return r;
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    SendRead(context, app);
    return 0;
}

std::uint8_t wimi_sl_read_answer(WimiSlContext* context, const std::uint8_t* answer, std::uint16_t length,
                                 std::uint16_t sw) {
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_ACT_NONE;
    if (sw == WIMI_SW_OK) {
        // Only what was asked for fits the buffer, and an empty answer would
        // ask the same again for ever.
        if (length == 0 || !answer || length > context->asked || length > context->remaining)
            return Fail(context, WIMI_SL_RES_UNEXPECTED, WIMI_SL_ACT_READ_FAILED);
        std::memcpy(context->cursor, answer, length);
        context->cursor += length;
        context->offset = static_cast<std::uint16_t>(context->offset + length);
        context->remaining = static_cast<std::uint16_t>(context->remaining - length);
        if (context->remaining == 0) return WIMI_SL_ACT_READ;
        SendRead(context, app);
        return WIMI_SL_ACT_WAIT;
    }
    if (sw == WIMI_SW_BAD_P1P2) return Fail(context, WIMI_SL_RES_OFFSET, WIMI_SL_ACT_READ_FAILED);
    return Fail(context, wimi_sl_sw_to_result(sw), WIMI_SL_ACT_READ_FAILED);
}

std::uint8_t wimi_sl_update_binary(WimiSlContext* context, std::uint16_t offset, WimiSlBuffer* buffer) {
    const std::uint8_t r = BinaryStart(context, WIMI_SL_OP_WRITE, offset, buffer);
    if (r == 1) return 0;
    if (r != 0) return r;
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    SendUpdate(context, app);
    return 0;
}

std::uint8_t wimi_sl_update_answer(WimiSlContext* context, const std::uint8_t*, std::uint16_t, std::uint16_t sw) {
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_ACT_NONE;
    if (sw == WIMI_SW_OK) {
        if (context->remaining == 0) return WIMI_SL_ACT_WRITTEN;
        SendUpdate(context, app);
        return WIMI_SL_ACT_WAIT;
    }
    if (sw == WIMI_SW_BAD_P1P2) return Fail(context, WIMI_SL_RES_OFFSET, WIMI_SL_ACT_WRITE_FAILED);
    return Fail(context, wimi_sl_sw_to_result(sw), WIMI_SL_ACT_WRITE_FAILED);
}

// ---- Waiting queue ----

bool wimi_sl_queue_enter(WimiSlContext* context) {
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return false;
    if (!app->queue) {
        app->queue = context;
        context->next = nullptr;
        return true;
    }
    if (app->queue == context) return true;
    WimiSlContext* tail = app->queue;
    for (;;) {
        if (tail == context) return false;  // already waiting
        if (!tail->next) break;
        tail = tail->next;
    }
    tail->next = context;
    context->next = nullptr;
    return false;
}

void wimi_sl_queue_leave(WimiSlContext* context) {
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app || !app->queue) return;
    if (app->queue != context) {
        for (WimiSlContext* q = app->queue; q->next; q = q->next) {
            if (q->next == context) {
                q->next = context->next;
                context->next = nullptr;
                return;
            }
        }
        return;
    }
    WimiSlContext* head = context->next;
    context->next = nullptr;
    app->queue = head;
    if (!head) return;
    head->resumed = 1;
    WimiSlRestart restart = g_restart[head->operation];
    if (!restart) {
        head->resumed = 0;
        SimDebugPrintf("WIMI card: no restart for operation %u", static_cast<unsigned>(head->operation));
        return;
    }
    restart(head);
}

void wimi_sl_restart_set(std::uint8_t operation, WimiSlRestart restart) { g_restart[operation] = restart; }
