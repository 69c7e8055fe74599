/*
 * Runs the phonebook server object and the helpers its request handlers share. The server is one
 * static object that joins the communication manager through its construct event and on start
 * sends itself an init request. Memories are found through zero-terminated wiring tables and
 * acquired by sending them PB_MEM_ACCESS, and a handler remembers its acquired memories so that
 * its finalise event can give them back. Reservation checks compare the requester with the owner
 * kept in the memory and restart the shared reservation timer. Outgoing messages are built as node
 * trees, turned into a flat message by one helper that consumes the tree, and then sent as an
 * answer, an indication or a request to the server itself.
 */
#include "pb_server.h"

#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "mtc.h"
#include "pb_collate.h"
#include "pb_field.h"
#include "pb_permem.h"
#include "zn.h"

namespace {

Phonebook g_phonebook;
bool g_created = false;
PbServerData g_data = {PB_MEM_PHONE_AND_SIM, PB_MEM_PHONE, 0, 0, 0};

const std::uint8_t kVersion[6] = {2, 2, 1, 1, 9, 19};
const char kVersionText[] = "Initial version";

const PbMemoryTables* Tables() { return pb_wiring_tables(); }

// Null until Phonebook_create has run once. The senders test this and free their message instead
// of sending through an unconstructed object.
void* Instance() { return g_created ? &g_phonebook : nullptr; }

// Both fields must be zero to end a table, so an entry with an id but a null memory is a gap that
// walks must step over, not the end.
bool IsEnd(const PbMemTableEntry* e) { return e->id == 0 && e->memory == nullptr; }

// Entry `index` of a table, null past its end.
const PbMemTableEntry* EntryAt(const PbMemTableEntry* table, std::uint8_t index) {
    // Gaps count as positions. In a table {2, A}, {5, null}, {0, null}, index 1 gives the gap
    // entry and index 2 gives null.
    if (!table) return nullptr;
    for (unsigned i = 0;; ++i) {
        if (IsEnd(&table[i])) return nullptr;
        if (i == index) return &table[i];
    }
}

// Gives the memory in *out only when access was granted; on any other status *out stays null. With
// a null handler nobody records the hold, so the caller has to release it.
std::uint8_t Acquire(PbLogicalMemory* m, std::uint8_t kind, PbLogicalMemory** out, PbHandler* handler) {
    *out = nullptr;
    if (!m) return PB_STATUS_END;
    const std::uint8_t status = pb_mem_access(m, kind);
    if (status != PB_ACCESS_GRANTED) return status;
    *out = m;
    // Only the two acquiring kinds are recorded. Another kind may be granted too, but it leaves
    // nothing for the handler to release later.
    if (handler && (kind == PB_ACCESS_ACQUIRE_SHARED || kind == PB_ACCESS_ACQUIRE_EXCLUSIVE) &&
        !pb_handler_hold(handler, m)) {
        // No room to remember it: give it back rather than leave it held.
        pb_mem_access(m, PB_ACCESS_RELEASE);
        *out = nullptr;
        // A full handler looks to the caller like a memory reserved by someone else.
        return PB_STATUS_RESERVED;
    }
    return status;
}

std::uint8_t ByIndexIn(const PbMemTableEntry* table, std::uint8_t index, std::uint8_t kind, PbLogicalMemory** out,
                       PbHandler* handler) {
    *out = nullptr;
    const PbMemTableEntry* e = EntryAt(table, index);
    // A gap in the table and an index past its end give the same answer.
    if (!e || !e->memory) return PB_STATUS_END;
    return Acquire(e->memory, kind, out, handler);
}

// ---- Server events ----

OocWord Pb_Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class constructs first, as the wiring and the SIM physical memory are then handed
    // this object as their server.
    ooc_send_super(&Phonebook_Class, o, id, a1, a2, a3);
    pb_wiring_server_set(o);
    pb_phys_sim_server_set(o);
    return ooc_ptr(o);
}

OocWord Pb_Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&Phonebook_Class, o, id, a1, a2, a3);
    kmf_msg_node* node = pb_answer_node(0, PB_INIT_REQ);
    if (node) {
        node->header[PB_HDR_SORT_LANGUAGE] = 0xFF;
        pb_self_request_send(node);
    }
    return 2;
}

