// The WIM interface's operations: start and stop, the completion of the
// card's answers, session close, the PIN operations, the PIN status query
// and the signature made after a PIN verification.
#include "wimi_wm.h"

#include <cstring>
#include <vector>

#include "host/fatal.h"
#include "wim_pemba.h"
#include "wimi_ds.h"
#include "wimi_wm_disp.h"
#include "wimi_wm_internal.h"
#include "wimi_wm_lookup.h"
#include "wimi_wm_pin.h"
#include "wimi_wm_sign.h"
#include "wimi_wm_store.h"

namespace {

// Holder kinds.
constexpr std::uint8_t kChange = 0;
constexpr std::uint8_t kVerify = 1;
constexpr std::uint8_t kEnable = 2;
constexpr std::uint8_t kDisable = 3;
constexpr std::uint8_t kUnblock = 4;
// A signature request starts as a PIN verification under this kind; the kind is what sends its
// answer on to SignAfterPin.
constexpr std::uint8_t kSign = 5;
constexpr std::uint8_t kStatus = 6;
constexpr std::uint8_t kStatusRecord = 7;
// Its fields 2 and 3 are cleared by release() without being freed there.
constexpr std::uint8_t kCertByIndex = 9;
// Holders of this kind are laid out by the TLS side, so Act offers their signatures to its
// handlers and does not read the fields.
constexpr std::uint8_t kTlsSign = 20;
// The only kind for which wimi_readers_answer accepts a reader list.
constexpr std::uint8_t kStart = 25;

// Holder fields of the PIN status kinds: the record, the purpose, the
// server's record. Of a signature: the PIN value, the sign record, the data
// and its length, the output block (a descriptor followed by its bytes) and
// its size.
constexpr int kRecord = 0;
constexpr int kPurpose = 1;
constexpr int kServerRecord = 5;
// The same slot is kPurpose in the status kinds, so the fields can be read only after looking at
// the holder's kind.
constexpr int kSignRecord = 1;
constexpr int kSignData = 2;
constexpr int kSignDataLength = 3;
constexpr int kSignOutput = 4;

// The only PIN index whose key identifier is put in the cache.
constexpr std::uint8_t kGeneralPin = 0;
// The timer runs with this value from the moment a PIN request is started.
constexpr std::uint32_t kCacheFirst = 600000;
// The shorter value used when the timer is started again after the card accepted the operation.
constexpr std::uint32_t kCacheAgain = 300000;
// Identifiers are copied at this full size whatever their length byte says, so a caller's block
// must really have 22 bytes.
constexpr std::uint8_t kIdSize = 22;

// Goes from stopped to starting, then to ready or failed. wimi_start is accepted in the stopped
// and failed states.
std::uint8_t g_state = WIMI_STATE_STOPPED;
// The context made by wimi_start, from which the PIN requests and status queries derive their own.
// FreeRoot frees it, never a request.
WimiSlContext* g_root = nullptr;
WimiCallbacks g_callbacks{};

WimiReqNode** List() { return wimi_card_op_list(); }

// Null both for a missing node and for a node without a holder, so callers can pass a lookup
// result straight in.
WimiOpHolder* HolderOf(const WimiReqNode* node) { return node ? static_cast<WimiOpHolder*>(node->data) : nullptr; }

// Callbacks of several signatures are kept in one opaque type. Each must be turned back into
// exactly the type it was stored as before it is called, which the holder's kind decides; calling
// through another type is undefined behaviour.
template <typename F>
F As(WimiReqCallback callback) {
    return reinterpret_cast<F>(callback);
}
template <typename F>
WimiReqCallback Opaque(F callback) {
    return reinterpret_cast<WimiReqCallback>(callback);
}

// Small numbers such as a purpose, a length or a timer id travel inside pointer-sized fields. They
// are not addresses, so such a field has to be cleared before anything treats it as a block to
// free.
std::uintptr_t Word(void* field) { return reinterpret_cast<std::uintptr_t>(field); }
void* AsField(std::uintptr_t value) { return reinterpret_cast<void*>(value); }

// A value {length, bytes} handed in: its bytes zeroed, then freed.
void WipeValue(std::uint8_t* value) {
    // The length byte is counted too: a value of length 4 is wiped over 5 bytes.
    if (value) wim_pemba_wipe_free(value, 1u + value[0]);
}
void WipeBuffer(WimiSlBuffer*& buffer) {
    if (buffer && buffer->data) std::memset(buffer->data, 0, buffer->size);
    wimi_buffer_free(&buffer);
}

void FreeRoot() {
    if (!g_root) return;
    // The waiting queue is cut before the applications are closed, so that closing them does not
    // set a waiting context going.
    if (g_root->apps) g_root->apps->queue = nullptr;
    wimi_sl_close_all(g_root);
    wimi_sl_ctx_free(g_root);
    g_root = nullptr;
    // The lookup module holds the root as well and must not keep a freed pointer.
    wimi_sl_lookup_root_set(nullptr);
}

// The cached key identifier of a PIN request expires now.
void ExpireNow(const WimiOpHolder* holder) {
    // timerOwned is set only on the request that put the identifier in the cache, so another
    // request's failure leaves the cache alone.
    if (holder && holder->timerOwned) wimi_keyid_cache_expired(AsField(holder->timerId));
}
void RestartCache(const WimiOpHolder* holder) {
    if (holder && holder->timerOwned) wim_pemba_timer_start(holder->timerId, kCacheAgain);
}

// The key identifier cache calls this when an entry runs out; wimi_start installs it.
// wimi_session_close frees its argument, so it gets a copy and the cache's own block is left as it
// is.
int CacheExpired(const std::uint8_t* identifier) {
    std::uint8_t* copy = nullptr;
    if (identifier) {
        copy = static_cast<std::uint8_t*>(wim_pemba_memdup(identifier, kIdSize));
        if (!copy) return WIMI_NO_MEMORY;
    }
    return wimi_session_close(copy);
}

// The PIN status from the status word of a failed verification.
std::uint8_t StatusFromWord(std::uint16_t sw, std::uint8_t purpose) {
    // In a word of the form 63Cx the last digit is the number of tries left. 63C3 is therefore
    // folded into the wrong-PIN word and gives WIMI_PIN_NEEDED for purpose 1 or 0 for another,
    // while 63C0, with no tries left, falls through to blocked.
    if ((sw & 0xFFF0) == 0x63C0 && (sw & 0x000F) != 0) sw = WIMI_SW_WRONG_PIN;
    if (sw == WIMI_SW_WRONG_PIN) return purpose == 1 ? WIMI_PIN_NEEDED : 0;
    if (sw == 0x63C0 || sw == WIMI_SW_PIN_BLOCKED) return WIMI_PIN_BLOCKED;
    return 0;
}

// Hands the PIN status record of a kind 6 or 7 request to the server.
void AnswerStatus(WimiReqNode* node, std::uint8_t status) {
    WimiOpHolder* h = HolderOf(node);
    auto* record = static_cast<WimPinStatusRecord*>(h->fields[kRecord]);
    // Taken out of the holder first, because release() frees whatever record it finds there.
    h->fields[kRecord] = nullptr;
    const std::uint32_t id = node->requestId;
    const std::uint8_t kind = h->kind;
    void* serverRecord = h->fields[kServerRecord];
    const WimiReqCallback callback = node->callback;
    // The node and its holder are gone after this, hence the copies made above. Releasing before
    // the callback also means that the callback no longer finds this request in the list.
    wimi_iface::release(node);
    if (kind == kStatus) {
        auto slot = As<WimiPinStatusCallback>(callback);
        // The record passes to the callback; without one it is freed here so that it does not
        // leak.
        if (slot)
            slot(id, status, 0, record);
        else
            wim_pemba_free_pin_status_record(record);
    } else if (g_callbacks.pin_status_record) {
        g_callbacks.pin_status_record(serverRecord, record);
    } else {
        wim_pemba_free_pin_status_record(record);
    }
}

void SignFailed(WimiReqNode* node, std::uint8_t status) {
    // The id and callback are read before the release for the same reason as in AnswerStatus.
    const std::uint32_t id = node->requestId;
    auto callback = As<WimiSignCallback>(node->callback);
    wimi_iface::release(node);
    if (callback) callback(id, status, 0, nullptr);
}

// The signature after the PIN was verified (kind 5).
void SignAfterPin(WimiReqNode* node) {
    // The same node carries on with a second card operation, so the request id and callback stay
    // valid for the signature's answer.
    WimiOpHolder* h = HolderOf(node);
    auto* record = static_cast<WimiSignContent*>(h->fields[kSignRecord]);
    WimiSlContext* c = h->context;
    const std::uint8_t keyIndex = record ? wimi_sl_identifier_key_index(record->keyReference) : WIMI_ID_NONE;
    if (keyIndex == WIMI_ID_NONE) return SignFailed(node, WIMI_NOT_FOUND);
    WimiSlKeyView key{};
    std::uint8_t code = wimi_sl_key_get(c, keyIndex, &key);
    if (code == 0) code = wimi_sl_se_select(c, 2);
    if (code != 0) return SignFailed(node, wimi_iface::code_status(code));
    // The signature is as long as the key's modulus: 1024 bits give 128 bytes.
    const std::uint16_t size = static_cast<std::uint16_t>(key.entry->modulusBits / 8);
    // Descriptor and bytes share one allocation, so freeing the block frees both and output->data
    // must never be freed by itself.
    auto* block = static_cast<std::uint8_t*>(wim_pemba_malloc(sizeof(WimiSlBuffer) + size));
    if (!block) return SignFailed(node, WIMI_NO_MEMORY);
    auto* output = reinterpret_cast<WimiSlBuffer*>(block);
    output->data = block + sizeof(WimiSlBuffer);
    output->size = size;
    h->fields[kSignOutput] = block;
    // The content moves from the record to the holder, and clearing record->content below leaves
    // it with a single owner.
    h->fields[kSignData] = record->content;
    h->fields[kSignDataLength] = AsField(record->contentLength);
    record->content = nullptr;
    const WimiSlBuffer data{static_cast<std::uint8_t*>(h->fields[kSignData]),
                            static_cast<std::uint16_t>(Word(h->fields[kSignDataLength]))};
    // A code of 0 means that the signature is under way; the card's answer then brings the request
    // through Act to SignDone.
    code = wimi_sl_sign(c, keyIndex, &data, output);
    if (code != 0) SignFailed(node, wimi_iface::code_status(code));
}

void SignDone(WimiReqNode* node) {
    WimiOpHolder* h = HolderOf(node);
    const auto* output = static_cast<const WimiSlBuffer*>(h->fields[kSignOutput]);
    std::uint8_t* signature = nullptr;
    std::uint16_t length = 0;
    if (output && output->size) {
        // The output block belongs to the holder that is about to be released, so the signature is
        // copied for the callback first.
        signature = static_cast<std::uint8_t*>(wim_pemba_memdup(output->data, output->size));
        if (signature) length = output->size;
    }
    const std::uint32_t id = node->requestId;
    auto callback = As<WimiSignCallback>(node->callback);
    wimi_iface::release(node);
    if (!callback) {
        // No one is there to receive the copy, so it is freed; otherwise it is handed over to the
        // callback.
        wim_pemba_free(signature);
        return;
    }
    if (!signature)
        callback(id, WIMI_NO_MEMORY, 0, nullptr);
    else
        callback(id, WIMI_OK, length, signature);
}

// Offers the action to the TLS side; true when a handler took the request.
bool OfferTls(WimiReqNode* node, std::uint8_t action) {
    for (auto* handler : g_callbacks.tls_action)
        if (handler && handler(node, action)) return true;
    return false;
}

// Acts on the card access's action code for the request.
void Act(WimiReqNode* node, std::uint8_t action, std::uint16_t sw) {
    WimiOpHolder* h = HolderOf(node);
    // Copied up front, since most branches release the node before calling back. The caller must
    // also treat the node as gone once this returns, unless the action was to wait.
    const std::uint32_t id = node->requestId;
    const WimiReqCallback callback = node->callback;
    // Without a holder there is no kind to act on, so the node is just taken off the list.
    if (!h) {
        wimi_req_remove(List(), node);
        return;
    }
    const std::uint8_t kind = h->kind;
    switch (action) {
        // The card operation has further steps; the node stays in the list for the next answer.
        case WIMI_SL_ACT_WAIT: return;
        case WIMI_SL_OP_INIT: {
            std::uint8_t count = 0;
            wimi_sl_app_count_get(g_root, &count);
            g_state = WIMI_STATE_READY;
            // The holder's context is the root itself, which has to outlive the start request.
            h->context = nullptr;
            wimi_iface::release(node);
            // A card without a WIM application is still a completed start: the state is ready, and
            // only the callback's status tells the difference.
            if (auto cb = As<WimiStartCallback>(callback)) cb(id, count == 0 ? WIMI_NO_WIM : WIMI_OK);
            return;
        }
        case WIMI_SL_OP_INIT + WIMI_SL_ACT_FAILED: {
            h->context = nullptr;
            wimi_iface::release(node);
            FreeRoot();
            // Set before the callback runs, so that the callback can already call wimi_start
            // again.
            g_state = WIMI_STATE_FAILED;
            if (auto cb = As<WimiStartCallback>(callback)) cb(id, WIMI_CARD_ERROR);
            return;
        }
        case WIMI_SL_OP_PIN_VERIFY:
            switch (kind) {
                case kVerify: {
                    // Read before the release destroys the holder.
                    const bool cached = h->timerOwned;
                    RestartCache(h);
                    wimi_iface::release(node);
                    // Requests waiting for this PIN go on before the caller hears of the result.
                    if (cached) wimi_pin_waiters_resume(id, 0);
                    if (auto cb = As<WimiPinVerifyCallback>(callback)) cb(id, WIMI_OK, 0);
                    return;
                }
                // For a signature the verification is only the first half, so the request is kept
                // and not answered yet.
                case kSign: SignAfterPin(node); return;
                case kStatus:
                case kStatusRecord: AnswerStatus(node, WIMI_OK); return;
                default: wimi_iface::release(node); return;
            }
        case WIMI_SL_OP_PIN_CHANGE:
        case WIMI_SL_OP_PIN_UNBLOCK:
        case WIMI_SL_OP_PIN_DISABLE:
        case WIMI_SL_OP_PIN_ENABLE:
            RestartCache(h);
            wimi_iface::release(node);
            if (auto cb = As<WimiPinDoneCallback>(callback)) cb(id, WIMI_OK);
            return;
        case WIMI_SL_OP_PIN_VERIFY + WIMI_SL_ACT_FAILED: {
            // The result sits in the request's context, which does not survive the release.
            const std::uint8_t mapped = wimi_iface::mapped_result(h->context);
            if (kind == kStatus || kind == kStatusRecord) {
                const auto purpose = static_cast<std::uint8_t>(Word(h->fields[kPurpose]));
                // For a status query a refusal is itself the answer: the request succeeds and the
                // status word decides the state in the record.
                if (auto* record = static_cast<WimPinStatusRecord*>(h->fields[kRecord]))
                    record->state = StatusFromWord(sw, purpose);
                AnswerStatus(node, WIMI_OK);
                return;
            }
            const bool cached = h->timerOwned;
            // The cached identifier must not outlast a PIN that the card has refused.
            ExpireNow(h);
            wimi_iface::release(node);
            if (cached) wimi_pin_waiters_resume(id, WIMI_REFUSED);
            if (kind == kVerify) {
                // The call reports WIMI_OK with the refusal in the last argument, whereas a
                // signature carries the mapped refusal as its status.
                if (auto cb = As<WimiPinVerifyCallback>(callback)) cb(id, WIMI_OK, mapped);
            } else if (kind == kSign) {
                if (auto cb = As<WimiSignCallback>(callback)) cb(id, mapped, 0, nullptr);
            }
            return;
        }
        case WIMI_SL_OP_PIN_CHANGE + WIMI_SL_ACT_FAILED:
        case WIMI_SL_OP_PIN_UNBLOCK + WIMI_SL_ACT_FAILED:
        case WIMI_SL_OP_PIN_DISABLE + WIMI_SL_ACT_FAILED:
        case WIMI_SL_OP_PIN_ENABLE + WIMI_SL_ACT_FAILED: {
            const std::uint8_t mapped = wimi_iface::mapped_result(h->context);
            // As with a failed verification, a refused change, unblock, enable or disable ends the
            // cached entry that this request made.
            ExpireNow(h);
            wimi_iface::release(node);
            if (auto cb = As<WimiPinDoneCallback>(callback)) cb(id, mapped);
            return;
        }
        case WIMI_SL_OP_SIGN:
        case WIMI_SL_OP_SIGN + WIMI_SL_ACT_FAILED:
            // The TLS side's signatures (their holders are its own) go back
            // to it.
            if (kind == kTlsSign) {
                // Once a handler takes the request nothing here may release it. With no handler,
                // it is reported and released so that it does not stay in the list.
                if (OfferTls(node, action)) return;
                host::assert_report("a TLS-side signature no handler takes", __FILE__, __LINE__);
                wimi_iface::release(node);
                return;
            }
            if (action == WIMI_SL_OP_SIGN)
                SignDone(node);
            else
                SignFailed(node, wimi_iface::mapped_result(h->context));
            return;
        case WIMI_SL_OP_CERT_WRITE:
        case WIMI_SL_OP_CERT_WRITE + WIMI_SL_ACT_FAILED: wimi_iface::cert_read_ended(node, action); return;
        case 35:
        case 37:
        case 38:
        case 35 + WIMI_SL_ACT_FAILED:
        case 37 + WIMI_SL_ACT_FAILED:
        case 38 + WIMI_SL_ACT_FAILED:
            host::assert_report("an operation the WIM interface never starts", __FILE__, __LINE__);
            wimi_iface::release(node);
            return;
        default:
            // Any other action may belong to the TLS side, so its handlers are asked before the
            // action is reported as unexpected.
            if (OfferTls(node, action)) return;
            host::assert_report("an action no one takes", __FILE__, __LINE__);
            wimi_iface::release(node);
            return;
    }
}

}  // namespace

