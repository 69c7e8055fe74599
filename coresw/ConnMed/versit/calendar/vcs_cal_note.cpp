// The vCalendar messages' note formats: the note with its transport block
// (0x20) and the note without block (0x2C).
#include <cstring>

#include "os_mem.h"
#include "vcs_cal_msg.h"
#include "vcs_cal_msg_bytes.h"

using namespace vcs_cal;

namespace {

// Byte offsets of the fixed part.
constexpr std::size_t kKind = 2, kTodo = 3, kAlarm = 4, kCategory = 8, kAlarmTone = 12, kStartYear = 16,
                      kStartMonth = 18, kStartDay = 19, kStartHour = 20, kStartMinute = 21, kEndYear = 22,
                      kEndMonth = 24, kEndDay = 25, kEndHour = 26, kEndMinute = 27, kRepeat = 28, kBirthYear = 30,
                      kPriority = 32, kTodoStatus = 33, kLength1 = 34, kLength2 = 36, kLength3 = 38, kExtra = 39,
                      kBlock = 40, kUnused = 41, kNoteType = 42;
// The short-message block: the number, then the recipient's length.
constexpr std::size_t kRecipientLength = 40;

// Characters count double: lengths 5, 10 and 0 give 44 + 2 * 15 = 74. Even the largest lengths
// come to 262694, far from the 32-bit limit, so a received head can be measured before it is
// checked against the message.
std::uint32_t TextsLength(const SrvvcsNoteHead* h) {
    return SRVVCS_NOTE_FIXED_SIZE + 2 * (std::uint32_t{h->length1} + h->length2 + h->length3);
}

// The kind of block the fixed part announces: 1, 2 or 0 (none).
std::uint8_t BlockKind(const SrvvcsNoteHead* h) {
    // Packing, measuring and unpacking all ask this function, which keeps them agreed on whether a
    // block follows. A block byte of 1 with any other kind, such as 0, announces none.
    if (h->block != 1) return 0;
    return h->kind == SRVVCS_KIND_SMS || h->kind == SRVVCS_KIND_INFRARED_LINK ? h->kind : 0;
}

std::uint32_t BlockLength(const SrvvcsNote* r) {
    switch (BlockKind(r)) {
    // A missing block record still counts its 44 bytes, which are then sent as zeros with a
    // recipient length of 0.
    case SRVVCS_KIND_SMS: return SRVVCS_SMS_BLOCK_SIZE + (r->sms ? r->sms->recipient_length : 0);
    case SRVVCS_KIND_INFRARED_LINK: return SRVVCS_LINK_BLOCK_SIZE;
    default: return 0;
    }
}

// The exact counterpart of GetHead; a field added to one needs the same offset and width in the
// other. Writing field by field keeps the processor's byte order out of the payload.
void PutHead(std::uint8_t* m, std::uint8_t id, const SrvvcsNoteHead* h) {
    m[0] = h->tid;
    m[1] = id;
    m[kKind] = h->kind;
    m[kTodo] = h->todo;
    // The cast keeps the bit pattern: -1, no alarm, travels as four bytes 0xFF, and GetHead's cast
    // turns it back into -1.
    Put32(m + kAlarm, static_cast<std::uint32_t>(h->alarm));
    Put32(m + kCategory, h->category);
    Put32(m + kAlarmTone, h->alarm_tone);
    Put16(m + kStartYear, h->start_year);
    m[kStartMonth] = h->start_month;
    m[kStartDay] = h->start_day;
    m[kStartHour] = h->start_hour;
    m[kStartMinute] = h->start_minute;
    Put16(m + kEndYear, h->end_year);
    m[kEndMonth] = h->end_month;
    m[kEndDay] = h->end_day;
    m[kEndHour] = h->end_hour;
    m[kEndMinute] = h->end_minute;
    Put16(m + kRepeat, h->repeat);
    Put16(m + kBirthYear, h->birth_year);
    m[kPriority] = h->priority;
    m[kTodoStatus] = h->todo_status;
    Put16(m + kLength1, h->length1);
    Put16(m + kLength2, h->length2);
    m[kLength3] = h->length3;
    m[kExtra] = h->extra;
    m[kBlock] = h->block;
    m[kUnused] = h->unused;
    Put16(m + kNoteType, h->note_type);
}

void GetHead(const std::uint8_t* m, SrvvcsNoteHead* h) {
    h->tid = m[0];
    h->id = m[1];
    h->kind = m[kKind];
    h->todo = m[kTodo];
    h->alarm = static_cast<std::int32_t>(Get32(m + kAlarm));
    h->category = Get32(m + kCategory);
    h->alarm_tone = Get32(m + kAlarmTone);
    h->start_year = Get16(m + kStartYear);
    h->start_month = m[kStartMonth];
    h->start_day = m[kStartDay];
    h->start_hour = m[kStartHour];
    h->start_minute = m[kStartMinute];
    h->end_year = Get16(m + kEndYear);
    h->end_month = m[kEndMonth];
    h->end_day = m[kEndDay];
    h->end_hour = m[kEndHour];
    h->end_minute = m[kEndMinute];
    h->repeat = Get16(m + kRepeat);
    h->birth_year = Get16(m + kBirthYear);
    h->priority = m[kPriority];
    h->todo_status = m[kTodoStatus];
    h->length1 = Get16(m + kLength1);
    h->length2 = Get16(m + kLength2);
    h->length3 = m[kLength3];
    h->extra = m[kExtra];
    h->block = m[kBlock];
    h->unused = m[kUnused];
    h->note_type = Get16(m + kNoteType);
}

// Writes the fixed part and the texts; returns the offset after them.
std::uint32_t PutNote(std::uint8_t* m, std::uint8_t id, const SrvvcsNoteReply* r) {
    PutHead(m, id, r);
    std::uint32_t at = SRVVCS_NOTE_FIXED_SIZE;
    PutText(m + at, r->text1, r->length1);
    at += 2u * r->length1;
    PutText(m + at, r->text2, r->length2);
    at += 2u * r->length2;
    PutText(m + at, r->text3, r->length3);
    return at + 2u * r->length3;
}

void FreeTexts(SrvvcsNoteReply* r) {
    os_block_dealloc(r->text1);
    os_block_dealloc(r->text2);
    os_block_dealloc(r->text3);
    // Nulling the pointers leaves nothing to be freed twice if the record is released again later.
    r->text1 = r->text2 = r->text3 = nullptr;
}

void FreeBlocks(SrvvcsNote* r) {
    // The recipient hangs on the block record, so it has to be freed before it.
    if (r->sms) os_block_dealloc(r->sms->recipient);
    os_block_dealloc(r->sms);
    os_block_dealloc(r->link);
    r->sms = nullptr;
    r->link = nullptr;
}

// Reads the fixed part and the texts of a message of `available` bytes into
// a record that holds nothing; the offset after the texts, or 0 (the record
// zeroed, the drop logged) when they run past the end or memory is short.
std::uint32_t GetNote(const std::uint8_t* m, std::uint32_t available, SrvvcsNoteReply* r) {
    // Clears the note part of the record and no more, since the type here is SrvvcsNoteReply; sms
    // and link of a SrvvcsNote lie beyond it.
    Clear(r);
    if (available < SRVVCS_NOTE_FIXED_SIZE) {
        Drop("note cut short", m, SRVVCS_NOTE_FIXED_SIZE, available);
        return 0;
    }
    // The head is read into a local so that the record stays zeroed until all checks and
    // allocations have passed.
    SrvvcsNoteHead head{};
    GetHead(m, &head);
    const std::uint32_t end = TextsLength(&head);
    // Checked before any text is read, which covers all three GetText calls below.
    if (end > available) {
        Drop("note texts cut short", m, end, available);
        return 0;
    }
    bool ok = true;
    std::uint32_t at = SRVVCS_NOTE_FIXED_SIZE;
    r->text1 = GetText(m + at, head.length1, &ok);
    at += 2u * head.length1;
    r->text2 = GetText(m + at, head.length2, &ok);
    at += 2u * head.length2;
    r->text3 = GetText(m + at, head.length3, &ok);
    // One test serves the three texts. Those that were allocated are freed, and with the pointers
    // nulled the record is all zero again.
    if (!ok) {
        FreeTexts(r);
        Drop("no memory for the note texts", m, end, available);
        return 0;
    }
    // Assigns the fixed part alone; the text pointers set above are kept.
    static_cast<SrvvcsNoteHead&>(*r) = head;
    // At least 44 on success, so 0 is free to mean failure.
    return end;
}

}  // namespace

