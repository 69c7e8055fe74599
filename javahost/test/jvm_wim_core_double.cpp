#include "jvm_wim_core_double.h"

#include <cstring>
#include <mutex>

#include "wim_pemba.h"
#include "wimi_ds.h"
#include "wimi_wm.h"
#include "wimi_wm_internal.h"
#include "wimi_wm_sl.h"

namespace {

enum class Held : std::uint8_t { None, PinStatus, Verify, Change, Unblock, Enable, Disable, Sign, SignText };

struct State {
    std::uint8_t state = WIMI_STATE_STOPPED;
    std::uint8_t answer = WIMI_OK;
    bool inside = false;
    Held held = Held::None;
    std::uint32_t heldId = 0;
    void* heldCallback = nullptr;
    WimiStartCallback start = nullptr;
    std::uint32_t startId = 0;
    std::vector<std::string> calls;
    std::vector<std::string> wims;
    bool pinRecord = false;
    std::string pinLabel;
    std::vector<std::uint8_t> pinReference;
    std::vector<std::uint8_t> signature;
};

std::mutex g_lock;
State g;
WimiCallbacks g_callbacks{};

void Record(const std::string& call) {
    std::lock_guard<std::mutex> lock(g_lock);
    g.calls.push_back(call);
}
std::uint8_t Len(const std::uint8_t* counted) { return counted ? counted[0] : 0; }
void FreeCounted(std::uint8_t* counted) {
    if (counted) wim_pemba_wipe_free(counted, 1u + counted[0]);
}
std::uint8_t* Copy(const std::vector<std::uint8_t>& bytes, std::size_t room) {
    if (bytes.empty() && room == 0) return nullptr;
    auto* block = static_cast<std::uint8_t*>(wim_pemba_calloc(static_cast<std::uint32_t>(room ? room : bytes.size())));
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), room && bytes.size() > room ? room : bytes.size());
    return block;
}

WimPinStatusRecord* PinRecord() {
    if (!g.pinRecord) return nullptr;
    auto* record = static_cast<WimPinStatusRecord*>(wim_pemba_calloc(sizeof(WimPinStatusRecord)));
    if (!record) return nullptr;
    record->buffer = Copy(g.pinReference, WIM_REFERENCE_SIZE);
    const std::vector<std::uint8_t> label(g.pinLabel.begin(), g.pinLabel.end());
    record->label = Copy(label, 0);
    record->labelLength = record->label ? static_cast<std::uint16_t>(label.size()) : 0;
    return record;
}

void Answer(Held kind, std::uint32_t id, void* callback, std::uint8_t status) {
    switch (kind) {
        case Held::PinStatus:
            if (g_callbacks.pin_status) g_callbacks.pin_status(id, status, 0, PinRecord());
            break;
        case Held::Verify:
            if (g_callbacks.pin_verify) g_callbacks.pin_verify(id, WIMI_OK, status);
            break;
        case Held::Change:
            if (g_callbacks.pin_change) g_callbacks.pin_change(id, status);
            break;
        case Held::Unblock:
            if (g_callbacks.pin_unblock) g_callbacks.pin_unblock(id, status);
            break;
        case Held::Enable:
            if (g_callbacks.pin_enable) g_callbacks.pin_enable(id, status);
            break;
        case Held::Disable:
            if (g_callbacks.pin_disable) g_callbacks.pin_disable(id, status);
            break;
        case Held::Sign:
        case Held::SignText: {
            std::uint8_t* data = status == WIMI_OK ? Copy(g.signature, 0) : nullptr;
            const auto length = static_cast<std::uint16_t>(data ? g.signature.size() : 0);
            if (kind == Held::Sign) {
                if (auto cb = reinterpret_cast<WimiSignCallback>(callback))
                    cb(id, status, length, data);
                else
                    wim_pemba_free(data);
            } else if (auto cb = reinterpret_cast<WimiSignTextCallback>(callback)) {
                cb(id, status, length, data);
            } else {
                wim_pemba_free(data);
            }
            break;
        }
        case Held::None:
            break;
    }
}

