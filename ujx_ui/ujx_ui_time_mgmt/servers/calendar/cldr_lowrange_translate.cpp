// The low-range note record and the translations between the low-range and
// the high-range messages.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cldr_lowrange.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "time_lib.h"

namespace {

// A meeting saved with 0x01 gets kIconMeeting, while a type 1 record from 0x40 becomes a note of
// type 0x0200 with kIconNote.
constexpr std::uint32_t kIconMeeting = 0x8000005E, kIconCall = 0x8000005D, kIconBirthday = 0x8000005C,
                        kIconReminder = 0x8000005F, kIconNote = 0x80000084;
// kTypeNote has a record form (as type 1) but no typed layout. kTypeEmpty marks the save that
// stands for a record that could not be taken.
constexpr std::uint16_t kTypeNote = 0x0200, kTypeEmpty = 0x0100;
// None in the 32-bit high-range fields. The low-range lead has its own 16-bit none, 0xFFFF, which
// LeadOf16 widens to this.
constexpr std::uint32_t kNone32 = 0xFFFFFFFF;

// Null means either nothing to copy or no memory; TakeTexts tells the two apart by the length. The
// new block belongs to the caller.
template <typename T>
T* Copy(const T* from, std::uint32_t count) {
    if (!from || count == 0) return nullptr;
    auto* to = static_cast<T*>(os_block_alloc(count * sizeof(T)));
    if (to) std::memcpy(to, from, count * sizeof(T));
    return to;
}

// Built byte by byte, so neither the alignment of p nor the byte order of the host matters.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void PutLe16(std::uint8_t* p, std::uint16_t v) { p[0] = v & 0xFF, p[1] = v >> 8; }
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> 8 * i);
}

// A save with the fields every translated save shares.
CldrNote* NewSave(std::uint8_t transaction, std::uint32_t note_id) {
    // The caller owns the note. What is set here are defaults that the callers overwrite where
    // their layout has a value.
    CldrNote* n = cldr_note_write_req_new();
    if (!n) return nullptr;
    n->transaction = transaction;
    n->message = CLDR_NOTE_WRITE_REQ;
    n->category = 0;
    n->note_id = note_id;
    n->reserved8 = kNone32;
    n->priority = 0x20;
    n->todo_state = 0;
    n->birth_year = 0xFFFF;
    // These two stay as they are for a reminder saved with 0x07, whose layout has no alarm field.
    // Meetings and calls replace the lead, birthdays replace both.
    n->alarm_lead = kNone32;
    n->alarm_option = kNone32;
    return n;
}

void SetStart(CldrNote* n, std::uint16_t y, std::uint8_t mo, std::uint8_t d, std::uint8_t h, std::uint8_t mi) {
    n->start_year = y, n->start_month = mo, n->start_day = d, n->start_hour = h, n->start_minute = mi;
}
void SetEnd(CldrNote* n, std::uint16_t y, std::uint8_t mo, std::uint8_t d, std::uint8_t h, std::uint8_t mi) {
    n->end_year = y, n->end_month = mo, n->end_day = d, n->end_hour = h, n->end_minute = mi;
}
// Used for typed calls and birthdays. Typed meetings and reminders get an end equal to their
// start, as does every save made from a note record.
void EndNone(CldrNote* n) { SetEnd(n, 0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF); }

// 0xFFFF becomes 0xFFFFFFFF; without this, none would read as a lead of 65535 minutes. Other
// values pass unchanged, so 15 stays 15.
std::uint32_t LeadOf16(std::uint16_t lead) { return lead == CLDR_LR_LEAD_NONE ? kNone32 : lead; }

// A birthday's alarm and start time from its alarm value and flag.
void BirthdayAlarm(CldrNote* n, std::uint32_t value, std::uint8_t flag) {
    std::uint32_t lead = 0;
    std::uint8_t h = 0xFF, m = 0xFF;
    // This writes the start hour and minute, so it has to run after SetStart, which would
    // overwrite them. Value 53998 gives lead 0 and 09:00.
    if (cldr_lr_birthday_alarm_of(value, &lead, &h, &m)) {
        n->alarm_lead = lead;
        n->start_hour = h, n->start_minute = m;
    } else {
        n->alarm_lead = kNone32;
        n->start_hour = n->start_minute = 0xFF;
    }
    // Option 0 stands for a set flag. The reply side reads it the same way round, turning option 0
    // back into flag 1.
    n->alarm_option = flag ? 0 : kNone32;
}

// Copies the parts into blocks the note owns, so the caller still has to clean the record they
// came from. The lengths are narrowed to the note's fields; the callers pass 8-bit lengths, which
// fit.
bool TakeTexts(CldrNote* n, const ucs2_char* subject, std::uint32_t ns, const ucs2_char* number, std::uint32_t nn,
               const std::uint8_t* block, std::uint32_t nb) {
    n->subject_length = static_cast<std::uint16_t>(ns);
    n->number_length = static_cast<std::uint8_t>(nn);
    n->block_length = static_cast<std::uint8_t>(nb);
    n->subject = Copy(subject, ns);
    n->number = Copy(number, nn);
    n->block = Copy(block, nb);
    // A part of length 0 counts as taken, while a part with a length needs its block. On false the
    // note can hold some of the copies and lengths without text, so the callers free the whole
    // note.
    return (!ns || n->subject) && (!nn || n->number) && (!nb || n->block);
}