// Takes every logical memory back to not initialised and clears its reservation directly, so no
// released indication goes out from here. The sorting data for Chinese and the timer are dropped
// as well, and ready_sent is cleared for the next start.
OocWord Pb_Deactivate(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    if (const PbMemoryTables* t = Tables(); t && t->logical) {
        for (const PbMemTableEntry* e = t->logical; !IsEnd(e); ++e) {
            PbLogicalMemory* m = e->memory;
            if (!m) continue;
            pb_mem_access(m, PB_ACCESS_MARK_NOT_INITIALISED);
            m->reserver = 0;
            m->reservation_key = 0;
            m->quiet = 0;
        }
    }
    pb_collate_chinese_free();
    g_data.ready_sent = 0;
    if (g_data.timer_owner != 0) {
        g_data.timer_owner = 0;
        pb_reserve_timer_stop();
    }
    return 2;
}

OocWord Pb_Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* s = static_cast<ISBC*>(o);
    // An object that never registered, or is already unregistered, holds the "not registered"
    // index and must not be unregistered again.
    if (s->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return 2;
}

const OocEvent kPhonebookEvents[] = {
    {OOC_CONSTRUCT, Pb_Construct},
    {CL_START, Pb_Start},
    {CL_DEACTIVATE, Pb_Deactivate},
    {OOC_DELETE, Pb_Delete},
    {0, nullptr},
};

// ---- Handler base events ----

OocWord Handler_Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&PbHandler_Class, o, id, a1, a2, a3);
    // The size comes from the object's real class, so the fields of classes derived from PbHandler
    // are zeroed too, along with held_count. A derived constructor must therefore set its own
    // fields after its super call, or they are wiped.
    const std::uint16_t size = ooc_class_of(o)->size;
    if (size > sizeof(IHandler))
        std::memset(static_cast<std::uint8_t*>(o) + sizeof(IHandler), 0, size - sizeof(IHandler));
    return ooc_ptr(o);
}

OocWord Handler_Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Held memories go back before the base class finalises, while the held list is still intact.
    pb_handler_release_all(static_cast<PbHandler*>(o));
    return ooc_send_super(&PbHandler_Class, o, id, a1, a2, a3);
}

const OocEvent kHandlerEvents[] = {
    {OOC_CONSTRUCT, Handler_Construct},
    {OOC_FINALIZE, Handler_Finalise},
    {0, nullptr},
};

// ---- Reservation check ----

bool KeyPasses(const PbLogicalMemory* m, const std::uint8_t* key_sb) {
    // A reservation key of 0 means that no key was set, so a request carrying key 0 does not pass.
    return key_sb && m->reservation_key != 0 && pb_get16(key_sb + PB_RKEY_KEY) == m->reservation_key;
}

// True when the memory refuses the requester; restarts the timer for a
// reserved memory that lets it pass.
bool Refuses(const PbLogicalMemory* m, std::uint16_t requester, const std::uint8_t* key_sb) {
    if (!m) return false;
    // A reserver of 0 means unreserved. With reserver 0x12, requester 0x34 is refused unless it
    // brings the matching key, while 0x12 itself passes without one.
    const bool refuses = m->reserver != 0 && m->reserver != requester && !KeyPasses(m, key_sb);
    if (!refuses && m->reserver != 0) pb_reserve_timer_start();
    return refuses;
}

// Takes ownership of the tree: it is freed whether or not the build succeeds, so callers must not
// touch the node afterwards.
bool Build(kmf_msg_node* node, std::uint8_t** out) {
    *out = nullptr;
    if (!node) return false;
    const int built = kmf_msg_build(node, out);
    kmf_msg_node_free(node);
    return built && *out;
}

}  // namespace

// The event count, 4 here and 2 for PbHandler, leaves out the closing {0, nullptr} row and has to
// follow the table when an event is added.
const OocClass Phonebook_Class = {&Phonebook_Class, &ISBC_Class, kPhonebookEvents, 4, sizeof(Phonebook),
                                  "Phonebook"};
const OocClass PbHandler_Class = {&PbHandler_Class, &IHandler_Class, kHandlerEvents, 2, sizeof(PbHandler),
                                  "PbHandler"};

// ---- The server object ----

