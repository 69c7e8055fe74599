// The cell broadcast application's topic records (group 0xA1) with their
// sequence counter, its settings record (group 0xA3, record 0) and the
// topic bit set helpers.
#include <algorithm>
#include <cstring>

#include "cb_internal.h"
#include "cb_mm.h"
#include "os_mem.h"
#include "pmm.h"
#include "sms_msg.h"

namespace {

// The highest sequence number given; "not yet known" until the stored
// topics are first looked at (and while there is none).
constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
// Deleting a topic does not lower this, so a deleted topic's number is not given again until the
// counter is next set up from the stored records.
std::uint32_t g_sequence_counter = kUnknown;

// Sets the counter up from the stored topics when it is not known yet.
bool CounterReady() {
    if (g_sequence_counter != kUnknown) return true;
    std::uint32_t highest = kUnknown;
    bool any = false;
    std::uint16_t cursor = PMM_CURSOR_NONE;
    std::uint8_t st;
    while ((st = pmm_record_next(CB_TOPIC_GROUP, &cursor)) == PMM_OK) {
        std::uint32_t sequence = 0;
        // Reads only the first four bytes of the record, so `sequence` must stay the first member
        // of CbTopicRecord.
        if (pmm_record_read(CB_TOPIC_GROUP, cursor, 0, sizeof sequence, &sequence) != PMM_OK) return false;
        // `highest` starts at the largest 32-bit value, which no number exceeds; `any` lets the
        // first record replace it.
        if (!any || sequence > highest) highest = sequence;
        any = true;
    }
    // PMM_INDEX_RANGE is the normal end of the walk. Any other status leaves the counter unknown,
    // so the next call scans again instead of numbering from a partial maximum.
    if (st != PMM_INDEX_RANGE) return false;
    // Stored numbers 3 and 7 give 7, and the next topic gets 8. With no topics the counter stays
    // 0xFFFFFFFF, and adding 1 wraps to 0, the first topic's number.
    g_sequence_counter = any ? highest : kUnknown;
    return true;
}

// A fresh block holding `record` with `sequence` (the permanent memory
// takes it over).
void* RecordBlock(const CbTopicRecord* record, std::uint32_t sequence) {
    auto* block = static_cast<CbTopicRecord*>(os_block_alloc(sizeof(CbTopicRecord)));
    if (!block) return nullptr;
    std::memcpy(block, record, sizeof *block);
    block->sequence = sequence;
    return block;
}

}  // namespace

void cb_detail::topic_counter_forget() { g_sequence_counter = kUnknown; }

std::uint8_t cb_topic_count(std::uint16_t* count) {
    return pmm_group_record_count_get(CB_TOPIC_GROUP, count) == PMM_OK ? 1 : 0;
}

std::uint8_t cb_record_read(std::uint16_t index, CbTopicRecord* record) {
    return pmm_record_read(CB_TOPIC_GROUP, index, 0, sizeof *record, record) == PMM_OK ? 1 : 0;
}

std::uint8_t cb_record_find(std::uint16_t topic, CbTopicRecord* record, std::uint16_t* index) {
    // Set before the walk so that each way of failing leaves 0xFFFF.
    if (index) *index = CB_RECORD_NONE;
    std::uint16_t cursor = PMM_CURSOR_NONE;
    while (pmm_record_next(CB_TOPIC_GROUP, &cursor) == PMM_OK) {
        CbTopicRecord r;
        // An unreadable record ends the search as not found, even if a later record holds the
        // topic.
        if (!cb_record_read(cursor, &r)) return 0;
        if (r.topic != topic) continue;
        if (record) *record = r;
        if (index) *index = cursor;
        return 1;
    }
    return 0;
}

std::uint8_t cb_topic_create(CbTopicRecord* record) {
    std::uint16_t count = 0;
    if (!cb_topic_count(&count) || count >= CB_TOPICS_MAX || !CounterReady()) return 0;
    const std::uint32_t sequence = g_sequence_counter + 1;
    void* block = RecordBlock(record, sequence);
    if (!block || pmm_record_create(CB_TOPIC_GROUP, block, sizeof(CbTopicRecord), nullptr) != PMM_OK) return 0;
    // Advanced only after the record exists: a refused create uses up no number and leaves the
    // caller's record as it was.
    g_sequence_counter = sequence;
    record->sequence = sequence;
    return 1;
}

std::uint8_t cb_topic_write(std::uint16_t index, CbTopicRecord* record, std::uint8_t renew) {
    // Without `renew` the number comes from the stored record, so whatever `record->sequence`
    // holds on entry is ignored and the topic keeps its place in creation order.
    std::uint32_t sequence = 0;
    if (renew) {
        if (!CounterReady()) return 0;
        sequence = g_sequence_counter + 1;
    } else if (pmm_record_read(CB_TOPIC_GROUP, index, 0, sizeof sequence, &sequence) != PMM_OK) {
        return 0;
    }
    void* block = RecordBlock(record, sequence);
    if (!block || pmm_record_write(CB_TOPIC_GROUP, index, block, sizeof(CbTopicRecord)) != PMM_OK) return 0;
    if (renew) g_sequence_counter = sequence;
    record->sequence = sequence;
    return 1;
}

