// Test doubles of the memory interface's companions, answering their events
// as the managers, order lists and compare managers do: a free-location
// manager over a bitmap, an order-list manager over an array of lists, a
// location list with an optional per-entry key and the halving search's
// window moves, and the two compare managers (the fixed-dialling one told
// apart by its class name) comparing texts by their code units.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

namespace pb_memif_double {

// Event ids of the companions, as their classes define them.
constexpr std::uint16_t ELM_RESET = 0x4430, ELM_SET_FREE = 0x4431, ELM_SET_USED = 0x4432, ELM_IS_FREE = 0x4433,
                        ELM_IS_VALID = 0x443C;
constexpr std::uint16_t OLM_SELECT = 0x443A;
constexpr std::uint16_t OL_SEARCH_START = 0x4412, OL_SEARCH_STEP = 0x4413, OL_COUNT = 0x4414, OL_GET_ID = 0x4415,
                        OL_READ = 0x4418, OL_HAS_KEYS = 0x4421, OL_FIND_LOCATION = 0x4422;
constexpr std::uint16_t CMP_COMPARE = 0x4441, CMP_STRICT_ON = 0x4442, CMP_STRICT_OFF = 0x4443,
                        CMP_NUMBER_KEY = 0x4444;

// Free-location manager: location L free when free[L - 1].
struct LocMgr {
    const OocClass* cls;
    std::uint16_t capacity;
    std::vector<bool> free;
    int resets = 0;
};
extern const OocClass LocMgr_Class;
void loc_mgr_init(LocMgr* m, std::uint16_t capacity);  // every location free
void loc_mgr_use(LocMgr* m, std::initializer_list<int> used);

// Entry of the location list.
struct Entry {
    std::uint16_t location;
    std::uint8_t field_id;
    std::u16string key;
};

// Order list: the leading fields of the phonebook's order lists, then the
// double's own entries.
struct OrderList {
    const OocClass* cls;
    void* keys;  // non-null when the list keeps keys
    std::uint16_t* entries;
    std::uint16_t capacity;
    std::uint16_t count;
    std::uint8_t key_width;
    std::uint8_t order_kind;
    std::uint8_t sort_state;
    std::vector<Entry> items;
    int reads = 0;
    int search_starts = 0;
    int search_steps = 0;
};
extern const OocClass OrderList_Class;
void order_list_init(OrderList* l, std::uint8_t kind, std::uint8_t key_width, const std::vector<Entry>& items);

// Order-list manager over `lists`.
struct OrderListMgr {
    const OocClass* cls;
    std::vector<OrderList*> lists;
    std::uint8_t current_kind = 1;
    int selects = 0;
};
extern const OocClass OrderListMgr_Class;

// Compare managers: texts compare by their UCS-2 code units (0 first
// before, 1 first a proper prefix, 2 equal, 3 second a proper prefix, 4
// first after); empty texts sort after all others. Number keys: the
// ordinary manager drops a leading '+' and cuts at '+', 'p' or 'w'; the
// fixed-dialling manager copies the dial string unchanged.
struct CompareMgr {
    const OocClass* cls;
    std::uint8_t strict;
    std::uint8_t collation_mode;
    int compares = 0;
    int strict_ons = 0;
    int strict_offs = 0;
    std::uint8_t strict_during_compare = 0xFF;  // the strict flag at the last comparison
};
extern const OocClass CompareMgr_Class;
extern const OocClass FdnCompareMgr_Class;

std::vector<ucs2_char> U(const std::u16string& s);
std::u16string S(const ucs2_char* s);

}  // namespace pb_memif_double
