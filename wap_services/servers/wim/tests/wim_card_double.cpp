/*
 * Answers the card path's calls from a script held in g_card, so a caller can be driven through
 * card outcomes without a card. Sessions, operations, list entries and event records are real heap
 * blocks, and two counters follow the live sessions and operations so that a test can check they
 * were given back. Much of the card work adds a line to g_calls before it answers. All of this
 * state is shared at file level, so a case resets it, scripts its answers and then runs the code
 * under test.
 */
#include "wim_card_double.h"

#include <cstring>
#include <string>

#include "wim_pemba.h"

namespace {
WimiOpEntry* g_cardOperations = nullptr;
WimiCardAnswers g_card;
// Raised only after an allocation succeeded and lowered on free, so both counts are back at 0 when
// nothing is held.
int g_sessions = 0;
int g_ops = 0;
std::vector<WimiCardSeen> g_responses;
std::vector<std::string> g_calls;
WimiCardSend g_send = nullptr;
void Record(const std::string& call) { g_calls.push_back(call); }
}  // namespace

// ---- Lists ----

WimiOpEntry* wimi_op_list_add(WimiOpEntry** list, std::uint8_t handle, void* record, void* callback) {
    if (!list) return nullptr;
    auto* entry = static_cast<WimiOpEntry*>(wim_pemba_calloc(sizeof(WimiOpEntry)));
    if (!entry) return nullptr;
    entry->handle = handle;
    entry->record = record;
    entry->callback = callback;
    // New entries go in at the head, so with two entries of the same handle wimi_op_list_find
    // returns the newer one.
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
    // Walking the links rather than the entries lets the first entry be unlinked like the others.
    // An entry that is not on the list is left alone and not freed.
    for (WimiOpEntry** at = list; *at; at = &(*at)->next) {
        if (*at == entry) {
            *at = entry->next;
            wim_pemba_free(entry);
            return;
        }
    }
}

// Frees the entries but not the records they point to; wimi_card_op_end releases an operation
// together with its record.
void wimi_op_list_clear(WimiOpEntry** list) {
    if (!list) return;
    while (*list) wimi_op_list_remove(list, *list);
}

void wimi_wm_card_response(std::uint8_t slot, std::uint8_t status, std::uint16_t length, std::uint8_t* data) {
    g_responses.push_back({slot, status, length});
    // The data block belongs to this call once passed in, so only its length can be checked later.
    wim_pemba_free(data);
}

void wimi_card_sender_set(WimiCardSend send) { g_send = send; }
WimiCardSend wimi_card_sender() { return g_send; }
void wimi_card_send(std::uint8_t tag, std::uint16_t length, const std::uint8_t* command) {
    if (g_send) g_send(tag, length, command);
}
void wimi_card_wim_context_use(WimiSlContext*) {}
void wimi_card_access_shared(bool) {}
std::uint8_t wimi_card_tag_of(const WimiSlContext*) { return 0; }
bool wimi_card_tag_waiting(std::uint8_t) { return false; }
void wimi_card_owner_set(const WimiCardOwner*) {}
void wimi_card_resolver_set(WimiCardResolve) {}
WimiSlContext* wimi_card_wim_context() { return nullptr; }

// ---- Card path ----

WimiEvent* wimi_event_new(std::uint16_t id, std::uintptr_t a1, std::uintptr_t a2, std::uintptr_t a3) {
    // The budget counts down to a lasting failure: with 2, two records are made and the third call
    // gives null. A negative value is never decremented, so it sets no limit.
    if (g_card.eventsLeft == 0) return nullptr;
    if (g_card.eventsLeft > 0) --g_card.eventsLeft;
    auto* e = static_cast<WimiEvent*>(wim_pemba_calloc(sizeof(WimiEvent)));
    if (!e) return nullptr;
    e->id = id;
    e->a1 = a1;
    e->a2 = a2;
    e->a3 = a3;
    return e;
}

WimiOpEntry** wimi_card_operations() { return &g_cardOperations; }

WimiCardSession* wimi_card_session_new() {
    Record("card_session_new");
    if (!g_card.sessionFree) return nullptr;
    auto* s = static_cast<WimiCardSession*>(wim_pemba_calloc(sizeof(WimiCardSession)));
    if (!s) return nullptr;
    // An error byte does not stop the session from being made: the caller gets a live block it
    // still has to free.
    s->error = g_card.sessionError;
    ++g_sessions;
    return s;
}

std::uint8_t wimi_card_session_free(WimiCardSession* session) {
    // The same value as the 0xA1 that wimi_card_object_select gives for a null session. The count
    // stays untouched, so wimi_card_op_end can pass on an operation that has no session.
    if (!session) return 161;
    --g_sessions;
    wim_pemba_free(session);
    return 0;
}

WimiCardOp* wimi_card_op_new() {
    auto* op = static_cast<WimiCardOp*>(wim_pemba_calloc(sizeof(WimiCardOp)));
    if (!op) return nullptr;
    op->active = 1;
    ++g_ops;
    return op;
}

void wimi_card_op_free(WimiCardOp* op) {
    if (!op) return;
    // The operation owns its store parameters and their six buffers. Its session is not freed
    // here, so it must be released first.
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
    if (op) {
        wimi_card_session_free(op->session);
        op->session = nullptr;
        wimi_card_op_free(op);
    }
    // Comes last because it frees the entry, whose record is read above. An entry without a record
    // is just unlinked.
    wimi_op_list_remove(&g_cardOperations, entry);
}