std::uint8_t cb_topic_delete(std::uint16_t index) {
    return pmm_record_delete(CB_TOPIC_GROUP, index) == PMM_OK ? 1 : 0;
}

std::uint8_t cb_topic_is_selected(std::uint16_t topic) {
    CbTopicRecord record;
    // `record` is filled only when the find answers 1. An unselected topic record does not settle
    // the matter, as the SIM topics can still make the answer 1.
    if (cb_record_find(topic, &record, nullptr) && record.selected) return 1;
    return cbmm_sim_topic_has(topic);
}

std::uint8_t cb_topic_list(std::uint16_t** indexes, CbTopicSet* selected, std::uint16_t* count) {
    *indexes = nullptr;
    *count = 0;
    std::uint16_t n = 0;
    if (!cb_topic_count(&n)) {
        if (selected) cb_set_init(selected, 0);
        return 0;
    }
    if (selected) cb_set_init(selected, n);
    if (!n) return 1;
    auto* array = static_cast<std::uint16_t*>(sms_buf_alloc(n * sizeof(std::uint16_t)));
    auto discard = [&](std::uint8_t result) {
        sms_buf_free(array);
        if (selected) cb_set_free(selected);
        return result;
    };
    // `entries` below has room for 20, so a larger count is refused before the sort. A set whose
    // size is not `n` could not take the bits set at the end.
    if (!array || n > CB_TOPICS_MAX || (selected && selected->size != n)) return discard(0);

    struct Entry {
        std::uint32_t sequence;
        std::uint16_t index;
        bool selected;
    };
    Entry entries[CB_TOPICS_MAX];
    std::uint16_t got = 0;
    std::uint16_t cursor = PMM_CURSOR_NONE;
    while (got < n) {
        const std::uint8_t st = pmm_record_next(CB_TOPIC_GROUP, &cursor);
        if (st == PMM_INDEX_RANGE) break;
        if (st != PMM_OK) return discard(0);
        CbTopicRecord record;
        if (!cb_record_read(cursor, &record)) return discard(1);
        // Past every entry of a larger sequence number: equal numbers keep
        // their record order.
        std::uint16_t at = got;
        // Records 0, 1, 2 with numbers 5, 2, 5: record 1 moves ahead of record 0 and record 2
        // stays last, giving 1, 0, 2.
        while (at > 0 && entries[at - 1].sequence > record.sequence) {
            entries[at] = entries[at - 1];
            --at;
        }
        entries[at] = {record.sequence, cursor, record.selected != 0};
        ++got;
    }
    if (got < n) return discard(0);
    for (std::uint16_t i = 0; i < n; ++i) {
        array[i] = entries[i].index;
        // Bit `i` stands for position `i` of the sorted array, not for a record index.
        if (selected && entries[i].selected) cb_set_add(selected, i);
    }
    *indexes = array;
    *count = n;
    return 1;
}

std::uint8_t cb_settings_write(std::uint32_t settings, const CbLanguageSelection* languages) {
    // The whole record is replaced in one write: a refused write keeps the
    // settings stored before.
    auto* block = static_cast<CbSettingsRecord*>(os_block_alloc(sizeof(CbSettingsRecord)));
    if (!block) return 0;
    block->settings = settings;
    std::memcpy(block->bitmap, languages->bitmap, sizeof block->bitmap);
    block->zero = 0;
    return pmm_record_write(CB_SETTINGS_GROUP, 0, block, sizeof(CbSettingsRecord)) == PMM_OK ? 1 : 0;
}

std::uint8_t cb_settings_read(std::uint32_t* settings, CbLanguageSelection* languages) {
    CbSettingsRecord record;
    if (pmm_record_read(CB_SETTINGS_GROUP, 0, 0, sizeof record, &record) != PMM_OK) {
        record.settings = 1;
        record.bitmap[0] = 1;
        record.bitmap[1] = record.bitmap[2] = 0;
    }
    if (settings) *settings = record.settings;
    if (languages) {
        std::memcpy(languages->bitmap, record.bitmap, sizeof languages->bitmap);
        std::uint8_t n = 0;
        // Bit 0 is copied but not counted, and neither are bits 17 to 23. A bitmap of 0x07, 0x80,
        // 0x01 has bits 0, 1, 2, 15 and 16 set and gives 4.
        for (unsigned k = 1; k <= 16; ++k) n = static_cast<std::uint8_t>(n + (record.bitmap[k / 8] >> (k % 8) & 1));
        languages->count = n;
    }
    return 1;
}

void cb_topic_set_copy(CbTopicSet* destination, const CbTopicSet* source) {
    // The old bits are released first, so `destination` must already be an initialised set and
    // must not be `source` itself.
    cb_set_free(destination);
    cb_set_init(destination, source->size);
    if (destination->size) std::memcpy(destination->bits, source->bits, (source->size + 7u) / 8u);
}

std::uint8_t cb_topic_set_equal(const CbTopicSet* a, const CbTopicSet* b) {
    if (a->size != b->size) return 0;
    // Whole bytes are compared, so the unused bits of the last byte take part too: size 10 takes 2
    // bytes, 6 bits of them unused.
    return a->size == 0 || std::memcmp(a->bits, b->bits, (a->size + 7u) / 8u) == 0 ? 1 : 0;
}
