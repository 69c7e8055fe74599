// The twelve logical memories as the phonebook is built: each static memory
// object with its physical memory, compare manager, order lists and
// managers, and the tables the server finds them in.
#include <cstring>
#include <initializer_list>

#include "pb_calllog.h"
#include "pb_lmem.h"
#include "pb_lmem_private.h"

namespace pb_lmem {

// The status comes from the physical memory's result, not from the send's own answer. Taking the
// record out and deleting it leaves the result empty for the next operation.
std::uint8_t data_write(PbPhysMem* phys, std::uint16_t key, const void* data, std::uint16_t length) {
    ooc_send(phys, PB_PHYS_DATA_WRITE, key, length, ooc_ptr(data));
    std::uint8_t status = 0;
    pb_record_delete(phys_take(phys, &status));
    return status;
}

std::uint8_t data_read(PbPhysMem* phys, std::uint16_t key, void* buffer, std::uint16_t length, bool* answered) {
    // Cleared first, so that a read that leaves no result does not show the status of an earlier
    // operation.
    phys_result(phys)->status = 0;
    const OocWord r = ooc_send(phys, PB_PHYS_DATA_READ, key, length, ooc_ptr(buffer));
    // Tells whether the physical memory completed the read at all; it is true even when the status
    // reports an error.
    if (answered) *answered = r == PB_PHYS_DONE;
    std::uint8_t status = 0;
    Record* got = phys_take(phys, &status);
    // A record shorter than asked for is not the stored table.
    if (status == PB_STATUS_OK && (!got || got->size < length)) status = PB_STATUS_NO_MORE;
    // Deleted only after its size has been checked above. With 40 bytes asked for and a record of
    // 20, the status is already PB_STATUS_NO_MORE here.
    pb_record_delete(got);
    // An answer other than done overrides whatever status the result held.
    if (r != PB_PHYS_DONE) return PB_STATUS_NO_MORE;
    return status;
}

void elm_store(PbPersistentMemory* m) {
    void* elm = m->base.location_mgr;
    // A memory without a location manager, such as a call log, has no bitmap to store, so the call
    // does nothing.
    if (!elm || !m->phys) return;
    // The last argument is 1 to start the store and 0 to collect its result. The result is
    // collected only when the start completed at once.
    if (ooc_send(elm, PB_ELM_STORE, ooc_ptr(m->phys), m->base.id, 1) == PB_PHYS_DONE)
        ooc_send(elm, PB_ELM_STORE, ooc_ptr(m->phys), m->base.id, 0);
}

}  // namespace pb_lmem

// ---- Field tables ----

const PbFieldTableEntry PbFieldTableCallLog[] = {
    {PB_FT_NAME, 1, 1, 0}, {PB_FT_NUMBER, 1, 5, 0}, {PB_FT_CALL_TIME, 1, 5, 0}, {0, 0, 0, 0}};
const PbFieldTableEntry PbFieldTableSpeedDial[] = {{PB_FT_FIELD_REF, 1, 1, 0}, {0, 0, 0, 0}};
const PbFieldTableEntry PbFieldTableCallerGroups[] = {
    {PB_FT_NAME, 1, 1, 0},         {PB_FT_CALLER_GROUP, 1, 1, 0}, {PB_FT_GROUP_TONE_FILE, 1, 1, 0},
    {PB_FT_GROUP_TONE_ID, 1, 1, 0}, {PB_FT_GROUP_LOGO_ON, 1, 1, 0}, {PB_FT_GROUP_LOGO, 1, 1, 0},
    {0, 0, 0, 0},
};
const PbFieldTableEntry PbFieldTableSim[] = {
    {PB_FT_NAME, 1, 1, 0}, {PB_FT_NUMBER, 1, 1, 0}, {PB_FT_CALLER_GROUP, 1, 1, 0}, {0, 0, 0, 0}};
const PbFieldTableEntry PbFieldTableSimPlain[] = {{PB_FT_NAME, 1, 1, 0}, {PB_FT_NUMBER, 1, 1, 0}, {0, 0, 0, 0}};

// ---- Managers, lists and their storage ----