// The answer set for an operation that may complete later. The signing
// operations never answer inside: their requests answer a returned status.
std::uint8_t Later(Held kind, std::uint32_t id, void* callback = nullptr) {
    // Without a WIM (the phone's refused card) the interface has nothing to
    // ask: no WIM, at once.
    if (g.wims.empty()) return WIMI_NO_WIM;
    const bool signing = kind == Held::Sign || kind == Held::SignText;
    if (g.answer == WIMI_STARTED && (!g.inside || signing)) {
        g.held = kind;
        g.heldId = id;
        g.heldCallback = callback;
    }
    if (g.inside && !signing) {
        Answer(kind, id, callback, g.answer);
        return WIMI_OK;
    }
    return g.answer;
}

std::uint8_t Now() {
    if (g.wims.empty()) return WIMI_NO_WIM;
    return g.answer == WIMI_STARTED ? WIMI_REFUSED : g.answer;
}

std::uint8_t* Text(const char* text, std::uint16_t* length) {
    *length = static_cast<std::uint16_t>(std::strlen(text));
    auto* block = static_cast<std::uint8_t*>(wim_pemba_calloc(*length + 1u));
    if (block) std::memcpy(block, text, *length);
    return block;
}

}  // namespace

// ---- Test view ----

void wim_core_double_state_set(std::uint8_t state) { g.state = state; }
void wim_core_double_answer(std::uint8_t status, bool inside) {
    g.answer = status;
    g.inside = inside;
}
WimCoreDoubleAnswer wim_core_double_answer_get() { return {g.answer, g.inside}; }
bool wim_core_double_complete(std::uint8_t status) {
    const Held kind = g.held;
    g.held = Held::None;
    if (kind == Held::None) return false;
    Answer(kind, g.heldId, g.heldCallback, status);
    return true;
}
std::vector<std::string> wim_core_double_calls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g.calls;
}
void wim_core_double_wims(const std::vector<std::string>& labels) { g.wims = labels; }
void wim_core_double_pin_record(bool present, const std::string& label, const std::vector<std::uint8_t>& reference) {
    g.pinRecord = present;
    g.pinLabel = present ? label : std::string();
    g.pinReference = present ? reference : std::vector<std::uint8_t>();
}
void wim_core_double_signature(const std::vector<std::uint8_t>& bytes) { g.signature = bytes; }

// ---- The interface ----

std::uint8_t wimi_interface_state() { return g.state; }
void wimi_callbacks_set(const WimiCallbacks* callbacks) { g_callbacks = callbacks ? *callbacks : WimiCallbacks{}; }

std::uint8_t wimi_start(WimiStartCallback callback, std::uint32_t requestId) {
    Record("start");
    if (g.state == WIMI_STATE_READY || g.state == WIMI_STATE_STARTING) return WIMI_REFUSED;
    g.state = WIMI_STATE_STARTING;
    g.start = callback;
    g.startId = requestId;
    if (const WimiSlCardAccess* access = wimi_sl_card_access(); access && access->readers_request)
        access->readers_request(static_cast<std::uint8_t>(requestId));
    return WIMI_OK;
}

void wimi_stop(WimiStopContinuation continuation, void* argument) {
    Record("stop");
    g.held = Held::None;
    g.start = nullptr;
    g.state = WIMI_STATE_STOPPED;
    if (continuation) continuation(argument);
}

void wimi_card_answer(std::uint32_t, std::uint8_t, std::uint16_t, std::uint8_t* data) { wim_pemba_free(data); }

void wimi_readers_answer(std::uint32_t requestId, std::uint8_t, std::uint16_t, const std::uint8_t*) {
    if (g.state != WIMI_STATE_STARTING || requestId != g.startId) return;
    g.state = WIMI_STATE_READY;
    const WimiStartCallback start = g.start;
    g.start = nullptr;
    if (start) start(requestId, g.wims.empty() ? WIMI_NO_WIM : WIMI_OK);
}

std::uint32_t wimi_request_id_of(const WimiSlContext*) { return 0; }
WimiSlContext* wimi_root_context() { return nullptr; }

std::uint8_t wimi_session_close(std::uint8_t* identifier) {
    Record("session_close");
    wim_pemba_free(identifier);
    return WIMI_OK;
}