// The save of a note record (0x40): empty (type 0x0100) unless the lengths
// agree and the record reads.
CldrNote* SaveOfRecord(const cldr_lr_note_record_write_req* r, std::uint32_t new_note_id) {
    // The fallback is made first: from here on, a bad record or a lack of memory still has an
    // empty save to return. The real save is built separately in s.
    CldrNote* n = NewSave(r->transaction, new_note_id);
    if (!n) return nullptr;
    // The empty save carries zeros where NewSave put its none values.
    n->priority = 0, n->birth_year = 0, n->alarm_lead = 0, n->alarm_option = 0, n->reserved8 = 0;
    n->type = kTypeEmpty;
    // Byte 12 is the record's own length byte. The size test comes first so that this byte exists
    // before it is read. A record sent as 30 bytes that states 28 is not taken.
    if (r->record_length <= 15 || r->record_length != r->record[12]) {
        std::fprintf(stderr, "cldr_lowrange: record of %u bytes, its own length %u: not taken\n", r->record_length,
                     r->record_length > 12 ? r->record[12] : 0);
        return n;
    }
    CldrLrNoteRecord rec{};
    // On failure the read leaves rec zeroed with no blocks, so returning without a clean loses
    // nothing.
    if (!cldr_lr_note_record_read(r->record, r->record_length, &rec)) return n;
    time_date date{};
    time_of_day time{};
    // The start is signed, counted from 2050, so earlier dates are negative: -86400 is 2049-12-31
    // 00:00.
    DateTime_From2050(rec.start, &date, &time);
    CldrNote* s = NewSave(r->transaction, new_note_id);
    if (!s) {
        // From a successful read onwards rec owns its text blocks, so this exit has to release
        // them too.
        cldr_lr_note_record_clean(&rec);
        return n;
    }
    SetStart(s, date.year, date.month, date.day, time.hours, time.minutes);
    SetEnd(s, date.year, date.month, date.day, time.hours, time.minutes);
    s->repeat = rec.repeat;
    bool ok = true;
    switch (rec.type) {
    case CLDR_LR_TYPE_MEETING:
        // Type 1 turns into the high-range type 0x0200 here, and cldr_lr_record_of turns 0x0200
        // back into 1, so the type survives a write and a read by record.
        s->type = kTypeNote, s->icon = kIconNote, s->alarm_lead = LeadOf16(static_cast<std::uint16_t>(rec.alarm));
        ok = TakeTexts(s, rec.subject, rec.subject_length, nullptr, 0, rec.block, rec.block_length);
        break;
    case CLDR_LR_TYPE_CALL:
        s->type = CLDR_LR_TYPE_CALL, s->icon = kIconCall, s->alarm_lead = LeadOf16(static_cast<std::uint16_t>(rec.alarm));
        ok = TakeTexts(s, rec.subject, rec.subject_length, rec.number, rec.number_length, nullptr, 0);
        break;
    case CLDR_LR_TYPE_BIRTHDAY:
        // Replaces the repeat taken from the record: a birthday is saved with 0xFFFF, as in the
        // typed save 0x05.
        s->type = CLDR_LR_TYPE_BIRTHDAY, s->icon = kIconBirthday, s->repeat = 0xFFFF;
        BirthdayAlarm(s, rec.alarm, rec.alarm_flag);
        // The start year is raised to at least 2002 while the birth year stays as sent: a record
        // dated 1975 starts in 2002. It has to follow SetStart, which sets the unraised year.
        s->start_year = std::max<std::uint16_t>(date.year, 2002);
        s->birth_year = rec.birth_year;
        ok = TakeTexts(s, rec.subject, rec.subject_length, nullptr, 0, nullptr, 0);
        break;
    // This can be nothing but type 8, since the read refuses types other than 1, 2, 4 and 8.
    default:
        s->type = CLDR_LR_TYPE_REMINDER, s->icon = kIconReminder, s->alarm_lead = LeadOf16(static_cast<std::uint16_t>(rec.alarm));
        ok = TakeTexts(s, rec.subject, rec.subject_length, nullptr, 0, nullptr, 0);
        break;
    }
    cldr_lr_note_record_clean(&rec);
    if (!ok) {
        // Without memory for the texts the half-filled save is dropped and the empty one goes out
        // in its place.
        cldr_note_write_req_free(&s);
        return n;
    }
    // The real save is complete, so the fallback is released; exactly one of the two leaves this
    // function.
    cldr_note_write_req_free(&n);
    return s;
}

// Takes over the note and frees it whether or not the pack gave a payload. A null note passes
// through as a null request.
std::uint8_t* PackSave(CldrNote* n) {
    if (!n) return nullptr;
    std::uint8_t* m = cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, n);
    cldr_note_write_req_free(&n);
    return m;
}

// 0xB3 for a step (0x11 next, 0x13 previous) through the server's list.
std::uint8_t* StepRequest(std::uint8_t transaction, bool next, std::uint16_t id, std::uint16_t year, std::uint8_t month,
                          std::uint8_t day, const CldrLrState* state) {
    // A missing state counts as an empty list: no loop below then reads the list, and the position
    // comes out as 0.
    const std::uint16_t count = state ? state->list_count : 0;
    // Whether entry i has a type the low range can show. Without a type list each entry reads as
    // type 0 and is skipped, so no note is found.
    const auto typed = [&](unsigned i) {
        const std::uint16_t t = state->list_types ? state->list_types[i] : 0;
        return t == 1 || t == 2 || t == 4 || t == 8 || t == kTypeNote;
    };
    std::uint32_t at = count;  // the given note, or the end
    // Looks up the given note. If its id is not in the list, at keeps the value count, which the
    // next test relies on.
    if (id != CLDR_LR_ID_NONE) {
        for (unsigned i = 0; i < count; ++i)
            if (state->list_ids && state->list_ids[i] == id) {
                at = i;
                break;
            }
    }
    std::uint32_t position = count;  // past the end: nothing found
    // An unknown id finds nothing in either direction. Without this case a step back would start
    // from the end and answer with the last note of the list.
    if (id != CLDR_LR_ID_NONE && at == count) {
        position = count;
    } else if (next) {
        // Starts behind the given note, or at the front for 0xFFFE. With ids 5, 6, 7 of types 1,
        // 0x0100, 8, the step from 5 skips 6 and gives position 2.
        for (std::uint32_t i = id == CLDR_LR_ID_NONE ? 0 : at + 1; i < count; ++i)
            if (typed(i)) {
                position = i;
                break;
            }
    } else {
        // The test comes before the decrement, so the scan begins one before at and stops after
        // entry 0 without the unsigned index wrapping. For 0xFFFE it begins at the last entry.
        for (std::uint32_t i = at; i-- > 0;)
            if (typed(i)) {
                position = i;
                break;
            }
    }
    cldr_note_read_at_req r{};
    r.transaction = transaction;
    // The position is an index into the list the server passed in. It is at most list_count, so it
    // fits 16 bits.
    r.position = static_cast<std::uint16_t>(position);
    r.year = year, r.month = month, r.day = day;
    // This has to match the order that cldr_lr_list_query gives for the same year. In a list of
    // another order the index would point to a different note.
    r.order = year == 0xFFFF ? 0 : 1;
    r.category = 0;
    return cldr_kmf_note_read_at_req_pack(CLDR_NOTE_READ_AT_REQ, &r);
}

// Unpacks and logs a refusal. The log reads payload[1], so callers first check that two bytes are
// there. A refused record is zeroed and needs no clean.
template <typename R, typename F>
bool Take(const std::uint8_t* payload, R* r, F unpack) {
    if (!unpack(payload, r)) {
        std::fprintf(stderr, "cldr_lowrange: request 0x%02X refused\n", payload[1]);
        return false;
    }
    return true;
}

// Passes on the statuses the low-range reply may carry and folds the rest into failed. With the
// kept set {0, 2, 3}, status 2 stays and status 5 becomes failed.
std::uint8_t Map(std::uint8_t status, std::initializer_list<std::uint8_t> kept) {
    for (std::uint8_t k : kept)
        if (k == status) return status;
    return CLDR_STATUS_FAILED;
}

// Cuts an id to 16 bits, so 0x12345 gives 0x2345. Where a cut id must not pass for another note,
// the caller tests the full id itself.
std::uint16_t Low(std::uint32_t id) { return static_cast<std::uint16_t>(id & 0xFFFF); }

