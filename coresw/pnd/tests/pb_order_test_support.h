// Helpers of the order-list tests: lists set up as the memories' static
// objects are, and event wrappers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os_mem.h"
#include "pb_order.h"

namespace pb_order_test_support {

// A list with its own entry array (capacity + 1 entries) and key table.
struct TestList {
    OrderList list{};
    std::vector<std::uint16_t> entries;
    std::vector<std::uint8_t> keys;

    TestList(const OocClass* cls, std::uint8_t kind, std::uint16_t capacity, std::size_t key_bytes = 0,
             std::uint8_t key_width = 0) {
        entries.assign(capacity + 1u, 0xBEEF);
        keys.assign(key_bytes, 0);
        list.cls = cls;
        list.keys = key_bytes ? keys.data() : nullptr;
        list.key_width = key_width;
        ooc_send(&list, PB_OL_INIT, kind, ooc_ptr(entries.data()), capacity);
    }
    OocWord Ev(std::uint16_t id, OocWord a = 0, OocWord b = 0, OocWord c = 0) { return ooc_send(&list, id, a, b, c); }
    // Location lists: inserts {location, sub-field, key} at `index`; the
    // index receives the place.
    OocWord Put(std::uint16_t location, std::uint16_t* index, std::uint8_t subfield = 0,
                const std::u16string& key = u"", bool no_key = false) {
        PbOlEntryBuffer b{};
        b.spare = 0x12345678;
        b.location = location;
        b.subfield = subfield;
        for (std::size_t i = 0; i < key.size() && i < PB_OL_KEY_MAX; ++i) b.key[i] = key[i];
        return Ev(PB_OL_INSERT, ooc_ptr(&b), ooc_ptr(index), no_key);
    }
    OocWord Append(std::uint16_t location, std::uint8_t subfield = 0, const std::u16string& key = u"") {
        std::uint16_t index = 0;
        return Put(location, &index, subfield, key);
    }
    PbOlEntryBuffer Get(std::uint16_t index, OocWord* result = nullptr) {
        PbOlEntryBuffer b{};
        b.spare = 0x12345678;
        const OocWord r = Ev(PB_OL_READ, index, ooc_ptr(&b));
        if (result) *result = r;
        return b;
    }
    std::vector<std::uint16_t> Locations() {
        std::vector<std::uint16_t> out;
        for (std::uint16_t i = 1; i <= list.count; ++i) out.push_back(Get(i).location);
        return out;
    }
};

inline std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

inline const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }

class BlockCheck : public ::testing::Test {
protected:
    void SetUp() override { live_ = os_live_blocks_for_test().size(); }
    void TearDown() override { EXPECT_EQ(os_live_blocks_for_test().size(), live_) << "memory blocks left"; }

private:
    std::size_t live_ = 0;
};

}  // namespace pb_order_test_support
