/*
 * Turns plain function calls from the UI into method calls on the engine's storage, folder, view,
 * reference and event client objects. An asynchronous call wraps the target and its event ids in a
 * new adapter and passes that to the engine, so the return value speaks only for the submission
 * and the outcome arrives later as an event. The usual path runs from the published storage to a
 * folder, from there to a view, and from the view to its references. The only shared state is the
 * pair of published pointers. Helpers for heap texts and for typed MMS addresses complete the set.
 */
#include "msg_engine_interface.h"

#include <cstdarg>
#include <cstring>

#include "engine_contexts.h"
#include "engine_event_adapters.h"
#include "engine_heap.h"
#include "engine_text.h"
#include "engine_trace.h"
#include "message_folder.h"
#include "message_reference.h"
#include "message_storage.h"
#include "messages_view.h"
#include "mms_message.h"
#include "mms_random.h"
#include "storage_event_client.h"

namespace {

// Spelled out unit by unit with an explicit 0 at the end, since the text helpers take
// zero-terminated UCS-2 rather than char strings.
constexpr ucs2_char kSlashPlmn[] = {'/', 'T', 'Y', 'P', 'E', '=', 'P', 'L', 'M', 'N', 0};
constexpr ucs2_char kUnderscorePlmn[] = {'_', 'T', 'Y', 'P', 'E', '=', 'P', 'L', 'M', 'N', 0};
// Length of either suffix without its terminator. mms_address_strip_type cuts this many units
// whichever spelling matched, so both spellings must keep the same length.
constexpr std::uint32_t kTypeLength = 10;

// `units` excludes the terminator, for which one more unit is allocated. The zero fill already
// terminates the text, so callers may copy bare units into it.
ucs2_char* NewText(std::uint32_t units) {
    return static_cast<ucs2_char*>(msgeng_zalloc((static_cast<std::size_t>(units) + 1) * sizeof(ucs2_char)));
}

}  // namespace

// ---- Published objects ----

void msgeng_storage_set(MessageStorage* storage) { ui_engine_published().storage = storage; }
MessageStorage* msgeng_storage_get() { return ui_engine_published().storage; }
// The setters only overwrite the pointer and do not release the former object, whose lifetime
// stays with its owner.
void msgeng_events_set(StorageEventClient* client) { ui_engine_published().events = client; }
StorageEventClient* msgeng_events_get() { return ui_engine_published().events; }

// ---- Memory and texts ----

void* msgeng_zalloc(std::size_t size) {
    void* p = engine_alloc(size);
    if (p) std::memset(p, 0, size);
    return p;
}

// Takes the address of the caller's pointer so that it can be cleared, which makes a second call
// on the same variable harmless.
void msgeng_wstr_free(ucs2_char** text) {
    if (!text || !*text) return;
    engine_free(*text);
    *text = nullptr;
}

// Never gives 0, and an exact multiple counts one further: 0 and 1023 give 1, 1024 gives 2, 1500
// gives 2.
std::uint32_t msgeng_kbytes(std::uint32_t size) { return (size >> 10) + 1; }

// Works in two passes over the arguments, one to measure and one to copy, so a single allocation
// is enough. The first null ends the list in both passes: "ab", null, "cd", null gives just "ab".
ucs2_char* ucs2_concat_alloc(const ucs2_char* first, ...) {
    if (!first) return nullptr;
    std::uint32_t total = engine_text_length(first);
    va_list args;
    va_start(args, first);
    for (const ucs2_char* t = va_arg(args, const ucs2_char*); t; t = va_arg(args, const ucs2_char*)) {
        total += engine_text_length(t);
    }
    va_end(args);
    ucs2_char* out = NewText(total);
    if (!out) return nullptr;
    ucs2_strcpy(out, first);
    // The measuring pass has used up the argument list, so it must be started afresh before
    // copying.
    va_start(args, first);
    for (const ucs2_char* t = va_arg(args, const ucs2_char*); t; t = va_arg(args, const ucs2_char*)) {
        ucs2_strcat(out, t);
    }
    va_end(args);
    return out;
}

// ---- MMS addresses ----