// Shortens by length and copies nothing: 300 units with a maximum of 255 give length 255 on the
// same text. The maximum must fit 8 bits.
ucs2_char* Cut(const ucs2_char* from, std::uint32_t n, std::uint32_t max, std::uint8_t* length) {
    *length = static_cast<std::uint8_t>(std::min(n, max));
    // The record borrows the note's text. It may be packed or written, but cleaning it would free
    // memory that the note still owns.
    return const_cast<ucs2_char*>(from);
}

}  // namespace

// ---- Conversions ----

std::uint32_t cldr_lr_birthday_alarm_value(std::uint32_t lead, std::uint8_t hour, std::uint8_t minute) {
    // 71582788 is the largest lead whose seconds fit 32 bits (4294967280). The none lead
    // 0xFFFFFFFF and the unset hour 0xFF fail these tests too and give no alarm.
    if (lead > 71582788 || hour > 23 || minute > 59) return CLDR_LR_BIRTHDAY_NO_ALARM;
    // Lead 0 at 09:00 gives 86398 - 32400 = 53998, and a lead of 1440 gives 140398. A negative
    // step in between wraps and is brought back by the final addition.
    return lead * 60 - hour * 3600u - minute * 60u + 86398u;
}

// Undoes the value above, but with the lead in whole days: what is left over moves into the time.
// Lead 600 at 09:00 gives 89998, which reads back as lead 1440 at 23:00, the same moment on the
// day before.
bool cldr_lr_birthday_alarm_of(std::uint32_t value, std::uint32_t* lead, std::uint8_t* hour, std::uint8_t* minute) {
    if (value == CLDR_LR_BIRTHDAY_NO_ALARM) return false;
    // One is added here but two below. Midnight with lead 0 is 86398: adding two would make it a
    // full day, while adding one keeps it at day 0.
    const std::uint32_t days = static_cast<std::uint32_t>((std::uint64_t{value} + 1) / 86400);
    // Value 53998 plus 2 is 54000, and 86400 - 54000 = 32400 seconds is 540 minutes, or 09:00. The
    // outer remainder turns a full 86400 into 0, so midnight reads as 00:00 and not 24:00.
    const std::uint32_t minutes = ((86400 - (std::uint64_t{value} + 2) % 86400) % 86400) / 60;
    *lead = days * 1440;
    *hour = static_cast<std::uint8_t>(minutes / 60);
    *minute = static_cast<std::uint8_t>(minutes % 60);
    return true;
}

std::uint16_t cldr_lr_lead_of(std::uint32_t lead, std::uint32_t alarm_option) {
    // None has to be tested before the size, because 0xFFFFFFFF would otherwise count as a long
    // lead. Alarm option 0 gives none whatever the lead is.
    if (lead == kNone32 || alarm_option == 0) return CLDR_LR_LEAD_NONE;
    // A lead of 70000 minutes becomes 0xFFFE, while 15 is sent as 15.
    if (lead >= 65535) return CLDR_LR_LEAD_LONG;
    return static_cast<std::uint16_t>(lead);
}

// ---- The note record ----

std::uint32_t cldr_lr_note_record_size(const CldrLrNoteRecord* r) {
    if (!r) return 0;
    switch (r->type) {
    case 1: return CLDR_LR_RECORD_FIXED + 2 + 2u * r->subject_length + r->block_length;
    case 2: return CLDR_LR_RECORD_FIXED + 2 + 2u * r->number_length + 2u * r->subject_length;
    case 4: return CLDR_LR_RECORD_FIXED + 4 + 2u * r->subject_length;
    case 8: return CLDR_LR_RECORD_FIXED + 2 + 2u * r->subject_length;
    // A size of 0 marks a type without a record, and the write below refuses on it.
    default: return 0;
    }
}

namespace {
void PutUnits(std::uint8_t* p, const ucs2_char* u, std::uint32_t n) {
    // A null text with a length is written as zero units, so the record keeps the size its lengths
    // state.
    for (std::uint32_t i = 0; i < n; ++i) PutLe16(p + 2 * i, u ? u[i] : 0);
}
bool GetUnits(const std::uint8_t* p, std::uint32_t n, ucs2_char** out) {
    *out = nullptr;
    // An empty text succeeds with a null pointer, so false is left to mean a failed allocation.
    if (n == 0) return true;
    *out = static_cast<ucs2_char*>(os_block_alloc(n * sizeof(ucs2_char)));
    if (!*out) return false;
    for (std::uint32_t i = 0; i < n; ++i) (*out)[i] = Le16(p + 2 * i);
    return true;
}
}  // namespace

std::uint32_t cldr_lr_note_record_write(const CldrLrNoteRecord* r, std::uint8_t* out, std::uint32_t cap) {
    const std::uint32_t size = cldr_lr_note_record_size(r);
    // The size covers the head and all parts of the type, so this one test keeps every write below
    // inside out. It also catches a null record and an unknown type, which both have size 0.
    if (size == 0 || !out || cap < size) return 0;
    // Bytes 0 to 3 and 16 to 19 belong to no field here. Clearing first keeps old buffer contents
    // out of the message.
    std::memset(out, 0, size);
    PutLe32(out + 4, static_cast<std::uint32_t>(r->start));
    PutLe32(out + 8, r->alarm);
    // Taken from the record, not computed, so the caller has to set it first, as cldr_lr_record_of
    // does.
    out[12] = r->length;
    out[13] = r->type;
    PutLe16(out + 14, r->repeat);
    std::uint8_t* p = out + 20;
    switch (r->type) {
    case 1:
        p[0] = r->subject_length, p[1] = r->block_length;
        PutUnits(p + 2, r->subject, r->subject_length);
        // The subject is counted in units of two bytes, so the block starts at twice the subject
        // length behind the head.
        if (r->block_length) std::memcpy(p + 2 + 2 * r->subject_length, r->block, r->block_length);
        break;
    case 2:
        // In the record the number comes before the subject, in the lengths and in the texts. The
        // typed call layout has them the other way round.
        p[0] = r->number_length, p[1] = r->subject_length;
        PutUnits(p + 2, r->number, r->number_length);
        PutUnits(p + 2 + 2 * r->number_length, r->subject, r->subject_length);
        break;
    case 4:
        PutLe16(p, r->birth_year);
        p[2] = r->alarm_flag, p[3] = r->subject_length;
        PutUnits(p + 4, r->subject, r->subject_length);
        break;
    default:
        p[0] = r->subject_length, p[1] = 0;
        PutUnits(p + 2, r->subject, r->subject_length);
        break;
    }
    return size;
}

