// Shared helpers of the record and field tests: UCS-2 texts from literals,
// a fixture that checks that a test leaves no memory block behind, and a
// compare manager that records what it is asked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os_mem.h"
#include "pb_record.h"

namespace pb_records_test_support {

inline std::vector<ucs2_char> U(const std::u16string& s) {
    std::vector<ucs2_char> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

inline std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

inline Field* Text(std::uint8_t type, std::uint8_t id, const std::u16string& text) {
    const auto u = U(text);
    return pb_field_text_new(type, id, u.data());
}

class BlockCheck : public ::testing::Test {
protected:
    void SetUp() override { live_ = os_live_blocks_for_test().size(); }
    void TearDown() override { EXPECT_EQ(os_live_blocks_for_test().size(), live_) << "memory blocks left"; }

private:
    std::size_t live_ = 0;
};

// A compare manager whose text comparison (0x4441) records its arguments
// and answers 3.
struct RecordingManager {
    const OocClass* cls;
    const ucs2_char* first;
    const ucs2_char* second;
    OocWord kind;
    int calls;
};

inline OocWord RecordingCompare(void* obj, std::uint16_t, OocWord a, OocWord b, OocWord kind) {
    auto* m = static_cast<RecordingManager*>(obj);
    m->first = reinterpret_cast<const ucs2_char*>(a);
    m->second = reinterpret_cast<const ucs2_char*>(b);
    m->kind = kind;
    ++m->calls;
    return 3;
}

inline const OocEvent kRecordingEvents[] = {{0x4441, RecordingCompare}, {0, nullptr}};
inline const OocClass RecordingManager_Class = {&RecordingManager_Class, &Object_Class, kRecordingEvents, 1,
                                                sizeof(RecordingManager), "RecordingManager"};

}  // namespace pb_records_test_support