// ---- Shared with the queries ----

namespace wimi_iface {

const WimiCallbacks& callbacks() { return g_callbacks; }

// Translates a code returned directly by a call; mapped_result translates the result kept in a
// context after a card answer.
std::uint8_t code_status(std::uint8_t code) { return code == 0 ? WIMI_OK : wimi_sl_result_to_status(code); }

std::uint8_t mapped_result(const WimiSlContext* context) {
    return wimi_sl_ctx_result_to_status(wimi_sl_result_get(context));
}

// The common way out for a request: it wipes or frees what needs special care according to the
// kind, clears fields that must not be taken for owned blocks, and leaves the rest to
// wimi_op_finish. Neither the node nor its holder may be used afterwards.
void release(WimiReqNode* node) {
    if (!node) return;
    if (WimiOpHolder* h = HolderOf(node)) {
        // The root belongs to FreeRoot, so it is detached before the holder is finished.
        if (h->context == g_root) h->context = nullptr;
        switch (h->kind) {
            case kChange:
            case kVerify:
            case kEnable:
            case kDisable:
            case kUnblock: {
                auto* first = static_cast<WimiSlBuffer*>(h->fields[0]);
                auto* second = static_cast<WimiSlBuffer*>(h->fields[1]);
                // These fields hold PIN values, so they are zeroed before being freed, not just
                // freed.
                WipeBuffer(first);
                WipeBuffer(second);
                h->fields[0] = h->fields[1] = nullptr;
                break;
            }
            case kSign: {
                // Only field 0 is a PIN here; field 1 is the sign record and must not go through
                // WipeBuffer.
                auto* value = static_cast<WimiSlBuffer*>(h->fields[0]);
                WipeBuffer(value);
                h->fields[0] = nullptr;
                break;
            }
            case kStatus:
            case kStatusRecord:
                wim_pemba_free_pin_status_record(static_cast<WimPinStatusRecord*>(h->fields[kRecord]));
                h->fields[kRecord] = nullptr;
                // A number and not a block, so it is only cleared.
                h->fields[kPurpose] = nullptr;
                h->fields[kServerRecord] = nullptr;
                break;
            case kCertByIndex:
                h->fields[2] = h->fields[3] = nullptr;
                break;
            default: break;
        }
        if (h->kind == kSign) {
            // A length kept as a pointer value; cleared so that it cannot be mistaken for an
            // address.
            h->fields[kSignDataLength] = nullptr;
            h->fields[5] = nullptr;
        }
    }
    // wimi_op_finish wants the address of a pointer, so it gets a local copy.
    WimiReqNode* n = node;
    wimi_op_finish(&n);
}

}  // namespace wimi_iface