std::uint8_t wimi_pin_change(std::uint8_t* identifier, std::uint8_t* oldValue, std::uint8_t* newValue,
                             std::uint32_t requestId) {
    Record("pin_change " + std::to_string(Len(oldValue)) + " " + std::to_string(Len(newValue)));
    wim_pemba_free(identifier);
    FreeCounted(oldValue);
    FreeCounted(newValue);
    return Later(Held::Change, requestId);
}
std::uint8_t wimi_pin_enable(std::uint8_t* identifier, std::uint8_t* value, std::uint32_t requestId) {
    Record("pin_enable " + std::to_string(Len(value)));
    wim_pemba_free(identifier);
    FreeCounted(value);
    return Later(Held::Enable, requestId);
}
std::uint8_t wimi_pin_disable(std::uint8_t* identifier, std::uint8_t* value, std::uint32_t requestId) {
    Record("pin_disable " + std::to_string(Len(value)));
    wim_pemba_free(identifier);
    FreeCounted(value);
    return Later(Held::Disable, requestId);
}
std::uint8_t wimi_pin_verify(std::uint8_t* identifier, std::uint8_t* value, std::uint32_t requestId) {
    Record("pin_verify " + std::to_string(Len(value)));
    wim_pemba_free(identifier);
    FreeCounted(value);
    return Later(Held::Verify, requestId);
}
std::uint8_t wimi_pin_unblock(std::uint8_t* identifier, std::uint8_t* unblockValue, std::uint8_t* newValue,
                              std::uint32_t requestId) {
    Record("pin_unblock " + std::to_string(Len(unblockValue)) + " " + std::to_string(Len(newValue)));
    wim_pemba_free(identifier);
    FreeCounted(unblockValue);
    FreeCounted(newValue);
    return Later(Held::Unblock, requestId);
}
std::uint8_t wimi_pin_status(std::uint8_t purpose, std::uint8_t* identifier, std::uint32_t requestId, void*) {
    Record("pin_status " + std::to_string(purpose));
    wim_pemba_free(identifier);
    return Later(Held::PinStatus, requestId);
}
std::uint8_t wimi_sign(WimiSignContent* record, WimiSignCallback callback, std::uint32_t requestId) {
    Record("sign " + std::to_string(record ? record->contentLength : 0) + " " +
           std::to_string(record ? Len(record->pin) : 0));
    wim_pemba_free_sub_record(&record);
    return Later(Held::Sign, requestId, reinterpret_cast<void*>(callback));
}
std::uint8_t wimi_pin_request(std::uint8_t* identifier, std::uint8_t* value, std::uint8_t* secondValue, std::uint32_t,
                              std::uint8_t, WimiOpHolder*, WimiReqCallback) {
    wim_pemba_free(identifier);
    FreeCounted(value);
    FreeCounted(secondValue);
    return WIMI_REFUSED;
}
void wimi_pin_waiters_resume(std::uint32_t, std::uint8_t) {}

std::uint8_t wimi_cert_read(std::uint8_t* identifier, std::uint32_t, WimiCertReadCallback) {
    wim_pemba_free(identifier);
    return WIMI_NOT_FOUND;
}
std::uint8_t wimi_cert_read_by_index(std::uint32_t, std::uint8_t* identifier, WimiCertValueCallback) {
    wim_pemba_free(identifier);
    return WIMI_NOT_FOUND;
}

std::uint8_t wimi_token_list(std::uint8_t, std::uint8_t* count, WimWimListNode** list) {
    Record("token_list");
    if (list) *list = nullptr;
    if (count) *count = 0;
    if (g.wims.empty()) return WIMI_NO_WIM;
    const std::uint8_t status = Now();
    if (status != WIMI_OK || !list || !count) return status;
    WimWimListNode** tail = list;
    for (std::size_t i = 0; i < g.wims.size() && i < 255; ++i) {
        auto* node = static_cast<WimWimListNode*>(wim_pemba_calloc(sizeof(WimWimListNode)));
        const std::vector<std::uint8_t> label(g.wims[i].begin(), g.wims[i].end());
        if (node) {
            node->label = Copy(label, 0);
            node->labelLength = node->label ? static_cast<std::uint8_t>(label.size() > 255 ? 255 : label.size()) : 0;
            node->reference = Copy({1, 2, static_cast<std::uint8_t>(i)}, WIM_REFERENCE_SIZE);
        }
        if (!node || !node->reference) {
            if (node) wim_pemba_free_wim_list(node);
            wim_pemba_free_wim_list(*list);
            *list = nullptr;
            *count = 0;
            return WIMI_NO_MEMORY;
        }
        *tail = node;
        tail = &node->next;
        ++*count;
    }
    return WIMI_OK;
}

