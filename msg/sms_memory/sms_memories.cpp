/*
 * Implements the base class of the message memories, the list they are reached through, and the
 * matching rules they share. A read, write or erase enters through Start, which records its
 * handler in g_pending and sends the memory the matching start event; the memory later sends
 * itself the done event, which frees g_pending and reports to the handler. State changes of the
 * listed memories decide when the ready indication goes out. Many events have neutral defaults
 * here that a derived memory replaces.
 */
#include "sms_memories.h"

#include <utility>

#include "sms_mem_concat.h"
#include "sms_mem_msg.h"
#include "sms_mem_state.h"
#include "sms_mem_trace.h"
#include "sms_msg.h"
#include "sms_subblock.h"
#include "text.h"

namespace {

constexpr std::uint16_t kTextInbox = 0x0460;
constexpr std::uint16_t kTextOutbox = 0x0462;

// An empty list in place of a null pointer, so that the loops over g_list need no null check.
void* const kNoMemories[] = {nullptr};
void* const* g_list = kNoMemories;
void* g_pending = nullptr;
std::uint16_t g_pending_kind = 0;  // MM_READ, MM_WRITE or MM_ERASE

MessageMemory* Mm(void* obj) { return static_cast<MessageMemory*>(obj); }

OocWord Construct(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord) {
    Mm(obj)->id = static_cast<std::uint8_t>(a2);
    Mm(obj)->state = MM_STATE_NOT_READY;
    Mm(obj)->places = 0;
    return ooc_ptr(obj);
}

// A count above the capacity is cut to it: 80 places asked of a memory with a capacity of 50
// become 50.
OocWord SetPlaces(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Mm(obj)->places = static_cast<std::uint16_t>(a1 < Mm(obj)->capacity ? a1 : Mm(obj)->capacity);
    return 0;
}

// Whether no memory of the list is still loading and one is ready.
bool Settled() {
    // An unavailable memory does not hold the others back, but a list in which every memory is
    // unavailable never counts as settled.
    bool ready = false;
    for (void* const* m = g_list; *m; ++m) {
        if (Mm(*m)->state == MM_STATE_NOT_READY) return false;
        ready = ready || Mm(*m)->state == MM_STATE_READY;
    }
    return ready;
}

// The indication 0x1A goes out when the last memory has become ready, and
// also when the last one loading turns out unavailable (a card whose store
// cannot be used): its clients, which wait for it after a status answered
// "not available", ask again then.
OocWord SetState(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const std::uint8_t was = Mm(obj)->state;
    Mm(obj)->state = static_cast<std::uint8_t>(a1);
    // True on entering the ready state, or on leaving the not-ready state for any other. A memory
    // that goes from ready to unavailable sends nothing, nor does setting the same state twice.
    // The new state is stored before this, because Settled reads it from the list.
    const bool settles = a1 != MM_STATE_NOT_READY && was != a1 && (a1 == MM_STATE_READY || was == MM_STATE_NOT_READY);
    if (settles && Settled()) sms_memory_ind_send(SMS_MEM_READY_IND);
    return 0;
}

// The start of a read, write or erase: only one may be pending in the whole
// system. One started meanwhile is answered at once as busy, without a
// message, and the pending one goes on.
OocWord Start(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    void* handler = ooc_as<void>(a1);
    if (!handler) return 0;
    if (g_pending) {
        SMS_STORE_TRACE("*** sms store: operation %#x started while another is pending\n", id);
        ooc_send2(handler, OPH_DONE, MM_RESULT_BUSY, 0);
        return 0;
    }
    // Recorded before the start event is sent, since a memory may finish within that event, and
    // its done event must then find the handler.
    g_pending = handler;
    g_pending_kind = id;
    const OocWord operand = ooc_send0(handler, OPH_GET_OPERAND);
    const std::uint16_t start = id == MM_WRITE ? MM_WRITE_START : id == MM_READ ? MM_READ_START : MM_ERASE_START;
    ooc_send1(obj, start, operand);
    return 0;
}

// Clears the slot before the handler hears of the result, so that it can start its next operation
// from within OPH_DONE without being answered busy. A done event with nothing pending gets null
// and is ignored.
void* TakePending() {
    void* h = g_pending;
    g_pending = nullptr;
    g_pending_kind = 0;
    return h;
}

// The message is indexed before the handler is told, so a handler that searches the memory on
// completion can already find it. The handler is asked for its operand a second time and must
// still have the message.
OocWord WriteDone(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    void* h = TakePending();
    if (!h) return 0;
    if (a1 == MM_RESULT_DONE) ooc_send1(obj, MM_INDEX_MESSAGE, ooc_send0(h, OPH_GET_OPERAND));
    ooc_send2(h, OPH_DONE, a1, 0);
    return 0;
}

OocWord ReadDone(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (void* h = TakePending()) ooc_send2(h, OPH_DONE, a1, a2);
    return 0;
}

OocWord EraseDone(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (void* h = TakePending()) ooc_send2(h, OPH_DONE, a1, 0);
    return 0;
}

// The default for events a memory does not handle. A memory that supports an operation must
// replace its start event and see that the done event follows; otherwise g_pending stays taken and
// every later operation is answered busy.
OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord Unsupported(void*, std::uint16_t, OocWord, OocWord, OocWord) { return SMS_MEM_FOLDER_UNSUPPORTED; }

// Places count only while the memory is ready, so the iterators pass over one that is loading or
// unavailable and its locations take no numbers.
OocWord GetPlaces(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Mm(obj)->state == MM_STATE_READY ? Mm(obj)->places : 0;
}

OocWord GetStatus(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* rec = ooc_as<SmsMemoryStatusRecord>(a1);
    rec->places = static_cast<std::uint16_t>(GetPlaces(obj, 0, 0, 0, 0));
    rec->used = 0;
    rec->matching = 0;
    rec->zero = 0;
    return 0;
}

OocWord Accepts(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto id = static_cast<std::uint8_t>(a1), folder = static_cast<std::uint8_t>(a2),
               status = static_cast<std::uint8_t>(a3);
    if (id != SMS_MEMORY_ANY && id != Mm(obj)->id) return 0;
    // Status 0 asks about the folder alone. Otherwise the low three bits decide: status 3 fits
    // folders 1 and 2, status 1 only folder 2 of these, and statuses 5 and 7, which have bit 2
    // set, only folder 3. Folders 0 and 255 take any status.
    switch (folder) {
    case 0:
    case 255: return 1;
    case 1: return status == 0 || (status & 7) == 3;
    case 2: return status == 0 || (status & 7) == 1 || (status & 7) == 3;
    case 3: return status == 0 || (status & 4) != 0;
    default: return 0;
    }
}

OocWord ListFolders(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    mm_list_base_folders(ooc_as<void>(a1));
    ooc_send1(ooc_as<void>(a1), FOLDER_SINK_END, 0);
    return 0;
}

// Refuses the built-in folders and the any-folder value, then counts the messages in the folder
// through MM_GET_STATUS and removes it only if there are none. Both events go to the object, so a
// derived memory supplies the count and the removal.
OocWord EraseFolder(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto folder = static_cast<std::uint8_t>(a1);
    if (folder <= SMS_FOLDER_TEMPLATES || folder == SMS_FOLDER_ANY) return SMS_MEM_FOLDER_MISSING;
    SmsMemoryStatusRecord rec{};
    SmsSelection sel{1, SMS_MASK_ANY, SMS_TYPE_ANY, folder};
    ooc_send2(obj, MM_GET_STATUS, ooc_ptr(&rec), ooc_ptr(&sel));
    if (rec.matching != 0) return SMS_MEM_FOLDER_NOT_EMPTY;
    return ooc_send1(obj, MM_REMOVE_FOLDER, folder);
}

OocWord GetId(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Mm(obj)->id; }

// The target folder is checked through the MM_ACCEPTS event, so a derived memory's own rule
// applies before MM_MOVE_START is sent.
OocWord Move(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (ooc_send(obj, MM_ACCEPTS, 0, a2, 0) != 1) return SMS_MEM_FOLDER_UNSUPPORTED;
    return ooc_send2(obj, MM_MOVE_START, a1, a2);
}

// Removing a name and setting one get different answers: no name or an empty one gives 101, a real
// name is unsupported.
OocWord SetName(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* name = ooc_as<const ucs2_char>(a2);
    return !name || !name[0] ? 101 : SMS_MEM_FOLDER_UNSUPPORTED;
}

OocWord GetName(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    if (auto* out = ooc_as<ucs2_char>(a2)) out[0] = 0;
    return 1;
}

OocWord AcceptsNamed(void*, std::uint16_t, OocWord a1, OocWord, OocWord) { return a1 == 0 ? 1 : 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {MM_SET_PLACES, SetPlaces},
    {MM_SET_STATE, SetState},
    {MM_WRITE, Start},
    {MM_WRITE_START, Zero},
    {MM_WRITE_DONE, WriteDone},
    {MM_READ, Start},
    {MM_READ_START, Zero},
    {MM_READ_DONE, ReadDone},
    {MM_ERASE, Start},
    {MM_ERASE_START, Zero},
    {MM_ERASE_DONE, EraseDone},
    {MM_SET_STATUS, Zero},
    {MM_INDEX_MESSAGE, Zero},
    {MM_GET_STATUS, GetStatus},
    {MM_ACCEPTS, Accepts},
    {MM_GET_PLACES, GetPlaces},
    {MM_FIND_NEXT, Zero},
    {MM_READ_HEADER, Zero},
    {MM_LIST_FOLDERS, ListFolders},
    {MM_WRITE_FOLDER, Unsupported},
    {MM_ERASE_FOLDER, EraseFolder},
    {MM_REMOVE_FOLDER, Unsupported},
    {MM_GET_ID, GetId},
    {MM_MOVE, Move},
    {MM_MOVE_START, Unsupported},
    {MM_SET_NAME, SetName},
    {MM_GET_NAME, GetName},
    {MM_ACCEPTS_NAMED, AcceptsNamed},
    {MM_FIND_OLDEST, Zero},
    {MM_RELOAD, Zero},
    {0, nullptr},
};

}  // namespace