// ---- State and table ----

std::uint8_t wimi_interface_state() { return g_state; }

// The set is copied, and null empties every slot. PIN requests keep the callback that was set when
// they began, while the TLS handlers and pin_status_record are looked up when an answer arrives.
void wimi_callbacks_set(const WimiCallbacks* callbacks) { g_callbacks = callbacks ? *callbacks : WimiCallbacks{}; }

WimiSlContext* wimi_root_context() { return g_root; }

// Finds the request whose holder carries exactly this context; 0 stands for none, also for a null
// context.
std::uint32_t wimi_request_id_of(const WimiSlContext* context) {
    if (!context) return 0;
    for (WimiReqNode* n = *List(); n; n = n->next)
        if (const WimiOpHolder* h = HolderOf(n); h && h->context == context) return n->requestId;
    return 0;
}

// ---- Start and stop ----

std::uint8_t wimi_start(WimiStartCallback callback, std::uint32_t requestId) {
    if (g_state == WIMI_STATE_READY || g_state == WIMI_STATE_STARTING) return WIMI_REFUSED;
    wimi_sl_pinsign_set(wimi_sl_pinsign_entries());
    wimi_sl_store_install();
    wimi_keyid_cache_expiry_set(CacheExpired);
    // The list is set up only when it is empty, so requests already in it are not lost.
    if (!*List()) wimi_req_list_init(List());
    wimi_signtext_list_init();
    WimiOpHolder* holder = wimi_op_holder_new();
    WimiSlContext* root = holder ? wimi_sl_ctx_new(nullptr) : nullptr;
    if (!root) {
        wimi_op_holder_free(holder);
        return WIMI_NO_MEMORY;
    }
    holder->kind = kStart;
    holder->context = root;
    wimi_keyid_cache_init();
    WimiReqNode* node = wimi_req_add(List(), requestId, holder, Opaque(callback));
    if (!node) {
        wimi_op_holder_free(holder);
        wimi_sl_close_all(root);
        wimi_sl_ctx_free(root);
        return WIMI_NO_MEMORY;
    }
    // The globals and the state are in place before the first card operation starts, as the
    // answers act on g_root.
    g_root = root;
    wimi_sl_lookup_root_set(root);
    g_state = WIMI_STATE_STARTING;
    const std::uint8_t code = wimi_sl_init_start(root);
    if (code != 0) {
        // Detaches the root so that releasing the request does not free it; FreeRoot does that
        // next.
        holder->context = nullptr;
        wimi_iface::release(node);
        FreeRoot();
        g_state = WIMI_STATE_STOPPED;
    }
    return wimi_iface::code_status(code);
}