bool mms_address_is_plmn(const ucs2_char* address) {
    if (!address) return false;
    return ucs2_strstr(address, kSlashPlmn) != nullptr || ucs2_strstr(address, kUnderscorePlmn) != nullptr;
}

ucs2_char* mms_address_strip_type(const ucs2_char* address) {
    if (!mms_address_is_plmn(address)) return nullptr;
    // Cannot wrap below zero, because a match means the address has at least 10 units.
    // "+15551234/TYPE=PLMN" has 19 units, so the first 9 are kept.
    const std::uint32_t keep = engine_text_length(address) - kTypeLength;
    ucs2_char* out = NewText(keep);
    // Copies no terminator; the zero-filled block supplies it.
    if (out) std::memcpy(out, address, keep * sizeof(ucs2_char));
    return out;
}

bool mms_address_is_email(const ucs2_char* address) {
    return address && ucs2_strchr(address, 0x40) != nullptr;
}

ucs2_char* mms_address_add_type(const ucs2_char* number) {
    if (!number) return nullptr;
    // The cast matters: a bare 0 passed through variable arguments may not have the width of a
    // pointer, and the loops would then miss the end. The suffix is added without looking for one
    // already present.
    return ucs2_concat_alloc(number, kSlashPlmn, static_cast<const ucs2_char*>(nullptr));
}

// ---- Message storage and folders ----

Folder* msgeng_drafts_folder(MessageStorage* storage) { return MessageStorage_DraftsFolder(storage); }
Folder* msgeng_inbox_folder(MessageStorage* storage) { return MessageStorage_InboxFolder(storage); }
Folder* msgeng_outbox_folder(MessageStorage* storage) { return MessageStorage_OutboxFolder(storage); }
Folder* msgeng_sent_folder(MessageStorage* storage) { return MessageStorage_SentFolder(storage); }

void msgeng_folder_release(Folder* folder) { delete folder; }

// Accepts none, so the result of a folder accessor can be passed on unchecked. The store and
// delete calls below dereference the folder and need a real one.
MessagesView* msgeng_folder_view_create(Folder* folder) { return folder ? folder->create_view() : nullptr; }

int msgeng_folder_store(Folder* folder, MmsMessage* message, void* target, std::uint16_t stored_event,
                        std::uint16_t failed_event) {
    // The adapter is handed over with the request and not kept here. The order of the ids matters:
    // success first, then failure.
    auto* adapter = new FolderEventAdapter(target, stored_event, failed_event);
    return folder->store_message(adapter, message);
}

int msgeng_folder_delete_all(Folder* folder, void* target, std::uint16_t done_event, std::uint16_t failed_event) {
    auto* adapter = new FolderEventAdapter(target, done_event, failed_event);
    return folder->delete_all(adapter);
}

int msgeng_folder_delete_all_of_type(Folder* folder, std::uint32_t type, void* target, std::uint16_t done_event,
                                     std::uint16_t failed_event) {
    auto* adapter = new FolderEventAdapter(target, done_event, failed_event);
    return folder->delete_all_of_type(adapter, type);
}

// ---- Views ----

int msgeng_view_refresh(MessagesView* view, void* target, std::uint16_t filled_event, std::uint16_t failed_event) {
    // The view is dereferenced here and in the accessors below, so a none from
    // msgeng_folder_view_create must be caught before these calls. Only msgeng_view_delete
    // tolerates it.
    auto* adapter = new ViewEventAdapter(target, filled_event, failed_event);
    return view->refresh(adapter);
}
std::uint32_t msgeng_view_count(MessagesView* view) { return view->count(); }
void msgeng_view_rewind(MessagesView* view) { view->rewind(); }
void msgeng_view_next(MessagesView* view) { view->next(); }
MessageReference* msgeng_view_current(MessagesView* view) { return view->current(); }
MessageReference* msgeng_view_at(MessagesView* view, std::uint32_t index) { return view->at(index); }
int msgeng_view_index_of(MessagesView* view, const MessageReference* reference) { return view->index_of(reference); }
void msgeng_view_delete(MessagesView* view) { delete view; }