const OocClass MessageMemory_Class = {&MessageMemory_Class, &Object_Class, kEvents, 31, sizeof(MessageMemory),
                                      "MessageMemory"};

void* const* mm_list() { return g_list; }
void mm_list_use(void* const* list) { g_list = list ? list : kNoMemories; }

// The id alone is not enough: the memory must also accept the folder, so an entry with the same id
// further on can still be the one found.
void* mm_list_find(std::uint8_t id, std::uint8_t folder) {
    for (void* const* m = g_list; *m; ++m)
        if (ooc_send0(*m, MM_GET_ID) == id && ooc_send(*m, MM_ACCEPTS, id, folder, 0) == 1) return *m;
    return nullptr;
}

// All states are cleared before the first constructor runs. Otherwise a memory that becomes ready
// early could find old ready states behind it in the list and send the ready indication too soon.
// The objects are built in place, and their class and id are read beforehand, so both must already
// be set.
void mm_construct_all() {
    for (void* const* m = g_list; *m; ++m) Mm(*m)->state = MM_STATE_NOT_READY;
    for (void* const* m = g_list; *m; ++m) ooc_new(ooc_class_of(*m), *m, Mm(*m)->id, 0);
}

void mm_reload_all() {
    for (void* const* m = g_list; *m; ++m) Mm(*m)->state = MM_STATE_NOT_READY;
    for (void* const* m = g_list; *m; ++m) ooc_send0(*m, MM_RELOAD);
}

