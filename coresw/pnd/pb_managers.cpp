/*
 * Keeps the bookkeeping beside a phonebook memory: a bitmap of free locations, a packed table of
 * caller groups, and the choice of the current order list. Callers reach each manager through its
 * event table, not through these functions. Locations count from 1, and the bitmap and the group
 * table each carry a count that must change together with their bits. Both are stored and loaded
 * through the physical memory in two calls, one to start and one to collect, and the counts are
 * worked out again after a load.
 */
#include "pb_managers.h"

#include <cstring>

#include "SimTrace.h"
#include "pb_collate.h"
#include "pb_order.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_record.h"

namespace {

// The 0xFF ends the scan in Olm_IsSupported and must stay last.
constexpr std::uint8_t kSupportedOrders[] = {PB_ORDER_NAME, PB_ORDER_NAME_CN_PINYIN, PB_ORDER_NAME_CN_STROKES, 0xFF};

// Sends the start of a data write or read, or collects its result: answers
// the physical memory's answer on start, 2 on collect; *loaded is true when
// a collected load succeeded.
OocWord DataTransfer(OocWord phys, std::uint16_t key, std::uint16_t length, std::uint8_t* data, bool store,
                     OocWord start, bool* loaded) {
    void* memory = reinterpret_cast<void*>(phys);
    // On start the buffer itself is handed over, so a load fills the manager's own bitmap or
    // table.
    if (start) return ooc_send(memory, store ? PB_PHYS_DATA_WRITE : PB_PHYS_DATA_READ, key, length, ooc_ptr(data));
    auto* result = reinterpret_cast<PbPhysResult*>(ooc_send0(memory, PB_PHYS_RESULT_GET));
    if (result) {
        // Set for loads only; the callers start it at false and recount only when it turns true,
        // so a store or a failed load leaves their counts alone.
        if (!store && result->status == PB_STATUS_OK) *loaded = true;
        // The result is the physical memory's: leave no pointer to the
        // deleted record for its next reader.
        pb_record_delete(result->record);
        result->record = nullptr;
    }
    return 2;
}

// ---- Free-location manager ----

EmptyLocMgr* Elm(void* obj) { return static_cast<EmptyLocMgr*>(obj); }

// Checks the full word before it is narrowed, so a large value is not cut down into the valid
// range.
bool Valid(const EmptyLocMgr* m, OocWord location) { return location >= 1 && location <= m->capacity; }

// A set bit means free. Location 10 gives n = 9, which is bit 1 of byte 1. There is no range check
// here, so callers test with Valid first or stay within the bitmap themselves.
bool BitSet(const EmptyLocMgr* m, std::uint32_t location) {
    const std::uint32_t n = location - 1;
    return (m->bitmap[n / 8] >> (n % 8) & 1) != 0;
}

void BitWrite(EmptyLocMgr* m, std::uint32_t location, bool free) {
    const std::uint32_t n = location - 1;
    const auto mask = static_cast<std::uint8_t>(1u << (n % 8));
    if (free)
        m->bitmap[n / 8] = static_cast<std::uint8_t>(m->bitmap[n / 8] | mask);
    else
        m->bitmap[n / 8] = static_cast<std::uint8_t>(m->bitmap[n / 8] & ~mask);
}

OocWord Elm_Reset(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    EmptyLocMgr* m = Elm(obj);
    std::memset(m->bitmap, 0xFF, pb_elm_bitmap_size(m->capacity));
    m->free_count = m->capacity;
    // A cursor of 0 means that no walk over the free locations is under way.
    m->cursor = 0;
    return 0;
}

OocWord Elm_SetFree(void* obj, std::uint16_t, OocWord location, OocWord, OocWord) {
    EmptyLocMgr* m = Elm(obj);
    // Any change ends a running walk, even one that is then refused; the caller has to begin again
    // with the first-free event.
    m->cursor = 0;
    if (!Valid(m, location)) return 2;
    // Freeing a location that is already free still answers 0 but leaves the count alone, so the
    // count stays equal to the number of set bits.
    if (m->free_count < m->capacity && !BitSet(m, static_cast<std::uint32_t>(location))) {
        BitWrite(m, static_cast<std::uint32_t>(location), true);
        ++m->free_count;
    }
    return 0;
}

OocWord Elm_SetUsed(void* obj, std::uint16_t, OocWord location, OocWord, OocWord) {
    EmptyLocMgr* m = Elm(obj);
    m->cursor = 0;
    // Unlike freeing, taking a location that is already used is refused with 2, so a caller can
    // tell that it did not get it.
    if (m->free_count == 0 || !Valid(m, location) || !BitSet(m, static_cast<std::uint32_t>(location))) return 2;
    BitWrite(m, static_cast<std::uint32_t>(location), false);
    --m->free_count;
    return 0;
}

OocWord Elm_IsFree(void* obj, std::uint16_t, OocWord location, OocWord, OocWord) {
    const EmptyLocMgr* m = Elm(obj);
    // A location out of range answers 0, the same as a used one; the is-valid event tells the two
    // apart.
    return Valid(m, location) && BitSet(m, static_cast<std::uint32_t>(location)) ? 1 : 0;
}

OocWord Elm_FirstFree(void* obj, std::uint16_t, OocWord out, OocWord, OocWord) {
    EmptyLocMgr* m = Elm(obj);
    m->cursor = 0;
    // Leaves the caller's output untouched, whereas a scan that finds nothing writes 0 to it.
    if (m->free_count == 0) return 4;
    // Byte by byte while a byte has no free location, then bit by bit. The
    // scan may step onto the bits behind the last location (the final
    // byte's, set by the reset): they are never a location, also when the
    // free count does not match the bitmap.
    std::uint32_t cursor = 0;
    bool found = false;
    // A zero byte is only ever met at its first location, because a byte with a set bit ends the
    // scan. With locations 1 to 8 used, the cursor goes to 1, skips to 8, then steps to 9 and
    // tests byte 1.
    while (cursor <= m->capacity && !found) {
        ++cursor;
        if (m->bitmap[(cursor - 1) / 8] == 0)
            cursor += 7;
        else if (BitSet(m, cursor))
            found = true;
    }
    if (found && cursor > m->capacity) found = false;
    m->cursor = found ? static_cast<std::uint16_t>(cursor) : 0;
    if (out) *reinterpret_cast<std::uint16_t*>(out) = m->cursor;
    return found ? 0 : 4;
}

OocWord Elm_NextFree(void* obj, std::uint16_t, OocWord out, OocWord, OocWord) {
    EmptyLocMgr* m = Elm(obj);
    // With a single free location the first-free event has already delivered it, and without a
    // cursor there is no walk to continue. Both cases leave the output untouched.
    if (m->free_count <= 1 || m->cursor == 0) return 4;
    bool found = false;
    while (!found && m->cursor > 0 && m->cursor < m->capacity) {
        ++m->cursor;
        found = BitSet(m, m->cursor);
    }
    // Running off the end closes the walk, so a further call answers 4 at once.
    if (!found) m->cursor = 0;
    if (out) *reinterpret_cast<std::uint16_t*>(out) = m->cursor;
    return found ? 0 : 4;
}

// Handles both storing and loading, told apart by the event id. The caller sends it with start
// set, waits if the answer is pending, and sends it again with start 0 to collect.
OocWord Elm_Transfer(void* obj, std::uint16_t id, OocWord phys, OocWord memory, OocWord start) {
    EmptyLocMgr* m = Elm(obj);
    const bool store = id == PB_ELM_STORE;
    bool loaded = false;
    const OocWord answer = DataTransfer(phys, pb_aux_key_free_bitmap(static_cast<std::uint8_t>(memory)),
                                        pb_elm_bitmap_size(m->capacity), m->bitmap, store, start, &loaded);
    if (!store && !start) {
        if (loaded) {
            std::uint16_t free_count = 0;
            // Only the bitmap is kept in the permanent memory, so the count is rebuilt from its
            // bits, bits behind the last location excluded.
            for (std::uint32_t l = 1; l <= m->capacity; ++l)
                if (BitSet(m, l)) ++free_count;
            m->free_count = free_count;
        }
        // Done even when the load failed, since a walk begun before it may no longer fit the
        // bitmap.
        m->cursor = 0;
    }
    return answer;
}

OocWord Elm_IsValid(void* obj, std::uint16_t, OocWord location, OocWord, OocWord) {
    return Valid(Elm(obj), location) ? 1 : 0;
}

const OocEvent kElmEvents[] = {
    {PB_ELM_RESET, Elm_Reset},         {PB_ELM_SET_FREE, Elm_SetFree},     {PB_ELM_SET_USED, Elm_SetUsed},
    {PB_ELM_IS_FREE, Elm_IsFree},      {PB_ELM_FIRST_FREE, Elm_FirstFree}, {PB_ELM_NEXT_FREE, Elm_NextFree},
    {PB_ELM_STORE, Elm_Transfer},      {PB_ELM_LOAD, Elm_Transfer},        {PB_ELM_IS_VALID, Elm_IsValid},
    {0, nullptr},
};

// ---- Caller-group manager ----

CliMgr* Cli(void* obj) { return static_cast<CliMgr*>(obj); }

bool Valid(const CliMgr* m, OocWord location) { return location >= 1 && location <= m->capacity; }

// Two locations share a byte, the odd one in the low half and the even one in the high half. A
// first byte of 0x52 means group 2 for location 1 and group 5 for location 2.
std::uint8_t Value(const CliMgr* m, std::uint32_t location) {
    const std::uint8_t b = m->table[(location - 1) / 2];
    return static_cast<std::uint8_t>(location % 2 ? b & 0x0F : b >> 4);
}

// Keeps the neighbour's half of the byte. The value must be at most 0x0F, which Cli_Set checks
// before it gets here.
void ValueWrite(CliMgr* m, std::uint32_t location, std::uint8_t value) {
    std::uint8_t& b = m->table[(location - 1) / 2];
    b = static_cast<std::uint8_t>(location % 2 ? (b & 0xF0) | value : (b & 0x0F) | value << 4);
}

OocWord Cli_Reset(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    CliMgr* m = Cli(obj);
    std::memset(m->table, 0, pb_cli_table_size(m->capacity));
    // Counts the locations whose group is not 0, not the groups in use.
    m->count = 0;
    return 0;
}

OocWord Cli_Clear(void* obj, std::uint16_t, OocWord location, OocWord, OocWord) {
    CliMgr* m = Cli(obj);
    if (!Valid(m, location)) return 2;
    // A count of 0 means every entry is 0 already, so there is nothing to write.
    if (m->count == 0) return 0;
    const auto l = static_cast<std::uint32_t>(location);
    if (Value(m, l) != 0) --m->count;
    ValueWrite(m, l, 0);
    return 0;
}

OocWord Cli_Set(void* obj, std::uint16_t id, OocWord location, OocWord value, OocWord) {
    CliMgr* m = Cli(obj);
    if (!Valid(m, location)) return 2;
    // The group comes from a record's caller-group field, which a client may
    // have filled with any byte: one that does not fit four bits would spill
    // into the neighbouring location's value.
    if (value > 0x0F) {
        SimTraceWriteFoldedf("pb caller group", "phonebook: caller group %u for location %u dropped",
                             static_cast<unsigned>(value), static_cast<unsigned>(location));
        return 2;
    }
    // Group 0 means no group, so setting it takes the clearing path, which also lowers the count.
    if (value == 0) return Cli_Clear(obj, id, location, 0, 0);
    const auto l = static_cast<std::uint32_t>(location);
    const bool counted = Value(m, l) != 0;
    // A full count refuses only a location not counted yet: a location that
    // already has a group may change it.
    if (!counted && m->count >= m->capacity) return 0;
    // Changing a group from 2 to 5 leaves the count as it is; only going from none to some group
    // raises it.
    if (!counted) ++m->count;
    ValueWrite(m, l, static_cast<std::uint8_t>(value));
    return 0;
}

OocWord Cli_IsSet(void* obj, std::uint16_t, OocWord location, OocWord, OocWord) {
    const CliMgr* m = Cli(obj);
    return Valid(m, location) && Value(m, static_cast<std::uint32_t>(location)) != 0 ? 1 : 0;
}

OocWord Cli_Get(void* obj, std::uint16_t, OocWord location, OocWord out, OocWord) {
    const CliMgr* m = Cli(obj);
    // A location without a group is no error: it answers 0 and delivers the value 0.
    if (!Valid(m, location)) return 4;
    if (out) *reinterpret_cast<std::uint8_t*>(out) = Value(m, static_cast<std::uint32_t>(location));
    return 0;
}

OocWord Cli_Transfer(void* obj, std::uint16_t id, OocWord phys, OocWord memory, OocWord start) {
    CliMgr* m = Cli(obj);
    const bool store = id == PB_CLI_STORE;
    bool loaded = false;
    const OocWord answer = DataTransfer(phys, pb_aux_key_caller_groups(static_cast<std::uint8_t>(memory)),
                                        pb_cli_table_size(m->capacity), m->table, store, start, &loaded);
    // The stored table carries no count, so it is rebuilt from the entries once a load has
    // succeeded.
    if (loaded) {
        std::uint16_t count = 0;
        for (std::uint32_t l = 1; l <= m->capacity; ++l)
            if (Value(m, l) != 0) ++count;
        m->count = count;
    }
    return answer;
}

const OocEvent kCliEvents[] = {
    {PB_CLI_RESET, Cli_Reset}, {PB_CLI_SET, Cli_Set},        {PB_CLI_CLEAR, Cli_Clear},  {PB_CLI_IS_SET, Cli_IsSet},
    {PB_CLI_GET, Cli_Get},     {PB_CLI_STORE, Cli_Transfer}, {PB_CLI_LOAD, Cli_Transfer}, {0, nullptr},
};

// ---- Order-list manager ----

CPbOrderListMgr* Olm(void* obj) { return static_cast<CPbOrderListMgr*>(obj); }

std::uint8_t KindOf(void* list) { return static_cast<std::uint8_t>(ooc_send0(list, PB_OL_GET_ID)); }

// Answers null both when nothing is selected and when the position lies beyond the lists present.
void* Current(const CPbOrderListMgr* m) {
    return m->position == PB_OLM_POSITION_NONE || m->position >= m->list_count ? nullptr : m->lists[m->position];
}

OocWord Olm_Select(void* obj, std::uint16_t, OocWord kind, OocWord out, OocWord) {
    CPbOrderListMgr* m = Olm(obj);
    auto* list_out = reinterpret_cast<void**>(out);
    const auto k = static_cast<std::uint8_t>(kind);
    // Order by location needs no list, so the selection is emptied and the caller gets a null list
    // together with success.
    if (k == PB_OLM_KIND_LOCATION) {
        m->current_kind = PB_OLM_KIND_LOCATION;
        m->position = PB_OLM_POSITION_NONE;
        if (list_out) *list_out = nullptr;
        return 0;
    }
    for (std::uint8_t i = 0; i < m->list_count; ++i) {
        void* list = m->lists[i];
        if (!list || KindOf(list) != k) continue;
        m->current_kind = k;
        m->position = i;
        if (list_out) *list_out = list;
        return 0;
    }
    // An unknown kind leaves the former selection and the caller's output as they were.
    return 4;
}

OocWord Olm_Current(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(Current(Olm(obj))); }

OocWord Olm_IsSupported(void* obj, std::uint16_t, OocWord kind, OocWord, OocWord) {
    auto k = static_cast<std::uint8_t>(kind);
    // Kind 0 asks about the current list. With none selected it stays 0 and is looked up like any
    // other kind.
    if (k == 0)
        if (void* list = Current(Olm(obj))) k = KindOf(list);
    for (const std::uint8_t* s = kSupportedOrders; *s != 0xFF; ++s) {
        if (*s != k) continue;
        // These two kinds depend on the Chinese collation data being available, so their answer
        // can differ from what the table alone says.
        if (k == 7 || k == 8) return pb_collate_chinese_available() != 0 ? 1 : 0;
        return 1;
    }
    return 0;
}

const OocEvent kOlmEvents[] = {
    {PB_OLM_SELECT, Olm_Select},
    {PB_OLM_CURRENT, Olm_Current},
    {PB_OLM_IS_SUPPORTED, Olm_IsSupported},
    {0, nullptr},
};

}  // namespace

// The number given here and in the two classes below is the count of entries before each table's
// terminator, and has to follow when an event is added.
const OocClass EmptyLocMgrClass = {&EmptyLocMgrClass, &Object_Class, kElmEvents, 9, sizeof(EmptyLocMgr),
                                   "EmptyLocMgrClass"};
const OocClass CliMgrClass = {&CliMgrClass, &Object_Class, kCliEvents, 7, sizeof(CliMgr), "CliMgrClass"};
const OocClass CPbOrderListMgrClass = {&CPbOrderListMgrClass, &Object_Class, kOlmEvents, 3, sizeof(CPbOrderListMgr),
                                       "CPbOrderListMgrClass"};