bool cldr_lr_note_record_read(const std::uint8_t* b, std::uint32_t n, CldrLrNoteRecord* r) {
    if (!r) return false;
    // Zeroed before the first test, so the early refusals also leave an empty record. Nothing is
    // freed here: a record that still owns blocks must be cleaned before it is passed in.
    std::memset(r, 0, sizeof *r);
    // 22 bytes are the fixed part plus the two-byte head of types 1, 2 and 8, so p[0] and p[1]
    // exist for each type.
    if (!b || n < CLDR_LR_RECORD_FIXED + 2) return false;
    r->start = static_cast<std::int32_t>(Le32(b + 4));
    r->alarm = Le32(b + 8);
    r->length = b[12];
    r->type = b[13];
    r->repeat = Le16(b + 14);
    const std::uint8_t* p = b + 20;
    bool ok = true;
    switch (r->type) {
    case 1: r->subject_length = p[0], r->block_length = p[1]; break;
    case 2: r->number_length = p[0], r->subject_length = p[1]; break;
    case 4:
        // A birthday has a four-byte head, so p[3] needs 24 bytes, two more than the test above
        // ensured.
        if (n < CLDR_LR_RECORD_FIXED + 4) ok = false;
        else r->birth_year = Le16(p), r->alarm_flag = p[2], r->subject_length = p[3];
        break;
    case 8: r->subject_length = p[0]; break;
    default: ok = false; break;
    }
    // The claimed lengths are checked before anything is allocated or copied. A type 8 record that
    // claims 10 units needs 42 bytes; with 41 it is refused, while extra bytes at the end are
    // accepted.
    if (!ok || cldr_lr_note_record_size(r) > n) {
        std::fprintf(stderr, "cldr_lowrange: note record of %u bytes refused\n", n);
        std::memset(r, 0, sizeof *r);
        return false;
    }
    switch (r->type) {
    case 1:
        ok = GetUnits(p + 2, r->subject_length, &r->subject);
        if (ok && r->block_length) {
            r->block = static_cast<std::uint8_t*>(os_block_alloc(r->block_length));
            ok = r->block != nullptr;
            if (ok) std::memcpy(r->block, p + 2 + 2 * r->subject_length, r->block_length);
        }
        break;
    case 2:
        // The subject is not tried once the number has failed. Its pointer is then still null from
        // the clearing at the top.
        ok = GetUnits(p + 2, r->number_length, &r->number) &&
             GetUnits(p + 2 + 2 * r->number_length, r->subject_length, &r->subject);
        break;
    case 4: ok = GetUnits(p + 4, r->subject_length, &r->subject); break;
    default: ok = GetUnits(p + 2, r->subject_length, &r->subject); break;
    }
    if (!ok) {
        // Releases what was allocated before the failure and zeroes the record again.
        cldr_lr_note_record_clean(r);
        return false;
    }
    return true;
}

// For records that own their blocks, as cldr_lr_note_record_read fills them. The record inside
// cldr_lr_record_of borrows a note's texts and must not come here.
void cldr_lr_note_record_clean(CldrLrNoteRecord* r) {
    if (!r) return;
    os_block_dealloc(r->subject);
    os_block_dealloc(r->number);
    os_block_dealloc(r->block);
    std::memset(r, 0, sizeof *r);
}

// ---- Requests ----

bool cldr_lr_list_query(const std::uint8_t* payload, CldrLrListQuery* q) {
    if (!payload || !q || kmf_payload_available(payload) < 2) return false;
    const std::uint8_t id = payload[1];
    std::uint16_t year = 0;
    std::uint8_t month = 0, day = 0;
    if (id == CLDR_LR_NOTE_NEXT_REQ || id == CLDR_LR_NOTE_PREV_REQ) {
        // 0x11 and 0x13 have the same field list, so one record and one unpack serve both.
        cldr_lr_note_next_req r{};
        if (!cldr_kmf_lr_note_next_req_unpack(payload, &r)) return false;
        year = r.year, month = r.month, day = r.day;
    } else if (id == CLDR_LR_NOTE_RECORD_READ_REQ) {
        cldr_lr_note_record_read_req r{};
        if (!cldr_kmf_lr_note_record_read_req_unpack(payload, &r)) return false;
        // 0x3E carries no date, so it steps through the list of all notes.
        year = 0xFFFF;
    } else {
        return false;
    }
    *q = CldrLrListQuery{year, month, day, static_cast<std::uint8_t>(year == 0xFFFF ? 0 : 1), 0};
    return true;
}

// Not just a lookup for the server: the requests that share one shape take their high-range id
// from here when they are packed.
std::uint8_t cldr_lr_high_id(std::uint8_t low) {
    switch (low) {
    case 0x01: case 0x03: case 0x05: case 0x07: case 0x40: return CLDR_NOTE_WRITE_REQ;
    case 0x0B: return CLDR_NOTE_DELETE_REQ;
    case 0x0F: return CLDR_DATE_FIND_REQ;
    case 0x11: case 0x13: case 0x3E: return CLDR_NOTE_READ_AT_REQ;
    case 0x19: return CLDR_NOTE_READ_REQ;
    case 0x1F: return CLDR_AUTO_DELETE_SET_REQ;
    case 0x21: return CLDR_AUTO_DELETE_GET_REQ;
    case 0x23: return CLDR_DATE_FORMAT_SET_REQ;
    case 0x25: return CLDR_DATE_FORMAT_GET_REQ;
    case 0x27: return CLDR_WEEK_START_SET_REQ;
    case 0x29: return CLDR_WEEK_START_GET_REQ;
    case 0x2B: return CLDR_OLD_NOTES_DELETE_REQ;
    case 0x31: return CLDR_NOTE_ID_REQ;
    case 0x34: return CLDR_NOTE_CHECK_REQ;
    case 0x36: return CLDR_ALARM_DONE_REQ;
    case 0x3A: return CLDR_NOTE_IDS_REQ;
    case 0x42: return CLDR_NOTES_DELETE_ALL_REQ;
    case 0x44: return CLDR_NOTE_LIST_REQ;
    default: return 0;
    }
}