// Releases pending requests without calling their callbacks. The requests go before the root
// because their contexts were made from it. The state is already stopped when the continuation
// runs, which happens within this call.
void wimi_stop(WimiStopContinuation continuation, void* argument) {
    // The waiting queue goes first, so that no released context restarts
    // another one.
    if (g_root && g_root->apps) g_root->apps->queue = nullptr;
    while (WimiReqNode* node = *List()) wimi_iface::release(node);
    wimi_keyid_cache_drop(0);
    wimi_signtext_list_clear();
    FreeRoot();
    g_state = WIMI_STATE_STOPPED;
    if (continuation) continuation(argument);
}

// ---- Answers ----

void wimi_card_answer(std::uint32_t requestId, std::uint8_t transportError, std::uint16_t length,
                      std::uint8_t* data) {
    WimiReqNode* node = wimi_req_find(List(), requestId);
    if (!node) {
        // The data block is taken over by this function, so it is freed even when the request is
        // no longer known.
        wim_pemba_free(data);
        return;
    }
    auto* response = static_cast<WimiSlBuffer*>(wim_pemba_calloc(sizeof(WimiSlBuffer)));
    if (!response) {
        const WimiOpHolder* h = HolderOf(node);
        ExpireNow(h);
        wimi_pin_waiters_resume(node->requestId, WIMI_REFUSED);
        wimi_iface::release(node);
        wim_pemba_free(data);
        return;
    }
    std::uint16_t sw = 0;
    if (data && length >= 2) {
        response->data = data;
        response->size = static_cast<std::uint16_t>(length - 2);
        // The last two bytes are the status word, high byte first. An answer of 10 bytes ending in
        // 90 00 gives 8 bytes of data and the word 0x9000; an answer under two bytes leaves the
        // data empty and the word 0.
        sw = static_cast<std::uint16_t>(data[length - 2] << 8 | data[length - 1]);
    }
    const WimiOpHolder* h = HolderOf(node);
    const std::uint8_t action =
        wimi_sl_response(h ? h->context : nullptr, transportError, response->data, response->size, sw);
    // The answer's blocks are freed only after the action has been carried out, and the node is
    // not used again because Act may have released it.
    Act(node, action, sw);
    wim_pemba_free(response);
    wim_pemba_free(data);
}