namespace {

// Shared by every configured memory except 7, which has its own below; whatever is set in it
// counts for all of them.
CompareMgr g_compare{&CompareMgr_Class, 0, 0};
CompareMgr g_fdn_compare{&FDNCompareMgr_Class, 0, 0};

// A location manager together with the bitmap for its N locations. The manager points into its own
// object, so an Elm must stay where it was built and must not be copied.
template <std::uint16_t N>
struct Elm {
    std::uint8_t bitmap[pb_elm_bitmap_size(N)];
    EmptyLocMgr mgr;
    explicit Elm(std::uint8_t id) : bitmap{}, mgr{&EmptyLocMgrClass, bitmap, N, N, 0, id} { reset(); }
    // The capacity goes back to N before the reset event, so that the event works with the full
    // size even if the capacity was changed in between. The free count is then set to match: all N
    // locations are free.
    void reset() {
        mgr.capacity = N;
        mgr.cursor = 0;
        ooc_send0(&mgr, PB_ELM_RESET);
        mgr.free_count = N;
    }
};
// A manager with its table of N locations, bound to each other like an Elm and not to be copied
// either. The constructor only zeroes the table; PB_CLI_RESET is sent by reset().
template <std::uint16_t N>
struct Cli {
    std::uint8_t table[pb_cli_table_size(N)];
    CliMgr mgr;
    Cli() : table{}, mgr{&CliMgrClass, table, N, 0} {}
    void reset() { ooc_send0(&mgr, PB_CLI_RESET); }
};
// An order list with its storage, which has one entry more than the capacity N given to the list.
// The key table is not owned: it may be null, or shared with other lists, and must live as long as
// the list.
template <std::uint16_t N>
struct List {
    std::uint16_t entries[N + 1];
    OrderList list;
    List(const OocClass* cls, std::uint8_t kind, void* keys, std::uint8_t width)
        : entries{}, list{cls, keys, entries, N, 0, width, kind, PB_OL_UNSORTED} {}
    void reset() { ooc_send0(&list, PB_OL_CLEAR); }
};

// Memory 5: lists without key tables.
Elm<300> g_elm_phone(PB_MEM_PHONE);
Cli<300> g_cli_phone;
List<300> g_phone_name(&LocationList_Class, PB_ORDER_NAME, nullptr, 0);
List<300> g_phone_pinyin(&LocationList_Class, PB_ORDER_NAME_CN_PINYIN, nullptr, 0);
List<300> g_phone_strokes(&LocationList_Class, PB_ORDER_NAME_CN_STROKES, nullptr, 0);
// Five entries for each of the 300 locations, 1500 in all, because a location can stand in the
// number list once per number; the name lists need one each.
List<1500> g_phone_number(&LocationList_Class, PB_ORDER_NUMBER, nullptr, 0);
void* g_phone_lists[4] = {&g_phone_name.list, &g_phone_pinyin.list, &g_phone_strokes.list, &g_phone_number.list};
// The 4 is the length of g_phone_lists and must follow it when a list is added or removed.
CPbOrderListMgr g_olm_phone{&CPbOrderListMgrClass, g_phone_lists, PB_OLM_KIND_LOCATION, 4, PB_OLM_POSITION_NONE};

// Memory 6: the three name lists share one key table.
std::uint8_t g_sim_name_keys[PB_LMEM_SIM_MAX * PB_OL_SIM_NAME_SLOT];
// The tables are sized by the slot width, one slot for each of the 250 possible locations, while
// the lists are given the key width, a separate constant.
std::uint8_t g_sim_number_keys[PB_LMEM_SIM_MAX * PB_OL_SIM_NUMBER_SLOT];
Elm<PB_LMEM_SIM_MAX> g_elm_sim(PB_MEM_SIM);
Cli<PB_LMEM_SIM_MAX> g_cli_sim;
List<PB_LMEM_SIM_MAX> g_sim_name(&PbSimOrderList_Class, PB_ORDER_NAME, g_sim_name_keys, PB_OL_SIM_NAME_KEY);
// Same key table as g_sim_name: a key written through one of the name lists is what the other two
// see.
List<PB_LMEM_SIM_MAX> g_sim_pinyin(&PbSimOrderList_Class, PB_ORDER_NAME_CN_PINYIN, g_sim_name_keys,
                                   PB_OL_SIM_NAME_KEY);
List<PB_LMEM_SIM_MAX> g_sim_strokes(&PbSimOrderList_Class, PB_ORDER_NAME_CN_STROKES, g_sim_name_keys,
                                    PB_OL_SIM_NAME_KEY);
List<PB_LMEM_SIM_MAX> g_sim_number(&PbSimOrderList_Class, PB_ORDER_NUMBER, g_sim_number_keys, PB_OL_SIM_NUMBER_KEY);
void* g_sim_lists[4] = {&g_sim_name.list, &g_sim_pinyin.list, &g_sim_strokes.list, &g_sim_number.list};
CPbOrderListMgr g_olm_sim{&CPbOrderListMgrClass, g_sim_lists, PB_OLM_KIND_LOCATION, 4, PB_OLM_POSITION_NONE};

// Memory 7.
std::uint8_t g_fdn_name_keys[PB_LMEM_SIM_MAX * PB_OL_SIM_NAME_SLOT];
std::uint8_t g_fdn_number_keys[PB_LMEM_SIM_MAX * PB_OL_SIM_NUMBER_SLOT];
Elm<PB_LMEM_SIM_MAX> g_elm_fdn(PB_MEM_FDN);
// Memory 7 has a name and a number list only, and key tables of its own, so that its locations do
// not overwrite the keys of the same locations in memory 6.
List<PB_LMEM_SIM_MAX> g_fdn_name(&PbSimOrderList_Class, PB_ORDER_NAME, g_fdn_name_keys, PB_OL_SIM_NAME_KEY);
List<PB_LMEM_SIM_MAX> g_fdn_number(&PbSimOrderList_Class, PB_ORDER_NUMBER, g_fdn_number_keys, PB_OL_SIM_NUMBER_KEY);
void* g_fdn_lists[2] = {&g_fdn_name.list, &g_fdn_number.list};
CPbOrderListMgr g_olm_fdn{&CPbOrderListMgrClass, g_fdn_lists, PB_OLM_KIND_LOCATION, 2, PB_OLM_POSITION_NONE};

// The memories without lists.
CPbOrderListMgr g_olm_none[9] = {
    {&CPbOrderListMgrClass, nullptr, PB_OLM_KIND_LOCATION, 0, PB_OLM_POSITION_NONE},
    {&CPbOrderListMgrClass, nullptr, PB_OLM_KIND_LOCATION, 0, PB_OLM_POSITION_NONE},
    {&CPbOrderListMgrClass, nullptr, PB_OLM_KIND_LOCATION, 0, PB_OLM_POSITION_NONE},
    {&CPbOrderListMgrClass, nullptr, PB_OLM_KIND_LOCATION, 0, PB_OLM_POSITION_NONE},
    {&CPbOrderListMgrClass, nullptr, PB_OLM_KIND_LOCATION, 0, PB_OLM_POSITION_NONE},
    {&CPbOrderListMgrClass, nullptr, PB_OLM_KIND_LOCATION, 0, PB_OLM_POSITION_NONE},
    {&CPbOrderListMgrClass, nullptr, PB_OLM_KIND_LOCATION, 0, PB_OLM_POSITION_NONE},
    {&CPbOrderListMgrClass, nullptr, PB_OLM_KIND_LOCATION, 0, PB_OLM_POSITION_NONE},
    {&CPbOrderListMgrClass, nullptr, PB_OLM_KIND_LOCATION, 0, PB_OLM_POSITION_NONE},
};
// The sizes 9, 4 and 5 stand again as capacities in SpeedImage, MailboxImage and GroupsImage.
// Change both together, or the bitmap no longer covers the memory's locations.
Elm<9> g_elm_speed(PB_MEM_SPEED_DIAL);
Elm<4> g_elm_mailbox(PB_MEM_VOICE_MAILBOX);
Elm<5> g_elm_groups(PB_MEM_CALLER_GROUPS);
// Sized for the largest SIM memory. The capacity taken from the card is never above
// PB_LMEM_SIM_MAX, so the static bitmap is large enough for any card.
Elm<PB_LMEM_SIM_MAX> g_elm_list13(PB_MEM_SIM_LIST_13);
Elm<PB_LMEM_SIM_MAX> g_elm_list0c(PB_MEM_SIM_LIST_0C);
Elm<PB_LMEM_SIM_MAX> g_elm_list17(PB_MEM_SIM_LIST_17);

// Two bytes per log entry; the 20, 10 and 10 must match the capacities given to LogImage.
std::uint8_t g_log1_index[20 * 2];
std::uint8_t g_log2_index[10 * 2];
std::uint8_t g_log3_index[10 * 2];

// Builds a memory object in its initial state, for the static definitions and for the reset alike.
// It only stores pointers to the managers and lists; their own state is not touched. A null elm or
// cli means the memory has no such manager.
PbPersistentMemory Image(const OocClass* cls, void* elm, void* olm, void* cmp, std::uint16_t capacity, std::uint8_t id,
                         PbPhysMem* phys, const PbFieldTableEntry* fields, void* cli, std::uint8_t options = 0) {
    return PbPersistentMemory{pb_logical_memory_image(cls, elm, olm, cmp, capacity, id, options),
                              phys,
                              nullptr,
                              0,
                              0,
                              fields,
                              cli};
}
// A call log has no location manager and no caller-group manager; it works with the index array
// passed in, whose contents are not initialised here.
PbLogMemory LogImage(std::uint16_t capacity, std::uint8_t id, std::uint8_t* index, std::uint8_t flags, void* olm) {
    return PbLogMemory{
        Image(&PB_LOG_MEM_STM, nullptr, olm, &g_compare, capacity, id, pb_physmem_pmm(), PbFieldTableCallLog, nullptr),
        index, 0, 0, 0, flags};
}

// The only memory with PB_MEM_OPT_SWITCHABLE, and with memory 6 one of the two that have a CliMgr.
PbPersistentMemory PhoneImage() {
    return Image(&PersistentMemoryClass, &g_elm_phone.mgr, &g_olm_phone, &g_compare, 300, PB_MEM_PHONE,
                 pb_physmem_pmm(), PbFieldTablePhone, &g_cli_phone.mgr, PB_MEM_OPT_SWITCHABLE);
}
// The list managers in g_olm_none are given out one per memory: 0 to 2 to the logs, 3 to 5 to
// memories 14, 9 and 16, and 6 to 8 to 19, 12 and 23. Each holds its memory's current kind and
// position, so two memories must not share one.
PbPersistentMemory SpeedImage() {
    return Image(&PbLmRefClass, &g_elm_speed.mgr, &g_olm_none[3], &g_compare, 9, PB_MEM_SPEED_DIAL, pb_physmem_pmm(),
                 PbFieldTableSpeedDial, nullptr);
}
PbPersistentMemory MailboxImage() {
    return Image(&PersistentMemoryClass, &g_elm_mailbox.mgr, &g_olm_none[4], &g_compare, 4, PB_MEM_VOICE_MAILBOX,
                 pb_physmem_pmm(), PbFieldTableMailbox, nullptr);
}
PbPersistentMemory GroupsImage() {
    return Image(&PbLmCliClass, &g_elm_groups.mgr, &g_olm_none[5], &g_compare, 5, PB_MEM_CALLER_GROUPS,
                 pb_physmem_pmm(), PbFieldTableCallerGroups, nullptr);
}
PbPersistentMemory SimImage() {
    return Image(&PbLmSimClass, &g_elm_sim.mgr, &g_olm_sim, &g_compare, PB_LMEM_SIM_MAX, PB_MEM_SIM, pb_physmem_sim(),
                 PbFieldTableSim, &g_cli_sim.mgr);
}
// Same class as memory 6, but with the FDN compare manager and a field table without the caller
// group, hence no CliMgr.
PbPersistentMemory FdnImage() {
    return Image(&PbLmSimClass, &g_elm_fdn.mgr, &g_olm_fdn, &g_fdn_compare, PB_LMEM_SIM_MAX, PB_MEM_FDN,
                 pb_physmem_sim(), PbFieldTableSimPlain, nullptr);
}
PbPersistentMemory NolImage(void* elm, void* olm, std::uint8_t id) {
    return Image(&PbLmSimNolClass, elm, olm, &g_compare, PB_LMEM_SIM_MAX, id, pb_physmem_sim(), PbFieldTableSimPlain,
                 nullptr);
}

}  // namespace

