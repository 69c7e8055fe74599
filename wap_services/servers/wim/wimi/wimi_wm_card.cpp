/*
 * Runs card operations as sessions, each an operation context that shares the root context's card
 * tables and is reached through a request tag indexing g_byTag. A caller makes a session and an
 * operation record, links the record into g_operations, then starts an open, a write or a delete.
 * Commands leave through the installed sender; an answer returns by tag, is fed to the session's
 * context, and the end goes to the owner together with the list entry. A root dropped while
 * sessions still use its tables waits in g_dropped. All this state is global and unlocked, so
 * calls belong in one task.
 */
#include "wimi_wm_card.h"

#include <array>
#include <cstring>
#include <vector>

#include "SimTrace.h"
#include "wim_pemba.h"
#include "wimi_wm_disp.h"
#include "wimi_wm_lookup.h"
#include "wimi_wm_sl.h"
#include "wimi_wm_store.h"

namespace {

constexpr std::uint8_t kNoContext = WIMI_SL_NO_CONTEXT;
constexpr std::uint8_t kNoRoom = 170;
constexpr std::uint8_t kWorkNone = 0;
constexpr std::uint8_t kWorkOpen = 1;
constexpr std::uint8_t kWorkWrite = 2;
constexpr std::uint8_t kWorkDelete = 3;
constexpr std::size_t kTags = 32;
constexpr std::size_t kTimers = 8;
// Two leading bytes (path length, then kind) and up to kPathMax path bytes: 2 + 20 = 22.
constexpr std::uint8_t kReferenceSize = 22;
constexpr std::uint8_t kPathMax = 20;

WimiOpEntry* g_operations = nullptr;
WimiSlContext* g_root = nullptr;
bool g_rootLent = false;  // g_root is the interface's, not ours
bool g_accessShared = false;
std::vector<WimiSlContext*> g_dropped;  // contexts whose tables sessions still use
// Tag t lives at index t - 1, so tags run from 1 to 32 and 0 is free to mean "no session".
std::array<WimiCardSession*, kTags> g_byTag{};
std::size_t g_nextTag = 0;
WimiCardSend g_send = nullptr;
const WimiCardOwner* g_owner = nullptr;
WimiCardResolve g_resolve = nullptr;
int g_sessions = 0;
int g_ops = 0;
bool g_storeInstalled = false;

// The descriptors a running write hands to the command layer.
struct StoreArgs {
    WimiSlBuffer label, keyId, issuerKeyHash, issuerNameHash, subjectNameHash, value;
    std::uint8_t newIndex;
};

// One operation timer, keyed by the card object path it was made for. The other fields count while
// used is true; clearing the whole entry gives the slot back.
struct OpTimer {
    bool used;
    std::uint8_t id;
    std::uint8_t pathLength;
    std::uint8_t path[kPathMax];
};
std::array<OpTimer, kTimers> g_timers{};

WimiCardSession* ByTag(std::uint8_t tag) { return tag >= 1 && tag <= kTags ? g_byTag[tag - 1] : nullptr; }

// Sessions are matched by the address of their context, so a context that belongs to no session,
// such as the root, yields null and thus tag 0.
WimiCardSession* ByContext(const WimiSlContext* context) {
    if (!context) return nullptr;
    for (WimiCardSession* s : g_byTag)
        if (s && s->context == context) return s;
    return nullptr;
}

// Reads every record on g_operations as a WimiCardOp, so nothing else may be linked into that
// list. A null record is passed over.
WimiOpEntry* EntryOf(const WimiCardSession* session) {
    for (WimiOpEntry* e = g_operations; e; e = e->next)
        if (const auto* op = static_cast<const WimiCardOp*>(e->record); op && op->session == session) return e;
    return nullptr;
}

// ---- The command layer's card access ----

std::uint8_t RequestTag(const WimiSlContext* context) {
    const WimiCardSession* s = ByContext(context);
    return s ? s->tag : 0;
}
void ApduSend(std::uint8_t tag, std::uint8_t, std::uint16_t length, const std::uint8_t* command) {
    wimi_card_send(tag, length, command);
}
// Without a sender the command is logged and dropped, and the caller gets no sign of it: a session
// waiting for the answer stays waiting until it is freed or an answer for its tag is delivered.
void Send(std::uint8_t tag, std::uint16_t length, const std::uint8_t* command) {
    if (!g_send) {
        SimDebugPrintf("WIMI card: no sender, command of %u bytes for tag %u dropped", length, tag);
        return;
    }
    g_send(tag, length, command);
}
void ReadersRequest(std::uint8_t tag) { SimDebugPrintf("WIMI card: reader list asked by tag %u", tag); }
void PowerOn(std::uint8_t) {}
void PowerOff(std::uint8_t) {}
const WimiSlCardAccess kAccess = {RequestTag, ApduSend, ReadersRequest, PowerOn, PowerOff};

// ---- The core's WIM context ----

void FreeTables(WimiSlContext* c) {
    // The arrays are reached through apps, so they must go before apps itself is freed; the
    // context that holds all these pointers goes last.
    if (c->apps) wimi_sl_dir_arrays_free(c->apps);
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
    wim_pemba_free_clear(&c->command);
    wimi_sl_ctx_free(c);
}

// Contexts share tables when their apps pointers are equal. That pointer therefore decides whether
// a dropped root can be freed, not the address of the root context.
bool TablesInUse(const WimiSlContext* root) {
    for (const WimiCardSession* s : g_byTag)
        if (s && s->context && s->context->apps == root->apps) return true;
    return false;
}

// Called when a root is dropped and after each session is freed, the two moments at which tables
// can lose their last user. After an erase the index stays put, because the next element has moved
// into its place.
void FreeUnusedDropped() {
    for (std::size_t i = 0; i < g_dropped.size();) {
        if (TablesInUse(g_dropped[i])) {
            ++i;
            continue;
        }
        FreeTables(g_dropped[i]);
        g_dropped.erase(g_dropped.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TimersRelease() {
    for (OpTimer& t : g_timers) {
        if (t.used) wim_pemba_timer_delete(t.id);
        t = OpTimer{};
    }
}

// An expired timer is deleted and its slot cleared, so the next wimi_card_op_timer_set for the
// same path makes a new timer. An id found in no slot is ignored.
void TimerExpired(void* argument) {
    const std::uint8_t id = wim_pemba_timer_id_of(argument);
    for (OpTimer& t : g_timers) {
        if (t.used && t.id == id) {
            wim_pemba_timer_delete(id);
            t = OpTimer{};
            return;
        }
    }
}

// One card answer to the session's context: the action code.
std::uint8_t Feed(WimiCardSession* s, std::uint8_t status, const std::uint8_t* data, std::uint16_t length) {
    if (status != 0 || !data || length < 2)
        return wimi_sl_response(s->context, status ? status : WIMI_SL_RES_UNEXPECTED, nullptr, 0, 0);
    const auto sw = static_cast<std::uint16_t>(data[length - 2] << 8 | data[length - 1]);
    return wimi_sl_response(s->context, 0, length > 2 ? data : nullptr, static_cast<std::uint16_t>(length - 2), sw);
}

void FreeStore(WimiCardSession* s) {
    wim_pemba_free(s->store);
    s->store = nullptr;
}

bool IsUrl(const std::uint8_t* value, std::uint16_t length) {
    static const char kHttp[] = "http://";
    static const char kHttps[] = "https://";
    return (length > 7 && std::memcmp(value, kHttp, 7) == 0) || (length > 8 && std::memcmp(value, kHttps, 8) == 0);
}

// A null pointer gets size 0, so a descriptor cannot claim bytes that are not there.
WimiSlBuffer Buffer(std::uint8_t* data, std::uint16_t size) { return WimiSlBuffer{data, data ? size : std::uint16_t{0}}; }

}  // namespace

// ---- Lists ----

WimiOpEntry* wimi_op_list_add(WimiOpEntry** list, std::uint8_t handle, void* record, void* callback) {
    if (!list) return nullptr;
    auto* entry = static_cast<WimiOpEntry*>(wim_pemba_calloc(sizeof(WimiOpEntry)));
    if (!entry) return nullptr;
    entry->handle = handle;
    entry->record = record;
    entry->callback = callback;
    entry->next = *list;
    *list = entry;
    return entry;
}

WimiOpEntry* wimi_op_list_find(WimiOpEntry* list, std::uint8_t handle) {
    for (; list; list = list->next)
        if (list->handle == handle) return list;
    return nullptr;
}

void wimi_op_list_remove(WimiOpEntry** list, WimiOpEntry* entry) {
    if (!list || !entry) return;
    // Walks the links rather than the entries, so the head needs no special case: at points either
    // at the list variable or at the next field of the entry before.
    for (WimiOpEntry** at = list; *at; at = &(*at)->next) {
        if (*at == entry) {
            *at = entry->next;
            wim_pemba_free(entry);
            return;
        }
    }
}

void wimi_op_list_clear(WimiOpEntry** list) {
    if (!list) return;
    while (*list) wimi_op_list_remove(list, *list);
}

// ---- Installation ----

void wimi_card_sender_set(WimiCardSend send) { g_send = send; }
WimiCardSend wimi_card_sender() { return g_send; }
void wimi_card_owner_set(const WimiCardOwner* owner) { g_owner = owner; }
void wimi_card_resolver_set(WimiCardResolve resolve) { g_resolve = resolve; }

WimiSlContext* wimi_card_wim_context() {
    if (!g_root) {
        g_root = wimi_sl_ctx_new(nullptr);
        if (!g_root) return nullptr;
        wimi_sl_lookup_root_set(g_root);
    }
    // Installed once for the life of the program, also when the root is lent; dropping the root
    // does not reset the flag.
    if (!g_storeInstalled) {
        wimi_sl_store_install();
        g_storeInstalled = true;
    }
    return g_root;
}

// A root made here is dropped first, and its tables live on for as long as sessions use them. A
// lent root is merely forgotten, since its lender frees it.
void wimi_card_wim_context_use(WimiSlContext* root) {
    if (g_root && !g_rootLent) wimi_card_wim_context_drop();
    g_root = root;
    g_rootLent = root != nullptr;
}

void wimi_card_access_shared(bool shared) { g_accessShared = shared; }

void wimi_card_send(std::uint8_t tag, std::uint16_t length, const std::uint8_t* command) {
    Send(tag, length, command);
}

std::uint8_t wimi_card_tag_of(const WimiSlContext* context) { return RequestTag(context); }

bool wimi_card_tag_waiting(std::uint8_t tag) {
    const WimiCardSession* s = ByTag(tag);
    return s && s->context && s->context->operation != WIMI_SL_OP_NONE;
}

int wimi_card_sessions_alive() { return g_sessions; }
int wimi_card_ops_alive() { return g_ops; }

// ---- Card data ----

void wimi_wm_card_response(std::uint8_t slot, std::uint8_t status, std::uint16_t length, std::uint8_t* data) {
    WimiCardSession* s = ByTag(slot);
    if (!s || !s->context || s->context->operation == WIMI_SL_OP_NONE) {
        SimDebugPrintf("WIMI card: answer for tag %u (status %u, %u bytes) without a waiting session", slot, status,
                       length);
        wim_pemba_free(data);
        return;
    }
    if (s->work == kWorkOpen) {
        // Answers to an open go to the owner unprocessed, together with the operation's handle.
        // With no open_result or no list entry, the session is advanced here instead.
        WimiOpEntry* entry = EntryOf(s);
        if (g_owner && g_owner->open_result && entry)
            g_owner->open_result(entry->handle, status, length, data);
        else
            wimi_card_continue(s, status, data, length);
        wim_pemba_free(data);
        return;
    }
    // Saved before feeding, because a finished context reports WIMI_SL_OP_NONE and the event code
    // is built from the operation that ran.
    const std::uint8_t operation = s->context->operation;
    Feed(s, status, data, length);
    wim_pemba_free(data);
    if (s->context->operation != WIMI_SL_OP_NONE) return;
    // The work ended: its owner hears the end.
    const std::uint8_t result = s->context->result;
    s->error = result;
    s->work = kWorkNone;
    // Success reports the operation's own code and failure adds a fixed offset: 41 becomes 89 and
    // 49 becomes 97, an offset of 48.
    const auto code = static_cast<std::uint8_t>(result == WIMI_SL_RES_OK ? operation : operation + WIMI_SL_ACT_FAILED);
    WimiOpEntry* entry = EntryOf(s);
    if (g_owner && g_owner->event && entry) g_owner->event(code, entry);
}

// ---- Event records ----

WimiEvent* wimi_event_new(std::uint16_t id, std::uintptr_t a1, std::uintptr_t a2, std::uintptr_t a3) {
    auto* e = static_cast<WimiEvent*>(wim_pemba_calloc(sizeof(WimiEvent)));
    if (!e) return nullptr;
    e->id = id;
    e->a1 = a1;
    e->a2 = a2;
    e->a3 = a3;
    return e;
}

// ---- Sessions and operations ----

WimiOpEntry** wimi_card_operations() { return &g_operations; }

WimiCardSession* wimi_card_session_new() {
    WimiSlContext* root = wimi_card_wim_context();
    if (!root) return nullptr;
    // The search starts after the slot handed out last, so a freed tag is not reused at once and a
    // late answer is less likely to reach a new session. With g_nextTag at 31 it tries 31, 0, 1
    // and so on; taking 31 gives tag 32 and sets g_nextTag to 0. With all 32 in use no session is
    // made.
    std::size_t slot = kTags;
    for (std::size_t i = 0; i < kTags; ++i) {
        const std::size_t at = (g_nextTag + i) % kTags;
        if (!g_byTag[at]) {
            slot = at;
            break;
        }
    }
    if (slot == kTags) return nullptr;
    WimiSlContext* context = wimi_sl_ctx_new(root);
    if (!context) return nullptr;
    auto* s = static_cast<WimiCardSession*>(wim_pemba_calloc(sizeof(WimiCardSession)));
    if (!s) {
        wimi_sl_ctx_free(context);
        return nullptr;
    }
    // The shared tables already describe an open application, so the session can work on it
    // without running an open of its own.
    if (context->apps->open) context->appIndex = 0;
    s->context = context;
    s->tag = static_cast<std::uint8_t>(slot + 1);
    s->objectSlot = WIMI_SL_NO_APP_INDEX;
    g_byTag[slot] = s;
    g_nextTag = (slot + 1) % kTags;
    // A shared table (the WIM server's) routes the sessions' tags as well
    // as the interface's; otherwise the sessions' own table goes in.
    if (!g_accessShared) wimi_sl_card_access_set(&kAccess);
    ++g_sessions;
    return s;
}

std::uint8_t wimi_card_session_free(WimiCardSession* session) {
    if (!session) return kNoContext;
    // From here the context has no tag, and answers still on their way are logged and dropped
    // instead of reaching freed memory.
    if (ByTag(session->tag) == session) g_byTag[session->tag - 1] = nullptr;
    if (WimiSlContext* c = session->context) {
        if (c->operation != WIMI_SL_OP_NONE) wimi_sl_op_end(c);
        wimi_sl_ctx_free(c);
    }
    // The descriptors may be in use by a running write, so they go after wimi_sl_op_end has
    // stopped it.
    FreeStore(session);
    wim_pemba_free(session);
    --g_sessions;
    // This session may have been the last user of a dropped root's tables. It has left g_byTag by
    // now, so the check no longer counts it.
    FreeUnusedDropped();
    return 0;
}

WimiCardOp* wimi_card_op_new() {
    auto* op = static_cast<WimiCardOp*>(wim_pemba_calloc(sizeof(WimiCardOp)));
    if (!op) return nullptr;
    op->active = 1;
    ++g_ops;
    return op;
}

// Leaves op->session alone. wimi_card_op_end frees the session first, because a write still
// running there points into the params released here.
void wimi_card_op_free(WimiCardOp* op) {
    if (!op) return;
    if (WimiCardStoreParams* p = op->params) {
        wim_pemba_free(p->label);
        wim_pemba_free(p->keyIdHash);
        wim_pemba_free(p->keyHash);
        wim_pemba_free(p->hashB);
        wim_pemba_free(p->hashA);
        wim_pemba_free(p->cert);
        wim_pemba_free(p);
    }
    --g_ops;
    wim_pemba_free(op);
}

void wimi_card_op_end(WimiOpEntry* entry) {
    if (!entry) return;
    auto* op = static_cast<WimiCardOp*>(entry->record);
    // Out of the list first: a session's end may start queued work.
    wimi_op_list_remove(&g_operations, entry);
    if (op) {
        WimiCardSession* session = op->session;
        op->session = nullptr;
        // The session's parameters go after its work has ended.
        wimi_card_session_free(session);
        wimi_card_op_free(op);
    }
}

std::uint8_t wimi_card_app_open(WimiCardSession* session, std::uint8_t slot) {
    if (!session || !session->context) return kNoContext;
    std::uint8_t appIndex = WIMI_SL_NO_APP_INDEX;
    // Set before the first command can go out, because wimi_wm_card_response chooses its path by
    // this value. A refused start puts it back to none.
    session->work = kWorkOpen;
    const std::uint8_t r = wimi_sl_open(session->context, slot, &appIndex);
    if (r != 0) session->work = kWorkNone;
    return r;
}

// Works on the root context, not on a session, and makes the root if there is none yet.
std::uint8_t wimi_card_slot_close(std::uint8_t slot) {
    WimiSlContext* root = wimi_card_wim_context();
    if (!root) return kNoContext;
    std::uint8_t appIndex = WIMI_SL_NO_APP_INDEX;
    return wimi_sl_close(root, slot, &appIndex);
}

std::uint8_t wimi_card_continue(WimiCardSession* session, std::uint8_t status, const std::uint8_t* data,
                                std::uint16_t length) {
    if (!session || !session->context) return kNoContext;
    WimiSlContext* c = session->context;
    if (c->operation == WIMI_SL_OP_NONE) return WIMI_SL_FAILED;
    Feed(session, status, data, length);
    if (c->operation != WIMI_SL_OP_NONE) return 1;
    session->work = kWorkNone;
    const std::uint8_t result = c->result;
    session->error = result;
    if (result == WIMI_SL_RES_OK) {
        // The open ran in the session's context, so the root has to be pointed at application 0 as
        // well. The comparison keeps a session that is still on a dropped root's tables from
        // changing a newer root.
        if (g_root && g_root->apps == c->apps) g_root->appIndex = 0;
        return 16;
    }
    // 1 and 16 mean going on and ended well: another failure code then.
    return result == 1 || result == 16 ? WIMI_SL_FAILED : result;
}

// The operation timers go even when there is no root. The lookup root is cleared before the root
// is queued for freeing, so lookups stop using it first; with no session on its tables it is freed
// before this returns.
void wimi_card_wim_context_drop() {
    TimersRelease();
    if (!g_root) return;
    if (g_rootLent) {
        // The interface frees its own root at its stop.
        g_root = nullptr;
        g_rootLent = false;
        return;
    }
    wimi_sl_lookup_root_set(nullptr);
    g_dropped.push_back(g_root);
    g_root = nullptr;
    FreeUnusedDropped();
}

// Byte 0 is the path length, byte 1 the kind, and the path starts at byte 2: a reference beginning
// 4, 2 gives length 4 and copies bytes 2 to 5. Any kind other than 1 is read as holding the path
// directly. On failure the outputs are null and 0, unless an argument was null; on success the
// caller owns the block.
std::uint8_t wimi_ref_to_path(const std::uint8_t* reference, std::uint8_t** path, std::uint16_t* length) {
    if (!reference || !path || !length) return WIM_STATUS_BAD_ARGUMENT;
    *path = nullptr;
    *length = 0;
    if (reference[0] > kPathMax) return WIM_STATUS_BAD_ARGUMENT;
    std::uint8_t target[kReferenceSize] = {};
    const std::uint8_t* from = reference;
    if (reference[1] == 1) {
        // A resolved reference of kind 1 is refused, so resolving happens at most once. The
        // target's length byte is checked again below because the resolver wrote it.
        if (!g_resolve || g_resolve(reference, target) != 0 || target[1] == 1) return WIM_STATUS_NOT_FOUND;
        if (target[0] > kPathMax) return WIM_STATUS_BAD_ARGUMENT;
        from = target;
    }
    *length = from[0];
    *path = static_cast<std::uint8_t*>(wim_pemba_calloc(*length + 1u));
    if (!*path) {
        *length = 0;
        return WIM_STATUS_NO_MEMORY;
    }
    std::memcpy(*path, from + 2, *length);
    return WIM_STATUS_OK;
}

// Tries certificate file paths first, then 3F 00, then certificate identifiers, so a path match
// wins over an equal identifier. Nothing matches while the application is not open, and a failed
// call leaves the earlier selection in place.
std::uint8_t wimi_card_object_select(WimiCardSession* session, const std::uint8_t* path, std::uint16_t length) {
    if (!session || !session->context || !session->context->apps) return 0xA1;
    if (!path || length == 0) return 0xA4;
    const WimiSlContext* c = session->context;
    if (c->apps->open) {
        for (std::uint8_t i = 0; i < c->apps->certCount && i < WIMI_SL_CERTS; ++i) {
            const WimiSlCert& cert = c->certs[i];
            if (cert.pathLength == length && std::memcmp(cert.path, path, length) == 0) {
                session->objectSlot = i;
                return 0;
            }
        }
        if (length == 2 && path[0] == 0x3F && path[1] == 0x00) {
            session->objectSlot = WIMI_CARD_SLOT_STORE;
            return 0;
        }
        // The references of the interface's certificate lists carry the
        // certificate's identifier where a path would be.
        for (std::uint8_t i = 0; i < c->apps->certCount && i < WIMI_SL_CERTS; ++i) {
            const WimiSlCert& cert = c->certs[i];
            if (cert.idLength == length && std::memcmp(cert.id, path, length) == 0) {
                session->objectSlot = i;
                return 0;
            }
        }
    }
    return 0xA5;
}

// A slot not below the certificate count reads as 255. That is how the store place (0xFE) and a
// session with nothing selected normally come out, although the selection itself is kept.
std::uint8_t wimi_card_object_index_get(const WimiCardSession* session) {
    if (!session || !session->context || !session->context->apps) return 255;
    return session->objectSlot < session->context->apps->certCount ? session->objectSlot : 255;
}

// Checks the root's tables rather than a session's, so the slot must come from a session sharing
// that root. *allowed is 0 on every refusal once the output pointer has been accepted.
std::uint8_t wimi_card_object_change_check(std::uint8_t objectSlot, std::uint8_t* allowed) {
    if (!g_root || !g_root->apps) return kNoContext;
    if (!allowed) return WIMI_SL_BAD_ARGUMENT;
    *allowed = 0;
    if (objectSlot == WIMI_CARD_SLOT_STORE) {
        *allowed = 1;
        return 0;
    }
    if (objectSlot >= g_root->apps->certCount || objectSlot >= WIMI_SL_CERTS) return WIMI_SL_BAD_ARGUMENT;
    *allowed = g_root->certs[objectSlot].modifiable ? 1 : 0;
    return 0;
}

std::uint8_t wimi_card_cert_write_start(WimiCardSession* session, const WimiCardStoreParams* params) {
    if (!session || !session->context) return kNoContext;
    if (!params || !params->cert || !params->certLength || !params->label) return WIMI_SL_BAD_ARGUMENT;
    WimiSlContext* c = session->context;
    if (c->operation != WIMI_SL_OP_NONE || session->work != kWorkNone) return WIMI_SL_BUSY;
    // On the heap because the write goes on over several card answers after this call returns. The
    // descriptors point into params without copying, so both must outlive the write.
    auto* args = static_cast<StoreArgs*>(wim_pemba_calloc(sizeof(StoreArgs)));
    if (!args) return 169;
    constexpr std::uint16_t kHash = 20;
    args->label = Buffer(params->label, params->labelLength);
    args->keyId = Buffer(params->keyIdHash, kHash);
    args->issuerKeyHash = Buffer(params->keyHash, kHash);
    args->issuerNameHash = Buffer(params->hashA, kHash);
    args->subjectNameHash = Buffer(params->hashB, kHash);
    args->value = Buffer(params->cert, params->certLength);
    WimiSlCertStore request{};
    // An absent hash is passed as a null descriptor, not as an empty one. hashA is the issuer's
    // name hash and hashB the subject's.
    request.label = &args->label;
    request.keyId = params->keyIdHash ? &args->keyId : nullptr;
    request.issuerKeyHash = params->keyHash ? &args->issuerKeyHash : nullptr;
    request.issuerNameHash = params->hashA ? &args->issuerNameHash : nullptr;
    request.subjectNameHash = params->hashB ? &args->subjectNameHash : nullptr;
    request.url = IsUrl(params->cert, params->certLength) ? 1 : 0;
    request.authority = params->flagsZero ? 1 : 0;
    request.certType = params->certType;
    session->store = args;
    session->work = kWorkWrite;
    const std::uint8_t r = wimi_sl_cert_store_ext(c, &request, &args->value, &args->newIndex);
    if (r == 0) return 0;
    session->work = kWorkNone;
    FreeStore(session);
    // WIMI_SL_FAILED means the detail is in the context's result. No room and fragmented room both
    // become 170, while session->error keeps the exact result.
    if (r == WIMI_SL_FAILED) {
        session->error = c->result;
        return c->result == WIMI_SL_RES_CERT_NO_ROOM || c->result == WIMI_SL_RES_CERT_FRAGMENTED ? kNoRoom : r;
    }
    return r;
}

std::uint8_t wimi_card_object_delete_start(WimiCardSession* session, std::uint8_t index) {
    if (!session || !session->context) return kNoContext;
    if (session->context->operation != WIMI_SL_OP_NONE || session->work != kWorkNone) return WIMI_SL_BUSY;
    session->work = kWorkDelete;
    const std::uint8_t r = wimi_sl_cert_delete(session->context, index);
    if (r != 0) session->work = kWorkNone;
    return r;
}

std::uint8_t wimi_card_op_timer_set(const std::uint8_t* path, std::uint16_t length, std::uint32_t milliseconds,
                                    std::uint8_t* timerId) {
    if (!timerId) return WIM_STATUS_NOT_FOUND;
    // Without a path, *timerId is an input naming a running timer, and no timer is made. With a
    // path it is an output.
    if (!path || length == 0) {
        for (OpTimer& t : g_timers) {
            if (t.used && t.id == *timerId) {
                wim_pemba_timer_start(t.id, milliseconds);
                return 0;
            }
        }
        return WIM_STATUS_NOT_FOUND;
    }
    if (length > kPathMax) return WIM_STATUS_NOT_FOUND;
    // The first free slot is remembered while the search goes on, since a later slot may already
    // hold this path. With slot 0 free and the path in slot 3, timer 3 is restarted and slot 0
    // stays free.
    OpTimer* freeSlot = nullptr;
    for (OpTimer& t : g_timers) {
        if (t.used && t.pathLength == length && std::memcmp(t.path, path, length) == 0) {
            wim_pemba_timer_start(t.id, milliseconds);
            *timerId = t.id;
            return 0;
        }
        if (!t.used && !freeSlot) freeSlot = &t;
    }
    if (!freeSlot) return WIM_STATUS_NO_MEMORY;
    std::uint8_t id = 0;
    if (!wim_pemba_timer_create_plain(&id, TimerExpired)) return WIM_STATUS_NO_MEMORY;
    // The slot is claimed after the timer exists, so a failed creation leaves it free.
    freeSlot->used = true;
    freeSlot->id = id;
    freeSlot->pathLength = static_cast<std::uint8_t>(length);
    std::memcpy(freeSlot->path, path, length);
    wim_pemba_timer_start(id, milliseconds);
    *timerId = id;
    return 0;
}

// Searches the current root and does not make one. Once the arguments and root are accepted, the
// three outputs are written whatever the search returns, so the result code and count must be
// checked before the slot and index are used.
std::uint8_t wimi_card_key_find_by_id(const std::uint8_t* identifier, std::uint8_t* count, std::uint8_t* appSlot,
                                      std::uint8_t* keyIndex) {
    if (!identifier || !count || !appSlot || !keyIndex) return WIMI_SL_BAD_ARGUMENT;
    WimiSlContext* root = g_root;
    if (!root) return kNoContext;
    WimiSlBuffer id{const_cast<std::uint8_t*>(identifier), 20};
    std::uint8_t pair[2] = {WIMI_SL_NO_APP_INDEX, 0};
    std::uint8_t found = 0;
    const std::uint8_t r = wimi_sl_key_find_by_id(root, &id, &found, pair);
    *count = found;
    *appSlot = pair[0];
    *keyIndex = pair[1];
    return r;
}

std::uint8_t wimi_card_app_select(std::uint8_t appSlot) {
    if (!g_root) return kNoContext;
    return wimi_sl_app_select(g_root, appSlot);
}

// The index refers to the root's keys. The identifier returned points at bytes this function does
// not copy, so a caller that needs them beyond the life of the card tables must copy them.
std::uint8_t wimi_card_key_info_get(std::uint8_t index, const std::uint8_t** identifier, std::uint8_t* length) {
    if (!identifier || !length) return WIMI_SL_BAD_ARGUMENT;
    WimiSlKeyView view{};
    const std::uint8_t r = wimi_sl_key_get(g_root, index, &view);
    if (r != 0) return r;
    *identifier = view.id;
    *length = view.idLength;
    return 0;
}

std::uint8_t wimi_card_key_flags_get(std::uint8_t index, std::uint16_t* flags) {
    if (!flags) return WIMI_SL_BAD_ARGUMENT;
    WimiSlKeyView view{};
    const std::uint8_t r = wimi_sl_key_get(g_root, index, &view);
    if (r != 0) return r;
    *flags = view.usage;
    return 0;
}