void wimi_readers_answer(std::uint32_t requestId, std::uint8_t transportError, std::uint16_t length,
                         const std::uint8_t* readers) {
    WimiReqNode* node = wimi_req_find(List(), requestId);
    const WimiOpHolder* h = HolderOf(node);
    // A late or foreign answer is ignored. Unlike the data in wimi_card_answer, the reader list
    // stays with the caller.
    if (!h || h->kind != kStart) return;
    Act(node, wimi_sl_scan_start(g_root, transportError, readers, length), 0);
}

// ---- Session close ----

std::uint8_t wimi_session_close(std::uint8_t* identifier) {
    std::uint8_t status = WIMI_OK;
    // A missing identifier, a zero length or a zero type means all applications, not a particular
    // one.
    if (!identifier || identifier[0] == 0 || identifier[1] == 0) {
        std::uint8_t count = 0;
        if (g_root && wimi_sl_app_count_get(g_root, &count) == 0) {
            for (std::uint8_t i = 0; i < count; ++i) {
                // An application that cannot be selected is skipped, and one that fails to close
                // is noted; in both cases the loop goes on to the others.
                if (wimi_sl_app_select(g_root, i) != 0) continue;
                if (wimi_sl_app_close(g_root) != 0) status = WIMI_REFUSED;
            }
        }
        // The cached identifiers are dropped even if a close failed.
        wimi_keyid_cache_drop(0);
        wim_pemba_free(identifier);
        return status;
    }
    WimiSlBuffer value{};
    status = wimi_sl_identifier_value(identifier, &value);
    if (status == WIMI_OK) {
        if (wimi_sl_app_select(g_root, 0) != 0 || wimi_sl_app_close(g_root) != 0)
            status = WIMI_REFUSED;
        else
            status = wimi_keyid_cache_hold(value.data, static_cast<std::uint8_t>(value.size));
    }
    // The value was extracted into a block of its own, so it is freed beside the identifier.
    wim_pemba_free(value.data);
    wim_pemba_free(identifier);
    return status;
}