void* Phonebook_create(std::uint16_t) {
    // The const is cast away only because the pointer travels as a plain message argument.
    void* subs = const_cast<std::uint16_t**>(pb_server_subscriptions);
    if (g_created) {
        // A repeated create reuses the static object: it leaves the communication manager first,
        // then is constructed in place, so pointers to it stay valid.
        if (g_phonebook.base.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_phonebook);
        ooc_send(&g_phonebook, OOC_CONSTRUCT, ooc_ptr(&g_phonebook), ooc_ptr(&pb_server_route_table),
                 ooc_ptr(subs));
    } else {
        g_phonebook = Phonebook{};
        // Preset so that the check at the end can tell whether construction gave the object a real
        // index.
        g_phonebook.base.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        ooc_new(&Phonebook_Class, &g_phonebook, ooc_ptr(&pb_server_route_table), ooc_ptr(subs));
        // Set even when registration failed, so the next call takes the reconstruct branch.
        g_created = true;
    }
    sbc_version_set(&g_phonebook, kVersion, kVersionText);
    if (g_phonebook.base.cl.app_index == COMMMGR_NOT_REGISTERED_INDEX) return nullptr;
    return &g_phonebook;
}

void* pnd_server_object_get() { return Instance(); }

PbServerData* pb_server_data() { return &g_data; }

// ---- The handler base ----

bool pb_handler_hold(PbHandler* handler, PbLogicalMemory* memory) {
    // The same memory may be held more than once; each hold takes its own slot and needs its own
    // release.
    if (!handler || !memory || handler->held_count >= PB_HANDLER_HELD_MAX) return false;
    handler->held[handler->held_count++] = memory;
    return true;
}

// Releases one hold, the first match, and closes the gap so that the list stays dense. Holding A,
// B, A and releasing A leaves B, A. False means the handler did not hold the memory, and then no
// release is sent.
bool pb_handler_release(PbHandler* handler, PbLogicalMemory* memory) {
    if (!handler) return false;
    for (unsigned i = 0; i < handler->held_count; ++i) {
        if (handler->held[i] != memory) continue;
        pb_mem_access(memory, PB_ACCESS_RELEASE);
        for (unsigned j = i + 1; j < handler->held_count; ++j) handler->held[j - 1] = handler->held[j];
        handler->held[--handler->held_count] = nullptr;
        return true;
    }
    return false;
}

void pb_handler_release_all(PbHandler* handler) {
    // The loop passes the last entry, but an earlier duplicate may be the one removed. It still
    // ends, because the entry is certainly in the list and each pass lowers the count by one.
    if (!handler) return;
    while (handler->held_count > 0) pb_handler_release(handler, handler->held[handler->held_count - 1]);
}

void* pb_handler_requester_proxy(const IHandler* handler) { return handler ? handler->requester : nullptr; }

// The duplicate belongs to the caller, who gives it back with pb_proxy_release; the handler's own
// sender is left as it was.
void* pb_handler_take_sender(IHandler* handler) {
    if (!handler || !handler->sender) return nullptr;
    return ooc_as<void>(ooc_send0(handler->sender, CL_DUPLICATE));
}

void pb_proxy_release(void* proxy) {
    if (proxy) ooc_send0(proxy, CL_RELEASE);
}

kmf_msg_node* pb_request_parse(const std::uint8_t* message) {
    if (!message) return nullptr;
    const std::uint32_t n = kmf_payload_available(message);
    // The order matters: the message id is read only once at least two bytes are known to be
    // there, and the second test then demands the full header for that id.
    if (n < 2 || n < pb_msg_header_length(message[PB_HDR_MESSAGE_ID])) return nullptr;
    kmf_msg_node* tree = nullptr;
    if (!kmf_msg_parse(message, &tree)) {
        // A failed parse may leave part of a tree behind, which is freed here. On success the
        // caller owns the tree.
        kmf_msg_node_free(tree);
        return nullptr;
    }
    return tree;
}

// ---- The requester ----

std::uint16_t pb_requester_get(void* sender) {
    if (!sender) return 0;
    // A sender is either a proxy or a connection-layer object, and the two keep the object number
    // in different structures, so the kind must be tested before the cast.
    if (CL_IsProxy(sender)) return static_cast<CLProxy*>(sender)->object;
    return static_cast<ConnLayer*>(sender)->object;
}