CldrNote* cldr_lr_note_from_save(const std::uint8_t* payload, std::uint32_t new_note_id) {
    if (!payload || kmf_payload_available(payload) < 2) return nullptr;
    CldrNote* n = nullptr;
    switch (payload[1]) {
    case CLDR_LR_MEETING_WRITE_REQ: {
        CldrLrMeeting r{};
        if (!Take(payload, &r, cldr_kmf_lr_meeting_write_req_unpack)) return nullptr;
        // A typed save names its note in the message. new_note_id is used for a record save alone,
        // since the record has no id field.
        n = NewSave(r.transaction, r.note_id);
        if (n) {
            n->type = CLDR_LR_TYPE_MEETING, n->icon = kIconMeeting, n->alarm_lead = LeadOf16(r.alarm_lead);
            SetStart(n, r.year, r.month, r.day, r.hour, r.minute);
            SetEnd(n, r.year, r.month, r.day, r.hour, r.minute);
            n->repeat = r.repeat;
            // n is returned below, so the free has to leave it null for a lack of memory to come
            // out as no save.
            if (!TakeTexts(n, r.subject, r.subject_length, nullptr, 0, r.block, r.block_length)) cldr_note_write_req_free(&n);
        }
        // The note holds copies by now, so the unpacked record is released on the good and on the
        // failed path.
        cldr_lr_meeting_clean(&r);
        return n;
    }
    case CLDR_LR_CALL_WRITE_REQ: {
        CldrLrCall r{};
        if (!Take(payload, &r, cldr_kmf_lr_call_write_req_unpack)) return nullptr;
        n = NewSave(r.transaction, r.note_id);
        if (n) {
            n->type = CLDR_LR_TYPE_CALL, n->icon = kIconCall, n->alarm_lead = LeadOf16(r.alarm_lead);
            SetStart(n, r.year, r.month, r.day, r.hour, r.minute);
            EndNone(n);
            n->repeat = r.repeat;
            if (!TakeTexts(n, r.subject, r.subject_length, r.number, r.number_length, nullptr, 0)) cldr_note_write_req_free(&n);
        }
        cldr_lr_call_clean(&r);
        return n;
    }
    case CLDR_LR_BIRTHDAY_WRITE_REQ: {
        CldrLrBirthdaySave r{};
        if (!Take(payload, &r, cldr_kmf_lr_birthday_write_req_unpack)) return nullptr;
        n = NewSave(r.transaction, r.note_id);
        if (n) {
            n->type = CLDR_LR_TYPE_BIRTHDAY, n->icon = kIconBirthday;
            // 0 and 0xFFFF both mean that no birth year was given.
            const bool year = r.birth_year != 0 && r.birth_year != 0xFFFF;
            // Birth year 1975 gives start year 2002 and 2010 gives 2010; without a birth year the
            // start year is 0xFFFF. The time stays unset until BirthdayAlarm fills it in.
            SetStart(n, year ? std::max<std::uint16_t>(r.birth_year, 2002) : 0xFFFF, r.month, r.day, 0xFF, 0xFF);
            n->birth_year = year ? r.birth_year : 0xFFFF;
            BirthdayAlarm(n, r.alarm_value, r.alarm_flag);
            EndNone(n);
            n->repeat = 0xFFFF;
            if (!TakeTexts(n, r.subject, r.subject_length, nullptr, 0, nullptr, 0)) cldr_note_write_req_free(&n);
        }
        cldr_lr_birthday_save_clean(&r);
        return n;
    }
    case CLDR_LR_REMINDER_WRITE_REQ: {
        CldrLrReminder r{};
        if (!Take(payload, &r, cldr_kmf_lr_reminder_write_req_unpack)) return nullptr;
        n = NewSave(r.transaction, r.note_id);
        if (n) {
            n->type = CLDR_LR_TYPE_REMINDER, n->icon = kIconReminder;
            // The reminder layout has a date but no time, so hour and minute are marked unset in
            // start and end.
            SetStart(n, r.year, r.month, r.day, 0xFF, 0xFF);
            SetEnd(n, r.year, r.month, r.day, 0xFF, 0xFF);
            n->repeat = r.repeat;
            if (!TakeTexts(n, r.subject, r.subject_length, nullptr, 0, nullptr, 0)) cldr_note_write_req_free(&n);
        }
        cldr_lr_reminder_clean(&r);
        return n;
    }
    case CLDR_LR_NOTE_RECORD_WRITE_REQ: {
        cldr_lr_note_record_write_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_note_record_write_req_unpack)) return nullptr;
        // A record that cannot be read still gives a save, of type 0x0100. Null here means no
        // memory, whereas a typed save gives null for a refused payload as well.
        n = SaveOfRecord(&r, new_note_id);
        cldr_lr_note_record_write_req_clean(&r);
        return n;
    }
    default: return nullptr;
    }
}