// ---- PIN operations ----

std::uint8_t wimi_pin_request(std::uint8_t* identifier, std::uint8_t* value, std::uint8_t* secondValue,
                              std::uint32_t requestId, std::uint8_t kind, WimiOpHolder* holder,
                              WimiReqCallback callback) {
    holder->kind = kind;
    WimiSlBuffer* first = wimi_buffer_dup(value);
    WimiSlBuffer* second = secondValue ? wimi_buffer_dup(secondValue) : nullptr;
    const bool copied = first && (!secondValue || second);
    // The copies are all that is needed from here on, so the caller's PIN blocks are wiped at
    // once, even if a copy failed.
    WipeValue(value);
    WipeValue(secondValue);
    WimiSlBuffer id{};
    WimiSlContext* c = nullptr;
    WimiReqNode* node = nullptr;
    std::uint8_t pinIndex = 0;
    std::uint8_t status = copied ? WIMI_OK : WIMI_NO_MEMORY;
    if (status == WIMI_OK) status = wimi_sl_identifier_pin(identifier, &pinIndex, 3);
    if (status == WIMI_OK) status = wimi_sl_identifier_value(identifier, &id);
    WimiSlPinInfo pin{};
    if (status == WIMI_OK) {
        // Each request works in its own context, made from the root, so its application selection
        // and result are kept apart.
        c = wimi_sl_ctx_new(g_root);
        if (!c) status = WIMI_NO_MEMORY;
    }
    if (status == WIMI_OK) {
        std::uint8_t app = 0;
        std::uint8_t code = id.data ? wimi_sl_app_find(c, &id, &app) : WIMI_SL_NO_APPLICATION;
        // Set directly, which is why the translation below is skipped for this code.
        if (code == WIMI_SL_NO_APPLICATION)
            status = WIMI_NOT_FOUND;
        else if (code == 0)
            code = wimi_sl_pin_info_get(c, pinIndex, &pin);
        if (status == WIMI_OK) status = wimi_iface::code_status(code);
    }
    if (status != WIMI_OK) {
        wimi_sl_ctx_free(c);
        c = nullptr;
    } else {
        // From here the holder owns the context, so the failure path below must not free it
        // separately.
        holder->context = c;
        node = wimi_req_add(List(), requestId, holder, callback);
        if (!node) status = WIMI_NO_MEMORY;
    }
    if (status == WIMI_OK) {
        const bool two = kind == kChange || kind == kUnblock;
        // A value that is too short is turned down before anything is sent to the card. With a
        // minimum of 4, a 3-byte value gives WIMI_WRONG_PIN; the second value is checked only for
        // a change or an unblock.
        if (first->size < pin.minLength || (two && second->size < pin.minLength)) status = WIMI_WRONG_PIN;
    }
    if (status == WIMI_OK) {
        holder->fields[0] = first;
        // For a signature this slot already holds the sign record and must not be overwritten.
        if (kind != kSign) holder->fields[1] = second;
        // The holder owns the buffers now; clearing the locals keeps the wipe at the end from
        // zeroing values still in use.
        first = nullptr;
        if (kind != kSign) second = nullptr;
        const auto* a = static_cast<const WimiSlBuffer*>(holder->fields[0]);
        const auto* b = static_cast<const WimiSlBuffer*>(kind == kSign ? nullptr : holder->fields[1]);
        std::uint8_t code = 0;
        switch (kind) {
            case kChange: code = wimi_sl_pin_change(c, pinIndex, a, b); break;
            case kVerify:
            // A signature begins with the same card operation as a plain verification; only the
            // kind tells them apart when the answer comes.
            case kSign: code = wimi_sl_pin_verify(c, pinIndex, a); break;
            case kEnable: code = wimi_sl_pin_enable(c, pinIndex, a); break;
            case kDisable: code = wimi_sl_pin_disable(c, pinIndex, a); break;
            case kUnblock: code = wimi_sl_pin_unblock(c, pinIndex, a, b); break;
            default:
                host::assert_report("a PIN request of no known kind", __FILE__, __LINE__);
                status = WIMI_BAD_ARGUMENT;
                break;
        }
        if (status == WIMI_OK) status = code == 0 ? WIMI_STARTED : wimi_iface::code_status(code);
    }
    if (status == WIMI_STARTED && pinIndex == kGeneralPin) {
        // The general PIN's key identifier is kept for a while; when another
        // identifier is cached, the request runs on without caching.
        WimiSlAppInfo app{};
        std::uint8_t timer = 0;
        if (wimi_sl_app_info_get(c, c->appIndex, &app) == 0 && id.data &&
            wimi_keyid_cache_add(id.data, static_cast<std::uint8_t>(id.size), kCacheFirst, &timer) == 0) {
            wim_pemba_timer_start(timer, kCacheFirst);
            // Marks the request as owner of the cache entry, so its outcome either restarts the
            // timer or expires the entry.
            holder->timerOwned = 1;
            holder->timerId = timer;
        }
    }
    wim_pemba_free(identifier);
    wim_pemba_free(id.data);
    // Wipes whatever was not handed to the holder, which is both copies when the request failed
    // early.
    WipeBuffer(first);
    WipeBuffer(second);
    if (status != WIMI_STARTED) {
        // A node already in the list must be taken off it through release(); before that point
        // only the holder exists.
        if (node)
            wimi_iface::release(node);
        else
            wimi_op_holder_free(holder);
    }
    return status;
}