// ---- The memory objects ----

PbPersistentMemory PbMemPhone = PhoneImage();
// The arguments here are repeated in pb_lmem_config_reset(); a change in one place only would make
// a reset memory differ from a newly started one.
PbLogMemory PbMemCallLog1 = LogImage(20, PB_MEM_CALL_LOG_1, g_log1_index, 0x01, &g_olm_none[0]);
PbLogMemory PbMemCallLog2 = LogImage(10, PB_MEM_CALL_LOG_2, g_log2_index, 0x1D, &g_olm_none[1]);
PbLogMemory PbMemCallLog3 = LogImage(10, PB_MEM_CALL_LOG_3, g_log3_index, 0x05, &g_olm_none[2]);
PbPersistentMemory PbMemSpeedDial = SpeedImage();
PbPersistentMemory PbMemVoiceMailbox = MailboxImage();
PbPersistentMemory PbMemCallerGroups = GroupsImage();
PbPersistentMemory PbMemSim = SimImage();
PbPersistentMemory PbMemFdn = FdnImage();
PbPersistentMemory PbMemSimList13 = NolImage(&g_elm_list13.mgr, &g_olm_none[6], PB_MEM_SIM_LIST_13);
PbPersistentMemory PbMemSimList0C = NolImage(&g_elm_list0c.mgr, &g_olm_none[7], PB_MEM_SIM_LIST_0C);
PbPersistentMemory PbMemSimList17 = NolImage(&g_elm_list17.mgr, &g_olm_none[8], PB_MEM_SIM_LIST_17);