std::uint8_t pb_requester_device(void* sender) {
    // A proxy's device has its two low bits masked off, so 0xFF can never be mistaken for one.
    if (!sender) return 0xFF;
    if (CL_IsProxy(sender)) return static_cast<std::uint8_t>(static_cast<CLProxy*>(sender)->zolari_device & 0xFC);
    return ZN_DEV_OWN;
}

bool pb_sender_is_server_of(void* sender, std::uint8_t resource) {
    if (!sender) return false;
    const zn_address server = zn_name_query(resource);
    if (server == 0) return false;
    // The low 10 bits of the address are the object and the top 6 the device, kept in the upper
    // bits of a byte. Address 0x0D23 gives object 0x123 and device 0x0C, the same form
    // pb_requester_device returns.
    const std::uint16_t object = server & 0x3FF;
    const auto device = static_cast<std::uint8_t>((server >> 8) & 0xFC);
    // Object numbers alone could match across devices, so both the server and the sender must also
    // be on this device.
    return device == ZN_DEV_OWN && pb_requester_device(sender) == ZN_DEV_OWN && pb_requester_get(sender) == object;
}

// ---- Memory lookups ----

std::uint8_t pb_mem_access(PbLogicalMemory* memory, std::uint8_t kind) {
    if (!memory) return PB_STATUS_END;
    return static_cast<std::uint8_t>(ooc_send1(memory, PB_MEM_ACCESS, kind));
}

PbLogicalMemory* pb_mem_find(std::uint8_t id) {
    const PbMemoryTables* t = Tables();
    // Id 0 is never looked up, as it belongs to the end mark.
    if (!t || !t->logical || id == 0) return nullptr;
    for (const PbMemTableEntry* e = t->logical; !IsEnd(e); ++e)
        if (e->id == id) return e->memory;
    return nullptr;
}

int pb_mem_index_of(const PbLogicalMemory* memory) {
    const PbMemoryTables* t = Tables();
    if (!t || !t->logical || !memory) return -1;
    for (int i = 0; !IsEnd(&t->logical[i]); ++i)
        if (t->logical[i].memory == memory) return i;
    return -1;
}

std::uint8_t pb_mem_by_id(std::uint8_t id, std::uint8_t kind, bool acquire, PbLogicalMemory** memory,
                          PbHandler* handler) {
    // The default is resolved before the lookup and uses the effective value, which names a single
    // memory even when the setting is phone and SIM.
    if (id == PB_MEM_DEFAULT) id = g_data.default_effective;
    PbLogicalMemory* m = pb_mem_find(id);
    *memory = nullptr;
    if (!m) return PB_STATUS_END;
    // Without acquire the memory's state is not asked: kind and handler are ignored and nothing
    // needs releasing.
    if (!acquire) {
        *memory = m;
        return PB_STATUS_OK;
    }
    return Acquire(m, kind, memory, handler);
}

std::uint8_t pb_mem_by_index(std::uint8_t index, std::uint8_t kind, PbLogicalMemory** memory, PbHandler* handler) {
    const PbMemoryTables* t = Tables();
    return ByIndexIn(t ? t->logical : nullptr, index, kind, memory, handler);
}

std::uint8_t pb_mem_phone_sim_by_index(std::uint8_t index, std::uint8_t kind, PbLogicalMemory** memory,
                                       PbHandler* handler) {
    const PbMemoryTables* t = Tables();
    *memory = nullptr;
    // Only positions 0 (phone) and 1 (SIM) are served, whatever the table's length.
    if (index > 1) return PB_STATUS_END;
    return ByIndexIn(t ? t->phone_sim : nullptr, index, kind, memory, handler);
}

std::uint8_t pb_mem_reference_by_index(std::uint8_t index, std::uint8_t kind, PbLogicalMemory** memory,
                                       PbHandler* handler) {
    const PbMemoryTables* t = Tables();
    *memory = nullptr;
    if (index > 0) return PB_STATUS_END;
    return ByIndexIn(t ? t->references : nullptr, index, kind, memory, handler);
}

PbPhysMem* pb_phys_by_id(std::uint8_t id) {
    const PbMemoryTables* t = Tables();
    if (!t || !t->physical) return nullptr;
    for (const PbPhysTableEntry* e = t->physical; e->id != 0 || e->memory; ++e)
        if (e->id == id) return e->memory;
    return nullptr;
}

// ---- The default memory ----