namespace {

// Common entry of the five PIN operations. It consumes the identifier and the values even when an
// argument is missing or no holder can be had, so callers never free them.
std::uint8_t PinOperation(std::uint8_t* identifier, std::uint8_t* value, std::uint8_t* second, bool needsSecond,
                          std::uint32_t requestId, std::uint8_t kind, WimiReqCallback callback) {
    if (!identifier || !value || (needsSecond && !second)) {
        wim_pemba_free(identifier);
        WipeValue(value);
        WipeValue(second);
        return WIMI_BAD_ARGUMENT;
    }
    WimiOpHolder* holder = wimi_op_holder_new();
    if (!holder) {
        wim_pemba_free(identifier);
        WipeValue(value);
        WipeValue(second);
        return WIMI_NO_MEMORY;
    }
    return wimi_pin_request(identifier, value, second, requestId, kind, holder, callback);
}

}  // namespace

std::uint8_t wimi_pin_change(std::uint8_t* identifier, std::uint8_t* oldValue, std::uint8_t* newValue,
                             std::uint32_t requestId) {
    // The old value goes first and the new one second, the order in which wimi_sl_pin_change
    // receives them.
    return PinOperation(identifier, oldValue, newValue, true, requestId, kChange, Opaque(g_callbacks.pin_change));
}
std::uint8_t wimi_pin_enable(std::uint8_t* identifier, std::uint8_t* value, std::uint32_t requestId) {
    return PinOperation(identifier, value, nullptr, false, requestId, kEnable, Opaque(g_callbacks.pin_enable));
}
std::uint8_t wimi_pin_disable(std::uint8_t* identifier, std::uint8_t* value, std::uint32_t requestId) {
    return PinOperation(identifier, value, nullptr, false, requestId, kDisable, Opaque(g_callbacks.pin_disable));
}
std::uint8_t wimi_pin_verify(std::uint8_t* identifier, std::uint8_t* value, std::uint32_t requestId) {
    return PinOperation(identifier, value, nullptr, false, requestId, kVerify, Opaque(g_callbacks.pin_verify));
}
std::uint8_t wimi_pin_unblock(std::uint8_t* identifier, std::uint8_t* unblockValue, std::uint8_t* newValue,
                              std::uint32_t requestId) {
    // Here the first value is the unblocking one and the second is the PIN to set.
    return PinOperation(identifier, unblockValue, newValue, true, requestId, kUnblock,
                        Opaque(g_callbacks.pin_unblock));
}

void wimi_pin_waiters_resume(std::uint32_t requestId, std::uint8_t status) {
    // The nodes are collected before any is resumed, because a resumed request may change the list
    // being walked.
    std::vector<WimiReqNode*> waiting;
    for (WimiReqNode* n = *List(); n; n = n->next)
        if (const WimiOpHolder* h = HolderOf(n); h && h->active == 0 && h->timerOwned == (requestId & 0xFF))
            waiting.push_back(n);
    // Every handler set is called for each node, in contrast to OfferTls, which stops at the first
    // that accepts.
    for (WimiReqNode* n : waiting)
        for (auto* resume : g_callbacks.tls_resume)
            if (resume) resume(n, status);
}

// ---- PIN status ----

