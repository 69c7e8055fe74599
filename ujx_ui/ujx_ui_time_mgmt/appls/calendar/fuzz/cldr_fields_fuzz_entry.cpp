// The received-note save rule under arbitrary notes: the bytes become a
// real KMF message's payload with the note write's id, the message family
// unpacks it, and a note it takes is saved by the received-note rule. After
// the rule the note keeps the limits: texts within their lengths, a known
// icon, for a calendar note an end not before its start, a known repeat and
// a yearly birthday, for other classes a valid priority, a to-do state up to
// 7 and an undated note without alarm; the note packs again.
#include "cldr_fields_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "cldr_fields.h"
#include "cldr_icon.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool IconKnown(std::uint32_t icon) {
    srvcldr_icon_table_build();
    for (unsigned i = 0; i < CLDR_MAX_ICON_ENTRY_IDX; ++i)
        if (cldr_icon_table[i].icon == icon) return true;
    return false;
}

// The date and time as one number ordered as the rule compares them: year,
// month, day, hour, minute (each byte as it stands).
long long Key(std::uint16_t y, std::uint8_t mo, std::uint8_t d, std::uint8_t h, std::uint8_t mi) {
    return (((static_cast<long long>(y) * 256 + mo) * 256 + d) * 256 + h) * 256 + mi;
}
long long StartKey(const CldrNote& n) { return Key(n.start_year, n.start_month, n.start_day, n.start_hour, n.start_minute); }
long long EndKey(const CldrNote& n) { return Key(n.end_year, n.end_month, n.end_day, n.end_hour, n.end_minute); }

}  // namespace

int cldr_fields_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 20000) return 0;
    const auto length = static_cast<std::uint16_t>(size);
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (!m) return 0;
    if (size) std::memcpy(m, data, size);
    if (size > 1) m[1] = CLDR_NOTE_WRITE_REQ;
    CldrNote note{};
    const bool taken = cldr_kmf_note_write_req_unpack(m, &note);
    CM_KMFMes_Free(m);
    if (!taken) {
        cldr_note_write_req_clean(&note);
        return 0;
    }
    cldr_fields_save_received(&note);
    const std::uint16_t subject_max = note.category == 2 ? CLDR_SUBJECT_MAX_CLASS2 : CLDR_SUBJECT_MAX;
    Check(note.subject_length <= subject_max);
    Check(note.text1_length <= CLDR_TEXT1_MAX);
    Check(note.number_length <= CLDR_NUMBER_MAX);
    if (note.subject_length) Check(note.subject != nullptr);
    Check(IconKnown(note.icon));
    if (note.category == 0) {
        Check(note.start_hour < 24 && note.start_minute < 60);
        Check(note.end_hour < 24 && note.end_minute < 60);
        Check(EndKey(note) >= StartKey(note));
        switch (note.repeat) {
            case 0: case 24: case 168: case 336: case CLDR_REPEAT_MONTHLY: case CLDR_REPEAT_YEARLY: break;
            default: Check(false);
        }
        if (note.type == CLDR_TYPE_BIRTHDAY) Check(note.repeat == CLDR_REPEAT_YEARLY);
    } else {
        Check(note.priority == CLDR_PRIORITY_LOW || note.priority == CLDR_PRIORITY_NORMAL ||
              note.priority == CLDR_PRIORITY_HIGH);
        Check(note.todo_state <= CLDR_TODO_STATE_MAX);
        Check(note.type == CLDR_TYPE_UNDATED || note.type == CLDR_TYPE_MEETING);
        if (note.type == CLDR_TYPE_UNDATED) Check(note.alarm_lead == CLDR_NO_ALARM);
        Check(EndKey(note) == StartKey(note));
        Check(note.repeat == 0);
    }
    std::uint8_t* again = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &note);
    Check(again != nullptr);
    CM_KMFMes_Free(again);
    cldr_note_write_req_clean(&note);
    return 0;
}