std::uint8_t* cldr_lr_request_translate(const std::uint8_t* payload, const CldrLrState* state) {
    if (!payload || kmf_payload_available(payload) < 2) return nullptr;
    const std::uint8_t id = payload[1];
    switch (id) {
    case 0x01: case 0x03: case 0x05: case 0x07: case 0x40:
        // The one place where new_note_id enters; without a state it is 0. PackSave then takes
        // over the note.
        return PackSave(cldr_lr_note_from_save(payload, state ? state->new_note_id : 0));
    case 0x0B: {
        cldr_lr_note_delete_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_note_delete_req_unpack)) return nullptr;
        cldr_note_delete_req h{};
        h.transaction = r.transaction, h.note_id = r.note_id, h.reserved8 = kNone32;
        return cldr_kmf_note_delete_req_pack(CLDR_NOTE_DELETE_REQ, &h);
    }
    case 0x0F: {
        cldr_lr_date_find_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_date_find_req_unpack)) return nullptr;
        cldr_date_find_req h{};
        // 0x000F is 1, 2, 4 and 8 together, which are the four typed low-range kinds.
        h.transaction = r.transaction, h.year = r.year, h.month = r.month, h.day = r.day, h.type_mask = 0x000F;
        return cldr_kmf_date_find_req_pack(CLDR_DATE_FIND_REQ, &h);
    }
    case 0x11: case 0x13: {
        cldr_lr_note_next_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_note_next_req_unpack)) return nullptr;
        return StepRequest(r.transaction, id == 0x11, r.note_id, r.year, r.month, r.day, state);
    }
    case 0x3E: {
        cldr_lr_note_record_read_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_note_record_read_req_unpack)) return nullptr;
        // A record read is a step forward too: it gives the note after the named one, or the first
        // one for 0xFFFE.
        return StepRequest(r.transaction, true, r.note_id, 0xFFFF, 0xFF, 0xFF, state);
    }
    case 0x19: {
        cldr_lr_note_read_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_note_read_req_unpack)) return nullptr;
        cldr_note_read_req h{};
        h.transaction = r.transaction, h.note_id = r.note_id, h.year = 0xFFFF, h.month = 0xFF, h.day = 0xFF;
        return cldr_kmf_note_read_req_pack(CLDR_NOTE_READ_REQ, &h);
    }
    case 0x1F: case 0x23: case 0x27: {
        cldr_lr_auto_delete_set_req r{};  // the three share one shape
        if (!Take(payload, &r, cldr_kmf_lr_auto_delete_set_req_unpack)) return nullptr;
        cldr_auto_delete_set_req h{};
        h.transaction = r.transaction;
        h.days = r.days;
        // The week start takes 1 and 2 as they are and sends anything else as 4. The reply to 0x29
        // does the reverse and gives anything else as 3.
        if (id == 0x27 && r.days != 1 && r.days != 2) h.days = 4;
        return cldr_kmf_auto_delete_set_req_pack(cldr_lr_high_id(id), &h);
    }
    case 0x21: case 0x25: case 0x29: case 0x31: {
        cldr_lr_auto_delete_get_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_auto_delete_get_req_unpack)) return nullptr;
        // 0x31 leaves the shared path because its high-range request has a category field; the
        // other three are packed as a bare header.
        if (id == 0x31) {
            cldr_note_id_req h{};
            h.transaction = r.transaction, h.category = 0;
            return cldr_kmf_note_id_req_pack(CLDR_NOTE_ID_REQ, &h);
        }
        cldr_auto_delete_get_req h{};
        h.transaction = r.transaction;
        return cldr_kmf_auto_delete_get_req_pack(cldr_lr_high_id(id), &h);
    }
    case 0x42: {
        cldr_lr_notes_delete_all_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_notes_delete_all_req_unpack)) return nullptr;
        cldr_notes_delete_all_req h{};
        // This mask has all 16 bits set, so it also covers 0x0200; the deletion of old notes below
        // uses just the four typed kinds.
        h.transaction = r.transaction, h.type_mask = 0xFFFF, h.reserved4 = kNone32, h.category = 0;
        return cldr_kmf_notes_delete_all_req_pack(CLDR_NOTES_DELETE_ALL_REQ, &h);
    }
    case 0x2B: {
        cldr_lr_old_notes_delete_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_old_notes_delete_req_unpack)) return nullptr;
        cldr_old_notes_delete_req h{};
        h.transaction = r.transaction, h.type_mask = 0x000F, h.reserved4 = kNone32, h.days = r.days, h.category = 0;
        return cldr_kmf_old_notes_delete_req_pack(CLDR_OLD_NOTES_DELETE_REQ, &h);
    }
    case 0x34: case 0x36: {
        cldr_lr_note_check_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_note_check_req_unpack)) return nullptr;
        cldr_note_check_req h{};
        h.transaction = r.transaction, h.note_id = r.note_id;
        return cldr_kmf_note_check_req_pack(cldr_lr_high_id(id), &h);
    }
    case 0x3A: {
        cldr_lr_note_ids_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_note_ids_req_unpack)) return nullptr;
        cldr_note_ids_req h{};
        h.transaction = r.transaction, h.type_mask = 0x000F;
        // The high-range request starts from id 0, so the low-range start mark 0xFFFE is turned
        // into that.
        h.note_id = r.note_id == CLDR_LR_ID_NONE ? 0 : r.note_id;
        h.category = 0;
        return cldr_kmf_note_ids_req_pack(CLDR_NOTE_IDS_REQ, &h);
    }
    case 0x44: {
        cldr_lr_note_list_req r{};
        if (!Take(payload, &r, cldr_kmf_lr_note_list_req_unpack)) return nullptr;
        cldr_note_list_req h{};
        h.transaction = r.transaction;
        // The low-range request names one day, so first and last date are the same.
        h.first_year = h.last_year = r.year;
        h.first_month = h.last_month = r.month;
        h.first_day = h.last_day = r.day;
        h.type_mask = 0x000F, h.note_id = r.note_id, h.category = 0, h.order = 0;
        return cldr_kmf_note_list_req_pack(CLDR_NOTE_LIST_REQ, &h);
    }
    default:
        std::fprintf(stderr, "cldr_lowrange: 0x%02X is no low-range request\n", id);
        return nullptr;
    }
}

// ---- Replies ----

std::uint8_t* cldr_lr_typed_pack(std::uint8_t transaction, std::uint8_t id, const CldrNoteRead* n) {
    if (!n) return nullptr;
    const std::uint16_t nid = Low(n->note_id);
    switch (n->type) {
    case CLDR_LR_TYPE_MEETING: {
        CldrLrMeeting r{};
        r.transaction = transaction, r.note_id = nid, r.type = 1;
        r.year = n->start_year, r.month = n->start_month, r.day = n->start_day, r.hour = n->start_hour,
        r.minute = n->start_minute;
        r.alarm_lead = cldr_lr_lead_of(n->alarm_lead, n->alarm_option), r.repeat = n->repeat;
        r.subject = Cut(n->subject, n->subject_length, CLDR_LR_TEXT_MAX, &r.subject_length);
        r.block = n->block, r.block_length = n->block_length;
        return cldr_kmf_lr_meeting_pack(id, &r);
    }
    case CLDR_LR_TYPE_CALL: {
        CldrLrCall r{};
        r.transaction = transaction, r.note_id = nid, r.type = 2;
        r.year = n->start_year, r.month = n->start_month, r.day = n->start_day, r.hour = n->start_hour,
        r.minute = n->start_minute;
        r.alarm_lead = cldr_lr_lead_of(n->alarm_lead, n->alarm_option), r.repeat = n->repeat;
        r.subject = Cut(n->subject, n->subject_length, CLDR_LR_TEXT_MAX, &r.subject_length);
        r.number = Cut(n->number, n->number_length, CLDR_LR_TEXT_MAX, &r.number_length);
        return cldr_kmf_lr_call_pack(id, &r);
    }
    case CLDR_LR_TYPE_BIRTHDAY: {
        CldrLrBirthday r{};
        r.transaction = transaction, r.note_id = nid, r.type = 4;
        r.year = n->start_year, r.month = n->start_month, r.day = n->start_day;
        // The birthday layout has no hour or minute of its own: the start time travels inside this
        // value. For a start of 09:00 and lead 0 it is 53998.
        r.alarm_value = cldr_lr_birthday_alarm_value(n->alarm_lead, n->start_hour, n->start_minute);
        r.birth_year = n->birth_year;
        r.alarm_flag = n->alarm_option == 0 ? 1 : 0;
        r.subject = Cut(n->subject, n->subject_length, CLDR_LR_TEXT_MAX, &r.subject_length);
        return cldr_kmf_lr_birthday_pack(id, &r);
    }
    case CLDR_LR_TYPE_REMINDER: {
        CldrLrReminder r{};
        r.transaction = transaction, r.note_id = nid, r.type = 8;
        r.year = n->start_year, r.month = n->start_month, r.day = n->start_day, r.repeat = n->repeat;
        r.subject = Cut(n->subject, n->subject_length, CLDR_LR_TEXT_MAX, &r.subject_length);
        return cldr_kmf_lr_reminder_pack(id, &r);
    }
    // A note of type 0x0200 ends here as well: it has a record form but no typed layout.
    default: return nullptr;
    }
}