std::uint8_t wimi_pin_status(std::uint8_t purpose, std::uint8_t* identifier, std::uint32_t requestId,
                             void* serverRecord) {
    auto fail = [&identifier](std::uint8_t status) {
        wim_pemba_free(identifier);
        return status;
    };
    if (!identifier || identifier[0] == 0) return fail(WIMI_NOT_FOUND);
    const std::uint8_t type = identifier[1];
    if (type != WIMI_ID_INDIRECT && type != WIMI_ID_SERIAL && type != WIMI_ID_KEY && type != WIMI_ID_CERT &&
        type != WIMI_ID_PIN_INDEX && type != WIMI_ID_KEY_INDEX)
        return fail(WIMI_NOT_FOUND);
    // Purpose 1 accepts all the types let through above, purpose 2 all but a serial number, and
    // purpose 3 only a PIN index. A key identifier with purpose 3 therefore gives
    // WIMI_BAD_ARGUMENT.
    const bool fits = purpose == 1 || (purpose == 2 && type != WIMI_ID_SERIAL) ||
                      (purpose == 3 && type == WIMI_ID_PIN_INDEX);
    if (!fits) return fail(WIMI_BAD_ARGUMENT);

    std::uint8_t pinIndex = 0;
    std::uint8_t status = wimi_sl_identifier_pin(identifier, &pinIndex, purpose);
    if (status != WIMI_OK) return fail(status);
    WimiSlBuffer value{};
    status = wimi_sl_identifier_value(identifier, &value);
    if (status != WIMI_OK) return fail(status);
    // Cleanup for failures after the value was extracted; it adds the context and the value to
    // what fail frees.
    auto end = [&](std::uint8_t s, WimiSlContext* c) {
        wimi_sl_ctx_free(c);
        wim_pemba_free(value.data);
        return fail(s);
    };
    WimiSlContext* c = wimi_sl_ctx_new(g_root);
    if (!c) return end(WIMI_NO_MEMORY, nullptr);
    std::uint8_t app = 0;
    std::uint8_t code = value.data ? wimi_sl_app_find(c, &value, &app) : WIMI_SL_NO_APPLICATION;
    // Unlike the PIN operations, which answer WIMI_NOT_FOUND, the query reports a missing
    // application as WIMI_NO_WIM.
    if (code == WIMI_SL_NO_APPLICATION) return end(WIMI_NO_WIM, c);
    WimiSlPinInfo pin{};
    if (code == 0) code = wimi_sl_pin_info_get(c, pinIndex, &pin);
    if (code != 0) return end(wimi_iface::code_status(code), c);

    WimiOpHolder* holder = wimi_op_holder_new();
    auto* record = static_cast<WimPinStatusRecord*>(wim_pemba_calloc(sizeof(WimPinStatusRecord)));
    auto* pinId = static_cast<std::uint8_t*>(wim_pemba_calloc(kIdSize));
    std::uint8_t* label = pin.labelLength ? static_cast<std::uint8_t*>(wim_pemba_memdup(pin.label, pin.labelLength))
                                          : nullptr;
    // The record refers to the label twice, as label and as item, and each gets its own copy so
    // that neither pointer shares the other's block.
    std::uint8_t* label2 = pin.labelLength ? static_cast<std::uint8_t*>(wim_pemba_memdup(pin.label, pin.labelLength))
                                           : nullptr;
    const bool labelsOk = pin.labelLength == 0 || (label && label2);
    // Three of the 22 bytes go to length, type and PIN index, leaving room for a value of at most
    // 19.
    if (!holder || !record || !pinId || !labelsOk || value.size > kIdSize - 3) {
        wim_pemba_free(holder);
        wim_pemba_free(record);
        wim_pemba_free(pinId);
        wim_pemba_free(label);
        wim_pemba_free(label2);
        return end(value.size > kIdSize - 3 ? WIMI_BAD_ARGUMENT : WIMI_NO_MEMORY, c);
    }
    // The identifier as the PIN's: {value length + 1, 7, PIN index, value}.
    pinId[0] = static_cast<std::uint8_t>(value.size + 1);
    pinId[1] = WIMI_ID_PIN_INDEX;
    pinId[2] = pinIndex;
    std::memcpy(pinId + 3, value.data, value.size);
    record->secondState = pin.flags & 0xF0;
    record->value = static_cast<std::uint8_t>(pin.labelLength);
    record->buffer = pinId;
    record->labelLength = pin.labelLength;
    record->label = label;
    record->itemLength = static_cast<std::uint8_t>(pin.labelLength);
    record->item = label2;
    holder->kind = serverRecord ? kStatusRecord : kStatus;
    // The holder now carries the context and the record, so later failures go through release()
    // instead of end.
    holder->context = c;
    holder->fields[kRecord] = record;
    holder->fields[kPurpose] = AsField(purpose);
    holder->fields[kServerRecord] = serverRecord;
    wim_pemba_free(value.data);
    wim_pemba_free(identifier);
    WimiReqNode* node = wimi_req_add(List(), requestId, holder, nullptr);
    if (!node) {
        wim_pemba_free_pin_status_record(record);
        // Cleared because the record was freed just above and the context is freed separately
        // below; the holder must not keep either.
        holder->fields[kRecord] = nullptr;
        holder->context = nullptr;
        wimi_op_holder_free(holder);
        wimi_sl_ctx_free(c);
        return WIMI_NO_MEMORY;
    }

    // Requests with a server record keep a null callback; AnswerStatus delivers those through
    // pin_status_record.
    if (!serverRecord) node->callback = Opaque(g_callbacks.pin_status);
    bool ask = true;
    // For purpose 1, and for the general PIN under purpose 3, the card is asked only if
    // verification is enabled and the general state is not 1. In the remaining cases it is always
    // asked.
    if (purpose == 1 || (purpose == 3 && pinIndex == kGeneralPin)) {
        std::uint8_t general = 0;
        wimi_sl_general_pin_state_get(c, &general);
        ask = (pin.flags & WIMI_PIN_VERIFY_ENABLED) && general != 1;
    }
    if (!ask) {
        record->state = 0;
        // Answered on the spot, so the callback runs before this function returns.
        AnswerStatus(node, WIMI_OK);
        return WIMI_OK;
    }
    record->state = WIMI_PIN_NEEDED;
    // An empty value asks about the PIN without presenting one; if the card refuses,
    // StatusFromWord turns its status word into the state.
    const WimiSlBuffer none{nullptr, 0};
    code = wimi_sl_pin_verify(c, pinIndex, &none);
    if (code != 0) {
        // Frees the record too, so this failure is reported by the return value alone.
        wimi_iface::release(node);
        return wimi_iface::code_status(code);
    }
    return WIMI_STARTED;
}

// ---- Signature ----

std::uint8_t wimi_sign(WimiSignContent* record, WimiSignCallback callback, std::uint32_t requestId) {
    if (!record || !record->keyReference || !record->pin) {
        wim_pemba_free_sub_record(&record);
        return WIMI_BAD_ARGUMENT;
    }
    const std::uint8_t type = record->keyReference[1];
    if (type != WIMI_ID_KEY_INDEX && type != WIMI_ID_CERT && type != WIMI_ID_KEY) {
        wim_pemba_free_sub_record(&record);
        return WIMI_NOT_FOUND;
    }
    WimiOpHolder* holder = wimi_op_holder_new();
    // wimi_pin_request frees the identifier it is given, while SignAfterPin still needs the
    // reference in the record, so a copy is passed.
    auto* key = static_cast<std::uint8_t*>(wim_pemba_memdup(record->keyReference, kIdSize));
    if (!holder || !key) {
        wim_pemba_free(holder);
        wim_pemba_free(key);
        wim_pemba_free_sub_record(&record);
        return WIMI_NO_MEMORY;
    }
    holder->kind = kSign;
    holder->fields[kSignRecord] = record;
    std::uint8_t* pin = record->pin;
    // The PIN leaves the record because wimi_pin_request wipes and frees it; a pointer left behind
    // would dangle.
    record->pin = nullptr;
    return wimi_pin_request(key, pin, nullptr, requestId, kSign, holder, Opaque(callback));
}