namespace {

// The entries hold the addresses of the static objects, so they stay valid when the reset assigns
// new images to them. A log entry goes through two bases, the persistent memory and the logical
// memory inside it. The null memory ends the table.
const PbMemTableEntry kLogical[] = {
    {&PbMemPhone.base, PB_MEM_PHONE},
    {&PbMemCallLog1.base.base, PB_MEM_CALL_LOG_1},
    {&PbMemCallLog2.base.base, PB_MEM_CALL_LOG_2},
    {&PbMemCallLog3.base.base, PB_MEM_CALL_LOG_3},
    {&PbMemSpeedDial.base, PB_MEM_SPEED_DIAL},
    {&PbMemVoiceMailbox.base, PB_MEM_VOICE_MAILBOX},
    {&PbMemCallerGroups.base, PB_MEM_CALLER_GROUPS},
    {&PbMemSim.base, PB_MEM_SIM},
    {&PbMemFdn.base, PB_MEM_FDN},
    {&PbMemSimList13.base, PB_MEM_SIM_LIST_13},
    {&PbMemSimList0C.base, PB_MEM_SIM_LIST_0C},
    {&PbMemSimList17.base, PB_MEM_SIM_LIST_17},
    {nullptr, 0},
};
const PbMemTableEntry kPhoneSim[] = {{&PbMemPhone.base, PB_MEM_PHONE}, {&PbMemSim.base, PB_MEM_SIM}, {nullptr, 0}};
const PbMemTableEntry kReferences[] = {{&PbMemSpeedDial.base, PB_MEM_SPEED_DIAL}, {nullptr, 0}};
const PbPhysTableEntry kPhysical[] = {{pb_physmem_pmm(), 2}, {pb_physmem_sim(), 1}, {nullptr, 0}};

}  // namespace

