// The message engine as the UI task's applications reach it: plain
// functions, all called in the UI task, over the engine objects the UI task
// owns. Every asynchronous operation takes a target object of the UI task
// and its event ids; the completion reaches the target as a framework event
// through an adapter of engine_event_adapters.h (see there for the events'
// values). An adapter that cannot be made is passed as none: the engine
// then completes without telling anybody.
//
// Ownership:
// - A Folder from a folder accessor is the caller's (msgeng_folder_release).
// - A MessagesView is its creator's (msgeng_view_delete); the references it
//   hands out stay the view's and go with its next refresh or its deletion.
// - A MessageReference delivered by a completion (stored, moved) is the
//   receiver's (msgeng_ref_delete_object).
// - Texts and arrays returned here and by the MMS message interface are on
//   the engine heap and the caller's (msgeng_wstr_free,
//   mms_text_list_free); texts read from a reference are the reference's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

class Folder;
class Indication3Adapter;
class Indication4Adapter;
class Indication5Adapter;
class Indication6Adapter;
class MessageReference;
class MessageStorage;
class MessagesView;
class MmsMessage;
class StorageEventClient;

// ---- Published objects (set once by the UI side's engine start; none
// before it and after it ends) ----
void msgeng_storage_set(MessageStorage* storage);
MessageStorage* msgeng_storage_get();
void msgeng_events_set(StorageEventClient* client);
StorageEventClient* msgeng_events_get();

// ---- Memory and texts ----
// A zero-filled block on the engine heap, or none.
void* msgeng_zalloc(std::size_t size);
// Frees *text (engine heap) and sets it to none; nothing for none.
void msgeng_wstr_free(ucs2_char** text);
// (size >> 10) + 1.
std::uint32_t msgeng_kbytes(std::uint32_t size);
// A new text of the given texts in order, the list ended by a null
// pointer (const ucs2_char*); none when the first text is none or no memory
// can be had.
ucs2_char* ucs2_concat_alloc(const ucs2_char* first, ...);

// ---- MMS addresses (UCS-2) ----
// True when the address holds "/TYPE=PLMN" or "_TYPE=PLMN".
bool mms_address_is_plmn(const ucs2_char* address);
// A PLMN address without its last 10 characters, as a new text; none for
// any other address.
ucs2_char* mms_address_strip_type(const ucs2_char* address);
// True when the address holds an at sign.
bool mms_address_is_email(const ucs2_char* address);
// The number followed by "/TYPE=PLMN", as a new text; none for none.
ucs2_char* mms_address_add_type(const ucs2_char* number);

// ---- Message storage and folders ----
// New folders 5, 2, 3 and 4 of the storage (asserted: the storage has its
// transaction manager); none when no memory can be had.
Folder* msgeng_drafts_folder(MessageStorage* storage);
Folder* msgeng_inbox_folder(MessageStorage* storage);
Folder* msgeng_outbox_folder(MessageStorage* storage);
Folder* msgeng_sent_folder(MessageStorage* storage);
void msgeng_folder_release(Folder* folder);
MessagesView* msgeng_folder_view_create(Folder* folder);
// The submit results (0 when the request went out). The message is the
// request's. stored(reference, message) or failed(message, code, shortfall).
int msgeng_folder_store(Folder* folder, MmsMessage* message, void* target, std::uint16_t stored_event,
                        std::uint16_t failed_event);
// done() or failed(code).
int msgeng_folder_delete_all(Folder* folder, void* target, std::uint16_t done_event, std::uint16_t failed_event);
int msgeng_folder_delete_all_of_type(Folder* folder, std::uint32_t type, void* target, std::uint16_t done_event,
                                     std::uint16_t failed_event);

// ---- Views ----
// Lists the folder: filled() or failed(code).
int msgeng_view_refresh(MessagesView* view, void* target, std::uint16_t filled_event, std::uint16_t failed_event);
std::uint32_t msgeng_view_count(MessagesView* view);
void msgeng_view_rewind(MessagesView* view);
void msgeng_view_next(MessagesView* view);
MessageReference* msgeng_view_current(MessagesView* view);
MessageReference* msgeng_view_at(MessagesView* view, std::uint32_t index);
int msgeng_view_index_of(MessagesView* view, const MessageReference* reference);
void msgeng_view_delete(MessagesView* view);

// ---- References ----
const ucs2_char* msgeng_ref_address(MessageReference* reference);
const ucs2_char* msgeng_ref_subject(MessageReference* reference);
std::uint32_t msgeng_ref_size(MessageReference* reference);
std::uint32_t msgeng_ref_type(MessageReference* reference);
std::uint32_t msgeng_ref_time(MessageReference* reference);
// State code 0 -> 6, 1 -> 3, 2 -> 2, 3 -> 4, 4 -> 1, any other -> 5.
std::uint32_t msgeng_ref_display_state(MessageReference* reference);
// In memory only, until msgeng_ref_store_attributes.
void msgeng_ref_type_set(MessageReference* reference, std::uint32_t type);
// loaded(message) or load failed(code).
int msgeng_ref_read(MessageReference* reference, void* target, std::uint16_t success_event,
                    std::uint16_t failure_event);
// deleted() or delete failed(code).
int msgeng_ref_delete(MessageReference* reference, void* target, std::uint16_t success_event,
                      std::uint16_t failure_event);
// rewritten(message) or rewrite failed(message, code, shortfall); the
// message is the request's.
int msgeng_ref_rewrite(MessageReference* reference, MmsMessage* message, void* target, std::uint16_t success_event,
                       std::uint16_t failure_event);
// attributes stored() or storing failed(code); stamp: any non-zero value
// sets the time to the clock first.
int msgeng_ref_store_attributes(MessageReference* reference, int stamp, void* target, std::uint16_t success_event,
                                std::uint16_t failure_event);
// Deletes the reference object (the stored message stays); none allowed.
void msgeng_ref_delete_object(MessageReference* reference);

// ---- Storage event client ----
void msgeng_events_subscribe3(StorageEventClient* client, Indication3Adapter* adapter);
void msgeng_events_subscribe4(StorageEventClient* client, Indication4Adapter* adapter);
void msgeng_events_subscribe5(StorageEventClient* client, Indication5Adapter* adapter);
void msgeng_events_subscribe6(StorageEventClient* client, Indication6Adapter* adapter);
void msgeng_events_request_a(StorageEventClient* client);
void msgeng_events_request_b(StorageEventClient* client);
void msgeng_events_request_c(StorageEventClient* client);
// Gives the message a new "X-Mms-Transaction-Id", then request D for it
// with a send adapter of the four events. 0.
int msgeng_events_request_d(StorageEventClient* client, MmsMessage* message, void* target, std::uint16_t e1,
                            std::uint16_t e2, std::uint16_t e3, std::uint16_t e4);
// Request E for the stored message's reference with a send adapter. 0.
int msgeng_events_request_e(StorageEventClient* client, MessageReference* reference, void* target,
                            std::uint16_t e1, std::uint16_t e2, std::uint16_t e3, std::uint16_t e4);