// ---- Note with transport block ----

std::uint32_t srvvcs_note_msg_length(const SrvvcsNote* record) {
    return record ? TextsLength(record) + BlockLength(record) : 0;
}

std::uint8_t* srvvcs_note_msg_pack(std::uint8_t id, const SrvvcsNote* record) {
    if (!record) return nullptr;
    std::uint8_t* m = NewMessage(srvvcs_note_msg_length(record));
    if (!m) return nullptr;
    // PutNote returns where the texts end, which is where the block starts. NewMessage was given
    // the length including that block.
    std::uint8_t* block = m + PutNote(m, id, record);
    switch (BlockKind(record)) {
    case SRVVCS_KIND_SMS:
        if (const SrvvcsSmsAddr* sms = record->sms) {
            PutText(block, sms->number, SRVVCS_NUMBER_UNITS);
            block[kRecipientLength] = sms->recipient_length;
            // The recipient's bytes, high byte of each unit first; an odd
            // length ends on the high byte of its last unit.
            if (sms->recipient)
                for (std::uint32_t i = 0; i < sms->recipient_length; ++i) {
                    // For an odd length such as 5 the last byte comes from unit 2, the high half.
                    // In an unpacked record that unit is the terminator, so the byte goes out as
                    // 0.
                    const ucs2_char u = sms->recipient[i / 2];
                    block[SRVVCS_SMS_BLOCK_SIZE + i] = static_cast<std::uint8_t>(i % 2 ? u : u >> 8);
                }
        }
        break;
    case SRVVCS_KIND_INFRARED_LINK:
        if (const SrvvcsLinkAddr* link = record->link) {
            // Bytes 2 and 3 of the block are left at the zeros from NewMessage.
            block[0] = link->device;
            block[1] = link->object;
        }
        break;
    default: break;
    }
    return m;
}