std::uint8_t wimi_token_info(const std::uint8_t*, WimDetailsRecord** record) {
    Record("token_info");
    if (record) *record = nullptr;
    const std::uint8_t status = Now();
    if (status != WIMI_OK || !record) return status;
    auto* r = static_cast<WimDetailsRecord*>(wim_pemba_calloc(sizeof(WimDetailsRecord)));
    if (!r) return WIMI_NO_MEMORY;
    r->buffer = static_cast<std::uint8_t*>(wim_pemba_calloc(WIM_REFERENCE_SIZE));
    static const char* const kTexts[3] = {"WIM", "Maker", "0001"};
    for (int i = 0; i < 3; ++i) r->text[i].data = Text(kTexts[i], &r->text[i].length);
    *record = r;
    return WIMI_OK;
}

std::uint8_t wimi_pin_list(const std::uint8_t*, std::uint8_t* count, WimListNode** list) {
    Record("pin_list");
    if (count) *count = 0;
    if (list) *list = nullptr;
    return Now() == WIMI_OK ? WIMI_REFUSED : Now();
}
std::uint8_t* wimi_cert_key_id_get(const std::uint8_t*, std::uint8_t* length) {
    if (length) *length = 0;
    return nullptr;
}
std::uint8_t wimi_cert_list(const WimiCertQuery*, std::uint8_t* count, WimListNode** list) {
    if (count) *count = 0;
    if (list) *list = nullptr;
    return WIMI_NOTHING_FOUND;
}
std::uint8_t wimi_cert_type_get(const std::uint8_t*) { return 0; }
std::uint16_t wimi_key_size_get(const std::uint8_t*) { return 0; }
std::uint8_t wimi_pin_satisfied_get(std::uint8_t* identifier) {
    wim_pemba_free(identifier);
    return 0;
}

void wimi_signtext_list_init() {}
void wimi_signtext_list_clear() {}
WimiSignRequest* wimi_sign_request_new(WimiSignContent*, std::uint8_t, std::uint8_t, std::uint8_t) { return nullptr; }

std::uint8_t wimi_signtext_start(std::uint32_t requestId, WimiSignContent* content, WimiSignTextCallback callback,
                                 std::uint8_t contentType, std::uint8_t, std::uint8_t options) {
    Record("sign_text " + std::to_string(contentType) + " " + std::to_string(options) + " " +
           std::to_string(content ? content->contentLength : 0) + " " +
           std::to_string(content ? Len(content->pin) : 0));
    wim_pemba_free_sub_record(&content);
    if ((contentType != 1 && contentType != 2) || options >= 8) return WIMI_BAD_ARGUMENT;
    // The signer's nonce, as the interface asks for it.
    if (g_callbacks.signtext_attribute) {
        std::uint8_t length = 0;
        std::uint8_t* attribute = nullptr;
        g_callbacks.signtext_attribute(requestId, &length, &attribute);
        wim_pemba_free(attribute);
    }
    return Later(Held::SignText, requestId, reinterpret_cast<void*>(callback));
}
std::uint8_t wimi_signtext_attribute(std::uint32_t, std::uint8_t, std::uint8_t* attribute) {
    wim_pemba_free(attribute);
    return WIMI_REFUSED;
}
bool wimi_signtext_digest(const std::uint8_t*, std::uint8_t, const std::uint8_t*, std::uint8_t, std::uint8_t*,
                          std::uint16_t*) {
    return false;
}

namespace wimi_iface {
const WimiCallbacks& callbacks() { return g_callbacks; }
std::uint8_t code_status(std::uint8_t code) { return code; }
std::uint8_t mapped_result(const WimiSlContext*) { return WIMI_CARD_ERROR; }
void release(WimiReqNode*) {}
void cert_read_ended(WimiReqNode*, std::uint8_t) {}
}  // namespace wimi_iface