// Stricter than Settled: one unavailable memory makes it false. An empty list gives true.
bool mm_all_ready() {
    for (void* const* m = g_list; *m; ++m)
        if (Mm(*m)->state != MM_STATE_READY) return false;
    return true;
}

void* mm_pending() { return g_pending; }
std::uint16_t mm_pending_kind() { return g_pending ? g_pending_kind : 0; }

// Free places and messages exclude each other: a free place matches only an empty mask with any
// type, a message only a mask that is not empty. Statuses 7 and 5 are tested against not sent and
// sent, 3 and 1 against unread and read. The location of the selection is not looked at.
bool sms_selection_match(const SmsSelection* s, std::uint8_t type, std::uint8_t folder, std::uint8_t status) {
    const bool used = (status & SMS_STATUS_IN_USE) != 0;
    if (s->type != SMS_TYPE_ANY && (!used || s->type != type)) return false;
    const std::uint8_t mask = s->status_mask & 0x0F;
    if (!used) return mask == 0;
    if (mask == 0) return false;
    if (s->folder != SMS_FOLDER_NONE && s->folder != SMS_FOLDER_ANY &&
        sms_store_folder_of(folder, status) != s->folder)
        return false;
    if (mask == SMS_MASK_ANY) return true;
    if (status & 0x04) {
        const std::uint8_t low = status & 0x07;
        return ((mask & SMS_MASK_NOT_SENT) && low == 7) || ((mask & SMS_MASK_SENT) && low == 5);
    }
    const std::uint8_t low = status & 0x07;
    return ((mask & SMS_MASK_UNREAD) && low == 3) || ((mask & SMS_MASK_READ) && low == 1);
}

bool mm_oldest_consider(const SmsMessageHeader* h, std::uint8_t memory, std::uint8_t folder, std::uint32_t* time,
                        std::uint16_t* location) {
    if (!(h->status & SMS_STATUS_IN_USE) || h->folder != folder) return false;
    if (!((folder == SMS_FOLDER_INBOX && h->status == SMS_STATUS_READ) ||
          (folder == SMS_FOLDER_OUTBOX && h->status == SMS_STATUS_SENT)))
        return false;
    // A part of a concatenated message counts only when the whole message is present.
    if (h->parts != 0 && !sms_concat_complete(sms_concat_table(), h, memory, h->folder)) return false;
    const std::uint32_t key = sms_timestamp_order_key(h->time_stamp);
    // A time of 0 means no candidate yet. Starting from 0, keys 500, 700 and 300 leave 300; an
    // equal key keeps the earlier find. The caller passes the same two variables through all
    // headers and memories.
    if (*time != 0 && key >= *time) return false;
    *time = key;
    *location = h->location;
    return true;
}

// Outside the normal phone state the folders are still reported, but without names. The end event
// is left to the caller, which can add folders of its own first.
void mm_list_base_folders(void* sink) {
    const bool named = sms_memory_state()->phone_state == SMS_PHONE_STATE_NORMAL;
    for (const auto& f : {std::pair<std::uint8_t, std::uint16_t>{SMS_FOLDER_INBOX, kTextInbox},
                          std::pair<std::uint8_t, std::uint16_t>{SMS_FOLDER_OUTBOX, kTextOutbox}}) {
        const ucs2_char* name = named ? text_get(TEXT_ID(f.second), text_current_language) : nullptr;
        ooc_send2(sink, FOLDER_SINK_FOLDER, f.first, ooc_ptr(name));
    }
}