bool srvvcs_note_msg_unpack(const std::uint8_t* message, SrvvcsNote* record) {
    if (!message || !record) return false;
    const std::uint32_t available = Available(message);
    // GetNote does not reach these two pointers, so they are nulled here. Otherwise a failed
    // unpack would leave them unset, and `fail` would free stray values.
    record->sms = nullptr;
    record->link = nullptr;
    const std::uint32_t at = GetNote(message, available, record);
    if (at == 0) return false;
    const std::uint8_t* block = message + at;
    // GetNote has made sure that the texts end within the message, so this cannot wrap.
    const std::uint32_t left = available - at;
    // Logs the size counted from the start of the message, then frees before clearing, because
    // Clear would wipe the pointers. It returns false so that each failing case can return its
    // result directly.
    const auto fail = [&](const char* what, std::uint32_t need) {
        Drop(what, message, at + need, available);
        FreeTexts(record);
        FreeBlocks(record);
        Clear(record);
        return false;
    };
    switch (BlockKind(record)) {
    case SRVVCS_KIND_SMS: {
        // The fixed 44 bytes have to be there before the recipient's length can be read from byte
        // 40 of the block.
        if (left < SRVVCS_SMS_BLOCK_SIZE) return fail("short-message block cut short", SRVVCS_SMS_BLOCK_SIZE);
        const std::uint8_t length = block[kRecipientLength];
        // A recipient length of 12 needs 56 bytes from the start of the block.
        if (left - SRVVCS_SMS_BLOCK_SIZE < length) return fail("recipient cut short", SRVVCS_SMS_BLOCK_SIZE + length);
        SrvvcsSmsAddr* sms = srvvcs_sms_addr_new();
        if (!sms) return fail("no memory for the short-message block", SRVVCS_SMS_BLOCK_SIZE + length);
        // Attached to the record at once, so that `fail` frees it if the recipient cannot be
        // allocated. Its recipient is still null then, as the new record was zeroed.
        record->sms = sms;
        // All 20 units are copied without adding a terminator; a number that fills them has none.
        for (std::uint32_t i = 0; i < SRVVCS_NUMBER_UNITS; ++i) sms->number[i] = Get16(block + 2 * i);
        sms->recipient_length = length;
        // Whole units only: the odd last byte of an odd length is no unit.
        bool ok = true;
        if (length) {
            // A length of 7 holds 3 whole units and takes 8 bytes with the terminator, while
            // recipient_length keeps the 7 from the message.
            auto* recipient = static_cast<ucs2_char*>(os_block_alloc(2u * (length / 2u + 1u)));
            if (!recipient) ok = false;
            else {
                for (std::uint32_t i = 0; i < length / 2u; ++i)
                    recipient[i] = Get16(block + SRVVCS_SMS_BLOCK_SIZE + 2 * i);
                recipient[length / 2u] = 0;
                sms->recipient = recipient;
            }
        }
        if (!ok) return fail("no memory for the recipient", SRVVCS_SMS_BLOCK_SIZE + length);
        break;
    }
    case SRVVCS_KIND_INFRARED_LINK: {
        if (left < SRVVCS_LINK_BLOCK_SIZE) return fail("link block cut short", SRVVCS_LINK_BLOCK_SIZE);
        auto* link = static_cast<SrvvcsLinkAddr*>(os_block_alloc(sizeof(SrvvcsLinkAddr)));
        if (!link) return fail("no memory for the link block", SRVVCS_LINK_BLOCK_SIZE);
        *link = SrvvcsLinkAddr{block[0], block[1], {0, 0}};
        record->link = link;
        break;
    }
    default: break;
    }
    return true;
}