std::uint32_t cldr_lr_record_of(const CldrNoteRead* n, std::uint8_t* out, std::uint32_t cap) {
    if (!n) return 0;
    CldrLrNoteRecord r{};
    switch (n->type) {
    case 1: case kTypeNote: r.type = 1; break;
    case 2: r.type = 2; break;
    case 4: r.type = 4; break;
    case 8: r.type = 8; break;
    default: return 0;
    }
    const time_date date{n->start_year, n->start_month, n->start_day};
    const time_of_day time{n->start_hour, n->start_minute, 0};
    r.start = DateTime_DiffTo2050(&date, &time);  // 0 without a valid start
    r.repeat = n->repeat;
    // One field with two meanings: a birthday's combined lead and time, or for other types the
    // 16-bit lead. A reader has to look at the type first.
    r.alarm = r.type == 4 ? cldr_lr_birthday_alarm_value(n->alarm_lead, n->start_hour, n->start_minute)
                          : cldr_lr_lead_of(n->alarm_lead, n->alarm_option);
    r.birth_year = n->birth_year;
    r.alarm_flag = n->alarm_option == 0 ? 1 : 0;
    // The cut to 50 keeps the record within its one-byte length. The largest case, a call with two
    // full texts, takes 22 + 100 + 100 = 222 bytes.
    r.subject = Cut(n->subject, n->subject_length, CLDR_LR_RECORD_TEXT_MAX, &r.subject_length);
    if (r.type == 2) r.number = Cut(n->number, n->number_length, CLDR_LR_RECORD_TEXT_MAX, &r.number_length);
    if (r.type == 1) {
        r.block = n->block;
        r.block_length = static_cast<std::uint8_t>(std::min<std::uint32_t>(n->block_length, CLDR_LR_RECORD_TEXT_MAX));
    }
    // Has to come after all part lengths are set, since the size is computed from them.
    r.length = static_cast<std::uint8_t>(cldr_lr_note_record_size(&r));
    return cldr_lr_note_record_write(&r, out, cap);
}

namespace {

// The high-range reply as a record of its type; one that does not unpack
// reads as failed with the request's transaction.
template <typename R, typename F>
void Reply(const std::uint8_t* p, R* r, F unpack) {
    // The callers can use the record either way: after a failed unpack it reads as a reply with
    // status failed, so they need no error path of their own.
    if (unpack(p, r)) return;
    std::fprintf(stderr, "cldr_lowrange: reply 0x%02X did not unpack: answered as failed\n",
                 p && kmf_payload_available(p) > 1 ? p[1] : 0);
    // Clears whatever the failed unpack left, so no stale length or pointer reaches the
    // translation or the clean that follows.
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    // The transaction is the first byte and is kept when it exists, so that the client can match
    // the answer to its request.
    if (p && kmf_payload_available(p) > 0) r->transaction = p[0];
    r->status = CLDR_STATUS_FAILED;
}

// Stands in for the typed note under the same reply id. The client tells them apart by the type
// byte 0x10 and the note id 0xFFFE.
std::uint8_t* ShortNote(std::uint8_t transaction, std::uint8_t id, std::uint8_t status) {
    CldrLrShortNote s{};
    s.transaction = transaction, s.note_id = CLDR_LR_ID_NONE, s.type = CLDR_LR_SHORT_TYPE, s.status = status;
    return cldr_kmf_lr_short_note_pack(id, &s);
}

// The record type follows from the pack function passed in. Filler bytes stay zero through the
// initialisation.
template <typename R>
std::uint8_t* Status4(std::uint8_t transaction, std::uint8_t id, std::uint8_t status,
                      std::uint8_t* (*pack)(std::uint8_t, const R*)) {
    R r{};
    r.transaction = transaction, r.status = status;
    return pack(id, &r);
}

template <typename R>
std::uint8_t* IdStatus(std::uint8_t transaction, std::uint8_t id, std::uint16_t note_id, std::uint8_t status,
                       std::uint8_t* (*pack)(std::uint8_t, const R*)) {
    R r{};
    r.transaction = transaction, r.note_id = note_id, r.status = status;
    return pack(id, &r);
}

}  // namespace