const PbMemoryTables PbMemoryTablesConfig = {kLogical, kPhoneSim, kReferences, kPhysical};

// The search stops at the null memory without comparing its id, so id 0 gives null like any other
// unknown id.
PbLogicalMemory* pb_lmem_memory(std::uint8_t memory_id) {
    for (const PbMemTableEntry* e = kLogical; e->memory; ++e)
        if (e->id == memory_id) return e->memory;
    return nullptr;
}

// The images restore only the memory objects. Bitmaps, tables, lists, keys and compare managers
// live outside them and are each reset below; a new static manager or list has to be added here
// too.
void pb_lmem_config_reset() {
    PbMemPhone = PhoneImage();
    PbMemCallLog1 = LogImage(20, PB_MEM_CALL_LOG_1, g_log1_index, 0x01, &g_olm_none[0]);
    PbMemCallLog2 = LogImage(10, PB_MEM_CALL_LOG_2, g_log2_index, 0x1D, &g_olm_none[1]);
    PbMemCallLog3 = LogImage(10, PB_MEM_CALL_LOG_3, g_log3_index, 0x05, &g_olm_none[2]);
    // The new images set the log counters to 0 but leave the static index arrays as they were.
    // This must follow the assignments, since it works through the index pointer in the log
    // object.
    for (PbLogMemory* l : {&PbMemCallLog1, &PbMemCallLog2, &PbMemCallLog3}) pb_log_index_clear(l);
    PbMemSpeedDial = SpeedImage();
    PbMemVoiceMailbox = MailboxImage();
    PbMemCallerGroups = GroupsImage();
    PbMemSim = SimImage();
    PbMemFdn = FdnImage();
    PbMemSimList13 = NolImage(&g_elm_list13.mgr, &g_olm_none[6], PB_MEM_SIM_LIST_13);
    PbMemSimList0C = NolImage(&g_elm_list0c.mgr, &g_olm_none[7], PB_MEM_SIM_LIST_0C);
    PbMemSimList17 = NolImage(&g_elm_list17.mgr, &g_olm_none[8], PB_MEM_SIM_LIST_17);
    // Also brings the SIM managers back to 250 locations, matching the capacity in the new images.
    g_elm_phone.reset();
    g_elm_sim.reset();
    g_elm_fdn.reset();
    g_elm_speed.reset();
    g_elm_mailbox.reset();
    g_elm_groups.reset();
    g_elm_list13.reset();
    g_elm_list0c.reset();
    g_elm_list17.reset();
    g_cli_phone.reset();
    g_cli_sim.reset();
    for (auto* l : {&g_phone_name.list, &g_phone_pinyin.list, &g_phone_strokes.list}) ooc_send0(l, PB_OL_CLEAR);
    g_phone_number.reset();
    for (auto* l : {&g_sim_name.list, &g_sim_pinyin.list, &g_sim_strokes.list, &g_sim_number.list, &g_fdn_name.list,
                    &g_fdn_number.list})
        ooc_send0(l, PB_OL_CLEAR);
    // Only the current kind and the position change at run time here; the list arrays and their
    // counts are fixed wiring and stay.
    for (CPbOrderListMgr* o : {&g_olm_phone, &g_olm_sim, &g_olm_fdn}) {
        o->current_kind = PB_OLM_KIND_LOCATION;
        o->position = PB_OLM_POSITION_NONE;
    }
    for (CPbOrderListMgr& o : g_olm_none) {
        o.current_kind = PB_OLM_KIND_LOCATION;
        o.position = PB_OLM_POSITION_NONE;
    }
    // One fill serves all three name lists of memory 6, as they share the table. The length is
    // written out because keys is a plain pointer here and sizeof would give the pointer's size.
    for (auto* keys : {g_sim_name_keys, g_fdn_name_keys}) std::memset(keys, 0xFF, PB_LMEM_SIM_MAX * PB_OL_SIM_NAME_SLOT);
    for (auto* keys : {g_sim_number_keys, g_fdn_number_keys})
        std::memset(keys, 0xFF, PB_LMEM_SIM_MAX * PB_OL_SIM_NUMBER_SLOT);
    // Assigned in place, so the pointers the memories hold to the two compare managers stay valid.
    g_compare = CompareMgr{&CompareMgr_Class, 0, 0};
    g_fdn_compare = CompareMgr{&FDNCompareMgr_Class, 0, 0};
}