SrvvcsNote* srvvcs_note_msg_new() {
    auto* r = static_cast<SrvvcsNote*>(os_block_alloc(sizeof(SrvvcsNote)));
    if (r) Clear(r);
    return r;
}

SrvvcsSmsAddr* srvvcs_sms_addr_new() {
    auto* r = static_cast<SrvvcsSmsAddr*>(os_block_alloc(sizeof(SrvvcsSmsAddr)));
    if (r) Clear(r);
    return r;
}

void srvvcs_obj_msg_free(SrvvcsNote** record) {
    // A null pointer or null record is accepted, so cleanup code can call this without testing
    // first.
    if (!record || !*record) return;
    FreeTexts(*record);
    FreeBlocks(*record);
    os_block_dealloc(*record);
    *record = nullptr;
}

// ---- Note without block ----

std::uint32_t srvvcs_note_reply_length(const SrvvcsNoteReply* record) { return record ? TextsLength(record) : 0; }

std::uint8_t* srvvcs_note_reply_pack(std::uint8_t id, const SrvvcsNoteReply* record) {
    if (!record) return nullptr;
    std::uint8_t* m = NewMessage(srvvcs_note_reply_length(record));
    // The offset PutNote returns is not needed, since no block follows the texts.
    if (m) PutNote(m, id, record);
    return m;
}

bool srvvcs_note_reply_unpack(const std::uint8_t* message, SrvvcsNoteReply* record) {
    if (!message || !record) return false;
    // Bytes after the texts are ignored, even when the block byte is 1.
    return GetNote(message, Available(message), record) != 0;
}

SrvvcsNoteReply* srvvcs_obj_reply_new() {
    auto* r = static_cast<SrvvcsNoteReply*>(os_block_alloc(sizeof(SrvvcsNoteReply)));
    if (r) Clear(r);
    return r;
}

void srvvcs_obj_reply_free(SrvvcsNoteReply** record) {
    if (!record || !*record) return;
    // The texts are freed while the record still exists to name them; there are no block records
    // in this type.
    FreeTexts(*record);
    os_block_dealloc(*record);
    *record = nullptr;
}
