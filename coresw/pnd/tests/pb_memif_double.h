// Test doubles of the memory interface's companions, answering their events
// as the managers, order lists and compare managers do: a free-location
// manager over a bitmap, an order-list manager over an array of lists, a
// location list with an optional per-entry key and the halving search's
// window moves, and the two compare managers (the fixed-dialling one derived
// from the real fixed-dialling class, by which the memories tell it apart)
// comparing texts by their code units.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ooc.h"
#include "pb_managers.h"
#include "pb_order.h"
#include "ucs2.h"

namespace pb_memif_double {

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
struct OrderListDouble {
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
extern const OocClass OrderListDouble_Class;
void order_list_init(OrderListDouble* l, std::uint8_t kind, std::uint8_t key_width, const std::vector<Entry>& items);

// Order-list manager over `lists`.
struct OrderListMgr {
    const OocClass* cls;
    std::vector<OrderListDouble*> lists;
    std::uint8_t current_kind = 1;
    int selects = 0;
};
extern const OocClass OrderListMgr_Class;

// Compare managers: texts compare by their UCS-2 code units (0 first
// before, 1 first a proper prefix, 2 equal, 3 second a proper prefix, 4
// first after); empty texts sort after all others. Number keys: the
// ordinary manager drops a leading '+' and cuts at '+', 'p' or 'w'; the
// fixed-dialling manager copies the dial string unchanged.
struct CompareMgrDouble {
    const OocClass* cls;
    std::uint8_t strict;
    std::uint8_t collation_mode;
    int compares = 0;
    int strict_ons = 0;
    int strict_offs = 0;
    std::uint8_t strict_during_compare = 0xFF;  // the strict flag at the last comparison
};
extern const OocClass CompareMgrDouble_Class;
extern const OocClass FdnCompareMgrDouble_Class;

std::vector<ucs2_char> U(const std::u16string& s);
std::u16string S(const ucs2_char* s);

}  // namespace pb_memif_double