std::uint8_t pb_default_memory_get() { return g_data.default_setting; }
std::uint8_t pb_default_memory_effective() { return g_data.default_effective; }

namespace {
// Fetches the outcome of the last operation and deletes the record that came with it. The pointer
// is cleared so that the result does not keep a deleted record. No result at all is reported as
// status 0.
void ResultRecordDrop(PbPhysMem* pmm, std::uint8_t* status) {
    auto* result = ooc_as<PbPhysResult>(ooc_send0(pmm, PB_PHYS_RESULT_GET));
    if (!result) {
        if (status) *status = 0;
        return;
    }
    if (status) *status = result->status;
    if (result->record) {
        ooc_send0(result->record, OOC_DELETE);
        result->record = nullptr;
    }
}
// Phone and SIM together cannot stand for one memory, so the phone is used in its place.
std::uint8_t Effective(std::uint8_t setting) { return setting == PB_MEM_PHONE_AND_SIM ? PB_MEM_PHONE : setting; }
}  // namespace

void pb_default_memory_load() {
    PbPhysMem* pmm = pb_phys_by_id(PB_PHYS_PMM);
    std::uint8_t setting = 0;
    std::uint8_t status = 0;
    if (pmm) {
        ooc_send(pmm, PB_PHYS_DATA_READ, PB_DEFAULT_MEMORY_KEY, 1, ooc_ptr(&setting));
        ResultRecordDrop(pmm, &status);
    }
    // Whatever the read left in the setting counts only if it succeeded; otherwise phone and SIM
    // becomes the setting and the phone the effective default.
    if (status != PB_STATUS_OK) setting = PB_MEM_PHONE_AND_SIM;
    g_data.default_setting = setting;
    g_data.default_effective = Effective(setting);
}

bool pb_default_memory_set(std::uint8_t value) {
    // Phone and SIM is accepted without a lookup; any other value must name a memory in the
    // logical table. A refused value changes nothing.
    if (value != PB_MEM_PHONE_AND_SIM && !pb_mem_find(value)) return false;
    g_data.default_setting = value;
    g_data.default_effective = Effective(value);
    if (PbPhysMem* pmm = pb_phys_by_id(PB_PHYS_PMM)) {
        ooc_send(pmm, PB_PHYS_DATA_WRITE, PB_DEFAULT_MEMORY_KEY, 1, ooc_ptr(&g_data.default_setting));
        ResultRecordDrop(pmm, nullptr);
    }
    return true;
}

// ---- Reservations ----

void pb_reserve_timer_start() { os_timer_start(PB_RESERVE_TIMER, PB_RESERVE_TICKS); }
void pb_reserve_timer_stop() { os_timer_stop(PB_RESERVE_TIMER); }

bool pb_memory_quiet(const PbLogicalMemory* memory) { return memory && memory->quiet != 0; }

std::uint8_t pb_reservation_check_requester(std::uint16_t requester, std::uint8_t memory,
                                            const std::uint8_t* key_sb) {
    // The server's own requests pass every reservation and do not restart the timer.
    if (requester == PB_SERVER_OBJECT) return PB_STATUS_OK;
    if (memory == PB_MEM_DEFAULT) memory = g_data.default_effective;
    const PbMemoryTables* t = Tables();
    if (memory == PB_MEM_PHONE_AND_SIM) {
        PbLogicalMemory* phone = nullptr;
        PbLogicalMemory* sim = nullptr;
        if (t && t->phone_sim) {
            if (const PbMemTableEntry* e = EntryAt(t->phone_sim, 0)) phone = e->memory;
            if (const PbMemTableEntry* e = EntryAt(t->phone_sim, 1)) sim = e->memory;
        }
        // Both results are taken before they are combined, so a refusal by the phone does not skip
        // the SIM's check and its timer restart.
        const bool a = Refuses(phone, requester, key_sb);
        const bool b = Refuses(sim, requester, key_sb);
        // Refused only if both refuse. With the phone reserved by another object and the SIM free
        // the answer is OK, so OK does not mean that both are open to the requester.
        return a && b ? PB_STATUS_RESERVED : PB_STATUS_OK;
    }
    if (memory == PB_MEM_ALL) {
        if (!t || !t->logical) return PB_STATUS_OK;
        // Here one refusal is enough, the reverse of the phone and SIM case. Reserved memories
        // passed before it have already restarted the timer.
        for (const PbMemTableEntry* e = t->logical; !IsEnd(e); ++e)
            if (Refuses(e->memory, requester, key_sb)) return PB_STATUS_RESERVED;
        return PB_STATUS_OK;
    }
    return Refuses(pb_mem_find(memory), requester, key_sb) ? PB_STATUS_RESERVED : PB_STATUS_OK;
}