std::uint8_t wimi_card_app_open(WimiCardSession*, std::uint8_t slot) {
    Record("card_app_open " + std::to_string(slot));
    return g_card.appOpen;
}

std::uint8_t wimi_card_slot_close(std::uint8_t slot) {
    Record("card_slot_close " + std::to_string(slot));
    return g_card.slotClose;
}

std::uint8_t wimi_card_continue(WimiCardSession*, std::uint8_t status, const std::uint8_t*, std::uint16_t length) {
    Record("card_continue " + std::to_string(status) + " " + std::to_string(length));
    return g_card.cont;
}

void wimi_card_wim_context_drop() { Record("card_context_drop"); }

std::uint8_t wimi_ref_to_path(const std::uint8_t* reference, std::uint8_t** path, std::uint16_t* length) {
    Record("ref_to_path");
    if (!reference || !path || !length) return WIM_STATUS_BAD_ARGUMENT;
    // Checked before the scripted answer, so a length byte above 20 is refused whatever the test
    // set. A reference starting 02, kind, 3F, 00 gives the two-byte path 3F 00.
    if (reference[0] > 20) return WIM_STATUS_BAD_ARGUMENT;
    if (g_card.refToPath != 0) return g_card.refToPath;
    // The stand-in's path: the reference's bytes after its kind.
    *length = reference[0];
    *path = static_cast<std::uint8_t*>(wim_pemba_calloc(*length + 1u));
    // The extra byte requested keeps the block non-empty for a zero-length path, so null here
    // means memory ran out. The caller frees the path.
    if (!*path) return WIM_STATUS_NO_MEMORY;
    std::memcpy(*path, reference + 2, *length);
    return WIM_STATUS_OK;
}

std::uint8_t wimi_card_object_select(WimiCardSession* session, const std::uint8_t*, std::uint16_t length) {
    Record("card_object_select " + std::to_string(length));
    if (!session) return 0xA1;
    // The session is marked only when the scripted select succeeds; a failed one leaves objectSlot
    // as it was.
    if (g_card.select == 0) session->objectSlot = 1;
    return g_card.select;
}

std::uint8_t wimi_card_object_index_get(const WimiCardSession*) { return g_card.objectIndex; }

std::uint8_t wimi_card_object_change_check(std::uint8_t, std::uint8_t* allowed) {
    // Filled in whatever the status, so a case can pair a failing status with either value.
    if (allowed) *allowed = g_card.changeAllowed;
    return g_card.changeStatus;
}

std::uint8_t wimi_card_cert_write_start(WimiCardSession*, const WimiCardStoreParams* params) {
    // Null parameters are logged as "card_write 0 0 0" rather than read.
    Record("card_write " + std::to_string(params ? params->certLength : 0) + " " +
           std::to_string(params ? params->certType : 0) + " " + std::to_string(params ? params->flagsZero : 0));
    return g_card.writeStart;
}

std::uint8_t wimi_card_object_delete_start(WimiCardSession*, std::uint8_t index) {
    Record("card_delete " + std::to_string(index));
    return g_card.deleteStart;
}

std::uint8_t wimi_card_op_timer_set(const std::uint8_t*, std::uint16_t length, std::uint32_t milliseconds,
                                    std::uint8_t* timerId) {
    Record("card_timer " + std::to_string(length) + " " + std::to_string(milliseconds));
    // The id is handed out even when the scripted status is a failure.
    if (timerId) *timerId = 9;
    return g_card.timerSet;
}

std::uint8_t wimi_card_key_find_by_id(const std::uint8_t*, std::uint8_t* count, std::uint8_t* appSlot,
                                      std::uint8_t* keyIndex) {
    Record("card_key_find");
    if (count) *count = g_card.keyCount;
    if (appSlot) *appSlot = 0;
    if (keyIndex) *keyIndex = g_card.keyIndex;
    return g_card.keyFind;
}

std::uint8_t wimi_card_app_select(std::uint8_t) { return g_card.appSelect; }

std::uint8_t wimi_card_key_info_get(std::uint8_t, const std::uint8_t** identifier, std::uint8_t* length) {
    // Points into g_card itself, so the caller must not free it, and it holds only until the
    // answers are next set or reset.
    if (identifier) *identifier = g_card.keyId.data();
    if (length) *length = static_cast<std::uint8_t>(g_card.keyId.size());
    return g_card.keyInfo;
}

std::uint8_t wimi_card_key_flags_get(std::uint8_t, std::uint16_t* flags) {
    if (flags) *flags = g_card.keyFlags;
    return 0;
}

// Replaces the whole script, the event budget included, but keeps the recorded calls and live
// counts.
void wimi_card_double_set(const WimiCardAnswers& answers) { g_card = answers; }
int wimi_card_sessions_alive() { return g_sessions; }
int wimi_card_ops_alive() { return g_ops; }

std::vector<WimiCardSeen> wimi_card_double_responses() { return g_responses; }

// Frees nothing, so call it with no session or operation alive: a session freed afterwards would
// take the count to -1.
void wimi_card_double_reset() {
    g_cardOperations = nullptr;
    g_card = WimiCardAnswers{};
    g_sessions = 0;
    g_ops = 0;
    g_responses.clear();
    g_calls.clear();
}

std::vector<std::string> wimi_card_double_calls() { return g_calls; }