std::uint8_t* cldr_lr_reply_translate(const std::uint8_t* p, std::uint8_t low) {
    // Each reply id is its request id plus one, for example 0x3E and 0x3F.
    const std::uint8_t reply = static_cast<std::uint8_t>(low + 1);
    switch (low) {
    case 0x01: case 0x03: case 0x05: case 0x07: case 0x40: {
        cldr_note_write_resp h{};
        Reply(p, &h, cldr_kmf_note_write_resp_unpack);
        const std::uint8_t s = Map(h.status, {0, 2, 3});
        // The reply to a record write has no note id field, so the id the high range returned is
        // dropped.
        if (low == 0x40)
            return Status4(h.transaction, reply, s, cldr_kmf_lr_note_record_write_resp_pack);
        if (low == 0x01)
            return IdStatus(h.transaction, reply, Low(h.note_id), s, cldr_kmf_lr_meeting_write_resp_pack);
        // 0x03, 0x05 and 0x07 share the 8-byte reply, so the call's pack serves all three with the
        // id given. 0x01 has the 6-byte form and its own pack.
        return IdStatus(h.transaction, reply, Low(h.note_id), s, cldr_kmf_lr_call_write_resp_pack);
    }
    case 0x0B: {
        cldr_note_delete_resp h{};
        Reply(p, &h, cldr_kmf_note_delete_resp_unpack);
        return IdStatus(h.transaction, reply, 0, Map(h.status, {0, 6}), cldr_kmf_lr_note_delete_resp_pack);
    }
    case 0x0F: {
        cldr_date_find_resp h{};
        Reply(p, &h, cldr_kmf_date_find_resp_unpack);
        cldr_lr_date_find_resp r{};
        r.transaction = h.transaction, r.year = h.year, r.month = h.month, r.day = h.day;
        // The four low type bits pass as they are, and any of the next four sets the single bit
        // 0x10. Types 0x0042 become 0x12; higher bits are dropped.
        r.types = static_cast<std::uint8_t>((h.types & 0x0F) | ((h.types & 0x00F0) ? 0x10 : 0));
        r.status = Map(h.status, {0, 7});
        return cldr_kmf_lr_date_find_resp_pack(reply, &r);
    }
    case 0x11: case 0x13: case 0x19: case 0x3E: {
        CldrNoteRead h{};
        // 0x19 was sent on as a read by id and the others as a read by position. Both replies fill
        // the same note record.
        if (low == 0x19) Reply(p, &h, cldr_kmf_note_read_resp_unpack);
        else Reply(p, &h, cldr_kmf_note_read_at_resp_unpack);
        std::uint8_t* m = nullptr;
        if (low == 0x3E) {
            cldr_lr_note_record_read_resp r{};
            r.transaction = h.transaction, r.note_id = Low(h.note_id), r.status = Map(h.status, {0, 4, 7});
            // r points into this buffer, which therefore has to live until the pack below.
            std::uint8_t record[255];
            if (r.status == 0) {
                const std::uint32_t n = cldr_lr_record_of(&h, record, sizeof record);
                // A note that was read but has no record form is answered as failed, with no
                // record bytes.
                if (n == 0) r.status = CLDR_STATUS_FAILED;
                else r.record = record, r.record_length = static_cast<std::uint8_t>(n);
            }
            m = cldr_kmf_lr_note_record_read_resp_pack(reply, &r);
        } else if (h.status == 0 && (h.type == 1 || h.type == 2 || h.type == 4 || h.type == 8)) {
            m = cldr_lr_typed_pack(h.transaction, reply, &h);
        } else {
            // Status 0 can get here with a note that has no typed layout. It is not among the kept
            // values, so such a note is answered as failed and not as success. For 0x19, invalid
            // is reported as not found.
            const std::uint8_t s = low == 0x19 ? (h.status == CLDR_STATUS_INVALID ? CLDR_STATUS_NOT_FOUND : CLDR_STATUS_FAILED)
                                               : Map(h.status, {4, 7});
            m = ShortNote(h.transaction, reply, s);
        }
        // Runs after the pack, because the low-range record borrowed its texts from h.
        cldr_note_read_resp_clean(&h);
        return m;
    }
    case 0x1F: case 0x23: case 0x27: {
        cldr_auto_delete_set_resp h{};
        Reply(p, &h, cldr_kmf_auto_delete_set_resp_unpack);
        return Status4(h.transaction, reply, h.status == 0 ? 0 : 1, cldr_kmf_lr_auto_delete_set_resp_pack);
    }
    case 0x21: case 0x25: case 0x29: {
        cldr_auto_delete_get_resp h{};
        Reply(p, &h, cldr_kmf_auto_delete_get_resp_unpack);
        cldr_lr_auto_delete_get_resp r{};
        r.transaction = h.transaction, r.days = h.days, r.status = h.status == 0 ? 0 : 1;
        if (low == 0x29 && r.days != 1 && r.days != 2) r.days = 3;
        return cldr_kmf_lr_auto_delete_get_resp_pack(reply, &r);
    }
    case 0x2B: {
        cldr_old_notes_delete_resp h{};
        Reply(p, &h, cldr_kmf_old_notes_delete_resp_unpack);
        return Status4(h.transaction, reply, Map(h.status, {0, 5}), cldr_kmf_lr_old_notes_delete_resp_pack);
    }
    case 0x31: {
        cldr_note_id_resp h{};
        Reply(p, &h, cldr_kmf_note_id_resp_unpack);
        // An id of 0xFFFE or more has no 16-bit form, and 0xFFFE itself means none, so success
        // cannot be reported for it.
        const std::uint8_t s = h.note_id >= CLDR_LR_ID_NONE ? CLDR_STATUS_FAILED : Map(h.status, {0, 2, 3});
        return IdStatus(h.transaction, reply, Low(h.note_id), s, cldr_kmf_lr_note_id_resp_pack);
    }
    case 0x34: {
        cldr_note_check_resp h{};
        Reply(p, &h, cldr_kmf_note_check_resp_unpack);
        return Status4(h.transaction, reply, Map(h.status, {0, 2}), cldr_kmf_lr_note_check_resp_pack);
    }
    case 0x36: {
        cldr_alarm_done_resp h{};
        Reply(p, &h, cldr_kmf_alarm_done_resp_unpack);
        std::uint8_t s = h.status == 0 ? 0 : h.status == CLDR_STATUS_INVALID ? CLDR_STATUS_NOT_FOUND : CLDR_STATUS_FAILED;
        // Overrides the mapped status: even a success is reported as failed when its note id does
        // not fit the reply.
        if (h.note_id >= CLDR_LR_ID_NONE) s = CLDR_STATUS_FAILED;
        return IdStatus(h.transaction, reply, Low(h.note_id), s, cldr_kmf_lr_alarm_done_resp_pack);
    }
    case 0x3A: {
        cldr_note_ids_resp h{};
        Reply(p, &h, cldr_kmf_note_ids_resp_unpack);
        cldr_lr_note_ids_resp r{};
        r.transaction = h.transaction;
        // One id or total that does not fit fails the whole answer, so the client gets no list
        // with cut ids that could name other notes.
        bool wide = h.total > 0xFFFF;
        for (unsigned i = 0; i < h.count && !wide; ++i) wide = h.ids[i] >= CLDR_LR_ID_NONE;
        std::uint16_t ids[255];
        r.total = static_cast<std::uint16_t>(h.total);
        if (wide) {
            r.count = 0, r.status = CLDR_STATUS_FAILED;
        } else {
            r.count = h.count;
            for (unsigned i = 0; i < h.count; ++i) ids[i] = Low(h.ids[i]);
            // The ids are borrowed from the local array, which lives until the pack below has
            // copied them into the payload.
            r.ids = r.count ? ids : nullptr;
            // Status 6 counts as success here and 7 passes through; other values become 1.
            r.status = h.status == 0 || h.status == 6 ? 0 : h.status == 7 ? 7 : 1;
        }
        std::uint8_t* m = cldr_kmf_lr_note_ids_resp_pack(reply, &r);
        cldr_note_ids_resp_clean(&h);
        return m;
    }
    case 0x42: {
        cldr_notes_delete_all_resp h{};
        Reply(p, &h, cldr_kmf_notes_delete_all_resp_unpack);
        // Statuses 6 and 9 share one low-range answer, 9.
        const std::uint8_t s = h.status == 0 ? 0 : (h.status == 6 || h.status == 9) ? 9 : 1;
        return Status4(h.transaction, reply, s, cldr_kmf_lr_notes_delete_all_resp_pack);
    }
    case 0x44: {
        cldr_note_list_resp h{};
        Reply(p, &h, cldr_kmf_note_list_resp_unpack);
        cldr_lr_note_list_resp r{};
        r.transaction = h.transaction, r.listed = h.listed, r.position = h.position;
        r.status = h.status == 0 ? 0 : CLDR_STATUS_INVALID;
        // Can come before the pack, as r holds plain numbers and borrows nothing from h.
        cldr_note_list_resp_clean(&h);
        return cldr_kmf_lr_note_list_resp_pack(reply, &r);
    }
    default: return nullptr;
    }
}

std::uint8_t* cldr_lr_alarm_ind_copy(const std::uint8_t* p) {
    CldrNoteRead h{};
    if (!cldr_kmf_alarm_ind_unpack(p, &h)) return nullptr;
    std::uint8_t* m = nullptr;
    // The full id is tested before it is cut to 16 bits: 0x10005 would otherwise be announced as
    // note 5. Notes outside class 0 or without a typed layout give no copy.
    if (h.category == 0 && h.note_id < CLDR_LR_ID_NONE &&
        (h.type == 1 || h.type == 2 || h.type == 4 || h.type == 8))
        m = cldr_lr_typed_pack(0, CLDR_LR_ALARM_IND, &h);
    // Reached with and without a copy, and after the pack, which still reads the texts of h.
    cldr_alarm_ind_clean(&h);
    return m;
}