// ---- References ----

const ucs2_char* msgeng_ref_address(MessageReference* reference) { return reference->address(); }
const ucs2_char* msgeng_ref_subject(MessageReference* reference) { return reference->subject(); }
std::uint32_t msgeng_ref_size(MessageReference* reference) { return reference->size(); }
std::uint32_t msgeng_ref_type(MessageReference* reference) { return reference->type(); }
std::uint32_t msgeng_ref_time(MessageReference* reference) { return reference->time(); }
std::uint32_t msgeng_ref_display_state(MessageReference* reference) { return reference->display_state(); }
void msgeng_ref_type_set(MessageReference* reference, std::uint32_t type) { reference->set_type(type); }

int msgeng_ref_read(MessageReference* reference, void* target, std::uint16_t success_event,
                    std::uint16_t failure_event) {
    return reference->read(new ReferenceEventAdapter(target, success_event, failure_event));
}
int msgeng_ref_delete(MessageReference* reference, void* target, std::uint16_t success_event,
                      std::uint16_t failure_event) {
    return reference->remove(new ReferenceEventAdapter(target, success_event, failure_event));
}
int msgeng_ref_rewrite(MessageReference* reference, MmsMessage* message, void* target, std::uint16_t success_event,
                       std::uint16_t failure_event) {
    return reference->rewrite(new ReferenceEventAdapter(target, success_event, failure_event), message);
}
int msgeng_ref_store_attributes(MessageReference* reference, int stamp, void* target, std::uint16_t success_event,
                                std::uint16_t failure_event) {
    // The engine takes a bool, so any non-zero stamp, 2 as well as 1, counts as true.
    return reference->store_attributes(new ReferenceEventAdapter(target, success_event, failure_event), stamp != 0);
}
void msgeng_ref_delete_object(MessageReference* reference) { delete reference; }

// ---- Storage event client ----

void msgeng_events_subscribe3(StorageEventClient* client, Indication3Adapter* adapter) {
    // For subscriptions the caller builds the adapter, so no target or event ids appear here,
    // unlike in the requests that make their own.
    client->subscribe_3(adapter);
}
void msgeng_events_subscribe4(StorageEventClient* client, Indication4Adapter* adapter) {
    client->subscribe_4(adapter);
}
void msgeng_events_subscribe5(StorageEventClient* client, Indication5Adapter* adapter) {
    client->subscribe_5(adapter);
}
void msgeng_events_subscribe6(StorageEventClient* client, Indication6Adapter* adapter) {
    client->subscribe_6(adapter);
}
// Requests A, B and C carry no adapter and return nothing, so the call itself gives its caller no
// completion event.
void msgeng_events_request_a(StorageEventClient* client) { client->request_a(); }
void msgeng_events_request_b(StorageEventClient* client) { client->request_b(); }
void msgeng_events_request_c(StorageEventClient* client) { client->request_c(); }

int msgeng_events_request_d(StorageEventClient* client, MmsMessage* message, void* target, std::uint16_t e1,
                            std::uint16_t e2, std::uint16_t e3, std::uint16_t e4) {
    // The id is set before the message is handed over with the request. Without a message this
    // step is skipped, yet the request is still made.
    if (message) {
        char* id = mms_random_id(MMS_REQUEST_ID_LENGTH);
        // A failure here is only traced: the request goes on with whatever id the message then
        // has.
        if (!id || !message->SetTransactionId(id)) engine_debug_printf("MSGENG : no new transaction id\n");
        engine_free(id);
    }
    client->request_d(new SendEventAdapter(target, e1, e2, e3, e4), ooc_ptr(message));
    // A constant, not a result; the outcome is reported through the four events.
    return 0;
}

int msgeng_events_request_e(StorageEventClient* client, MessageReference* reference, void* target,
                            std::uint16_t e1, std::uint16_t e2, std::uint16_t e3, std::uint16_t e4) {
    // Works from the reference alone: no message is loaded and no new transaction id is set here,
    // unlike in request D.
    client->request_e(new SendEventAdapter(target, e1, e2, e3, e4), reference);
    return 0;
}