std::uint8_t pb_reservation_check(void* sender, std::uint8_t memory, const std::uint8_t* key_sb) {
    return pb_reservation_check_requester(pb_requester_get(sender), memory, key_sb);
}

// ---- Answers ----

kmf_msg_node* pb_status_answer(std::uint8_t transaction, std::uint8_t request_id, std::uint8_t status) {
    return pb_status_answer_new(transaction, request_id, status);
}

kmf_msg_node* pb_answer_node(std::uint8_t transaction, std::uint8_t message_id) {
    kmf_msg_node* node = kmf_msg_node_new(message_id);
    if (node) node->header[PB_HDR_TRANSACTION] = transaction;
    return node;
}

void pb_watchdog() { mtc_idle_task_alive_set(); }

// Consumes the node. False means only that the message could not be built; with no proxy or no
// server the message is freed and the answer is still true, unlike the indication and self-request
// senders, which return false without a server.
bool pb_answer_send(void* proxy, kmf_msg_node* node) {
    pb_watchdog();
    std::uint8_t* m = nullptr;
    if (!Build(node, &m)) return false;
    void* server = Instance();
    if (!proxy || !server) {
        CM_KMFMes_Free(m);
        return true;
    }
    sbc_response_send(server, proxy, m);
    return true;
}

bool pb_indication_send(kmf_msg_node* node) {
    std::uint8_t* m = nullptr;
    if (!Build(node, &m)) return false;
    void* server = Instance();
    if (!server) {
        CM_KMFMes_Free(m);
        return false;
    }
    sbc_indication_send(server, m);
    return true;
}

bool pb_self_request_send(kmf_msg_node* node) {
    std::uint8_t* m = nullptr;
    if (!Build(node, &m)) return false;
    void* server = Instance();
    if (!server) {
        CM_KMFMes_Free(m);
        return false;
    }
    // The request goes to the phonebook's resource like a client's, rather than calling the
    // handler directly.
    CM_ComMgr_SendToResource(PB_RESOURCE, server, m);
    return true;
}

bool pb_record_changed_send(std::uint8_t change_tag, std::uint8_t memory_id, std::uint32_t record_key,
                            std::uint16_t location, std::uint8_t request_id, void* field) {
    kmf_msg_node* node = pb_answer_node(0, PB_RECORD_CHANGED_IND);
    if (!node) return false;
    node->header[PB_HDR_CHANGE_TAG] = change_tag;
    node->header[PB_HDR_MEMORY] = memory_id;
    pb_put32(node->header + PB_HDR_IND_KEY, record_key);
    pb_put16(node->header + PB_HDR_LOCATION, location);
    node->header[PB_HDR_IND_REQUEST] = request_id;
    // The field is optional. If it yields no sub-block, the indication still goes out without one;
    // the field itself is not deleted here.
    if (field) {
        if (auto* sb = ooc_as<kmf_sb_node>(ooc_send0(field, FIELD_TO_SB))) kmf_sb_append(node, sb);
    }
    return pb_indication_send(node);
}

bool pb_memory_released_send(std::uint8_t memory_id) {
    kmf_msg_node* node = pb_answer_node(0, PB_MEMORY_RELEASED_IND);
    if (!node) return false;
    node->header[PB_HDR_INFO_MEMORY] = memory_id;
    return pb_indication_send(node);
}

// Starts a re-sort by asking the server to set the sort language it already has.
bool pb_resort_trigger() {
    kmf_msg_node* node = pb_answer_node(1, PB_PROPERTY_SET_REQ);
    if (!node) return false;
    kmf_sb_node* sb = kmf_sb_new(PB_SB_SORT_LANGUAGE);
    if (!sb) {
        // The sub-block was never appended, so only the node needs freeing.
        kmf_msg_node_free(node);
        return false;
    }
    kmf_sb_bytes(sb)[PB_SB_VALUE] = pb_collate_language();
    kmf_sb_append(node, sb);
    return pb_self_request_send(node);
}
