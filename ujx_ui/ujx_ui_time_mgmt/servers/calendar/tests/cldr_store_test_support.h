// Notes for the store's tests: write requests with their parts, written the
// way the server writes a note (class check, reservation, add), and the
// permanent memory started on a test folder.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "cldr_store.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace cst {

struct Request {
    CldrNote note{};
    std::vector<ucs2_char> text1, subject, number;
    std::vector<std::uint8_t> block;

    Request(std::uint32_t id, std::uint16_t type, CldrDateTime start, std::uint8_t category = 0) {
        note.message = CLDR_NOTE_WRITE_REQ;
        note.category = category;
        note.note_id = id;
        note.type = type;
        note.alarm_lead = CLDR_ALARM_LEAD_NONE;
        note.start_year = note.end_year = start.year;
        note.start_month = note.end_month = start.month;
        note.start_day = note.end_day = start.day;
        note.start_hour = note.end_hour = start.hour;
        note.start_minute = note.end_minute = start.minute;
        note.birth_year = CLDR_BIRTH_YEAR_NONE;
        note.priority = 0x20;
    }
    // Parts of the given lengths, filled with a pattern of the note id.
    Request& parts(std::uint16_t l1, std::uint16_t l2, std::uint8_t l3, std::uint8_t b) {
        text1.assign(l1, static_cast<ucs2_char>(0x4100 + note.note_id));
        subject.assign(l2, static_cast<ucs2_char>(0x5300 + note.note_id));
        number.assign(l3, static_cast<ucs2_char>('0' + note.note_id % 10));
        block.assign(b, static_cast<std::uint8_t>(note.note_id));
        note.text1_length = l1;
        note.subject_length = l2;
        note.number_length = l3;
        note.block_length = b;
        note.text1 = l1 ? text1.data() : nullptr;
        note.subject = l2 ? subject.data() : nullptr;
        note.number = l3 ? number.data() : nullptr;
        note.block = b ? block.data() : nullptr;
        return *this;
    }
};

// A date-time (second 0).
constexpr CldrDateTime D(std::uint16_t y, std::uint8_t mo, std::uint8_t d, std::uint8_t h = 9, std::uint8_t mi = 0) {
    return {y, mo, d, h, mi, 0, 0};
}

constexpr CldrDateTime kNow = {2003, 5, 17, 10, 0, 0, 0};

inline CldrNoteRecord* Build(CldrStore* store, const Request& r) {
    CldrNoteHeader h{};
    h.start = {r.note.start_year, r.note.start_month, r.note.start_day, r.note.start_hour, r.note.start_minute, 0, 0};
    h.type = r.note.type;
    h.birth_year = r.note.birth_year;
    const CldrIndexEntry e = srvcldr_index_entry_build(&h, 0);
    return srvcldr_note_record_build(store, &r.note, &e.start, &kNow);
}

// A new note as the server stores it: a calendar status.
inline std::uint8_t Write(CldrStore* store, const Request& r) {
    const std::uint8_t category = srvcldr_category_of(r.note.category);
    if (srvcldr_category_is_full(store, category)) return CLDR_STATUS_CLASS_FULL;
    const std::uint8_t st = cldr_note_record_reserve(store, cldr_note_reserve_size_get(category));
    if (st != PMM_OK) return srvcldr_status_from_pmm(st);
    return srvcldr_note_add(store, Build(store, r));
}

// The note ids of the index in its order.
inline std::vector<std::uint32_t> Ids(const CldrStore& store) {
    std::vector<std::uint32_t> ids;
    for (std::uint16_t p = 0; p < store.count; ++p) ids.push_back(store.index[p].note_id);
    return ids;
}

inline std::vector<std::uint8_t> RecordBytes(std::uint8_t group, std::uint16_t record) {
    std::uint32_t size = 0;
    if (pmm_record_size_get(group, record, &size) != PMM_OK) return {};
    std::vector<std::uint8_t> bytes(size);
    if (size && pmm_record_read(group, record, 0, static_cast<std::int32_t>(size), bytes.data()) != PMM_OK) return {};
    return bytes;
}

// The completed records of the group (open ones are not counted).
inline std::uint16_t GroupCount(std::uint8_t group) {
    std::uint16_t n = 0;
    for (std::uint16_t cursor = PMM_CURSOR_NONE; pmm_record_next(group, &cursor) == PMM_OK;) ++n;
    return n;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        cldr_store_init(&store_);
        srvcldr_settings_load(&store_);
    }
    void TearDown() override {
        cldr_store_ports_set(nullptr);
        pmm_stop();
    }
    // The store stopped and started again: settings and index loaded anew.
    void Restart() {
        pmm_stop();
        pmm_init();
        ASSERT_TRUE(pmm_started());
        cldr_store_init(&store_);
        srvcldr_settings_load(&store_);
        srvcldr_index_load(&store_);
    }
    CldrStore store_{};
};

}  // namespace cst
