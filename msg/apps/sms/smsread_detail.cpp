/*
 * Turns server replies and a text message into what the reader shows: an item list, one header and
 * one number. Building the detail clears the record and picks a first header with a priority; the
 * later calls for a SIM string, a phonebook name or a stored name then change the sender item, the
 * header or both. The reply readers keep no state, and those that fill a caller's buffer empty it
 * first. The detail owns its item list and e-mail fields until the free call.
 */
#include "smsread_detail.h"

#include <cstdio>
#include <cstring>

#include "kmf_params.h"
#include "os_mem.h"
#include "pb_entry.h"
#include "sms_email.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"
#include "sms_ui_params.h"
#include "text.h"

namespace {

void Trace(const char* text) { std::fprintf(stderr, "SMSREAD : %s\n", text); }

// Row `layout - 1` serves a layout. Shorter rows are padded with zeros, so each one ends in 0; the
// fourth already uses all eight places, and another code there would leave no room for its end
// mark.
const std::uint8_t kLayouts[6][8] = {
    {4, 1, 2, 5, 3, 0}, {1, 2, 5, 3, 0}, {4, 0}, {2, 5, 9, 6, 3, 7, 8, 0}, {2, 3, 1, 0}, {4, 1, 0},
};

// Units before the terminator; null counts as 0. The bound is tested before s[n] is read, so a
// buffer of exactly `max` units without a terminator is not read past.
std::uint16_t Length(const ucs2_char* s, std::uint16_t max) {
    std::uint16_t n = 0;
    while (s && n < max && s[n] != 0) ++n;
    return n;
}

// A phone memory block holding a copy of `text` (at most `max` units).
ucs2_char* Block(const ucs2_char* text, std::uint16_t max) {
    const std::uint16_t n = Length(text, max);
    // The sum is unsigned int, so the largest n, 65535, asks for 65536 units instead of wrapping
    // to 0.
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1u) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (n) std::memcpy(out, text, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

// The sender item (id 2) replaced by a text item of `text`.
void ReplaceSender(SmsreadDetail* d, const ucs2_char* text, std::uint16_t text_size) {
    if (!d->items || !udd_item_list_find(d->items, SMS_DETAIL_ADDRESS)) return;
    // Copied because the callers' lines do not last: one sits in the formatter's shared area, the
    // other is deallocated right after the call.
    ucs2_char* copy = Block(text, 0xFFFF);
    UddTextItem* item = copy ? udd_text_item_new(copy, SMS_DETAIL_ADDRESS, text_size) : nullptr;
    if (!item) {
        Trace("no memory for the sender line: kept as it was");
        return;
    }
    // Once replaced, the item belongs to the list; it is freed here only when the list did not
    // take it.
    if (!udd_item_list_replace(d->items, SMS_DETAIL_ADDRESS, &item->head)) udd_item_free(&item->head);
}

// Sets the header without comparing priorities; callers that must respect the current one test it
// first.
void Header(SmsreadDetail* d, const ucs2_char* text, std::uint8_t priority) {
    smsread_copy(d->header, text, SMSREAD_HEADER_UNITS);
    d->priority = priority;
}

bool Empty(const ucs2_char* s) { return !s || s[0] == 0; }

// The name field of one record sequence: its text (from byte 6 within the
// field's table size); null without one.
std::uint16_t RecordName(kmf_sb_node* record, ucs2_char* out) {
    out[0] = 0;
    kmf_sb_node* field = kmf_sb_seq_find(record, PB_FT_NAME);
    if (!field) return 0;
    const std::uint16_t size = kmf_sb_table_size(PB_FT_NAME);
    // Also keeps `size - 6u` below from wrapping. A table size of 26 would give room for 10 units.
    if (size <= 6) return 0;
    const std::uint8_t* bytes = kmf_sb_bytes(field) + 6;
    const std::uint32_t room = (size - 6u) / 2u;
    std::uint16_t n = 0;
    while (n < room && n < SMSREAD_NAME_UNITS) {
        ucs2_char c;
        // Copied bytewise, since the field's bytes need not be aligned for a 16-bit read.
        std::memcpy(&c, bytes + 2u * n, sizeof c);
        if (c == 0) break;
        out[n++] = c;
    }
    out[n] = 0;
    return n;
}

}  // namespace

void smsread_copy(ucs2_char* to, const ucs2_char* from, std::uint16_t max) {
    const std::uint16_t n = Length(from, max);
    // memmove lets the two buffers overlap. `to` needs room for `max` units and the terminator.
    if (n) std::memmove(to, from, n * sizeof(ucs2_char));
    to[n] = 0;
}

const std::uint8_t* smsread_layout_codes(std::uint8_t layout) {
    return kLayouts[layout >= 1 && layout <= 6 ? layout - 1 : 0];
}

std::uint8_t smsread_date_format_of(const std::uint8_t* reply, std::uint32_t length, std::uint8_t current) {
    // The length is tested before byte 3 is touched; a status other than 0 counts as a failure
    // even in a complete reply.
    if (!reply || length < 4 || reply[3] != 0) {
        Trace("date format reply failed or too short: the default kept");
        return current;
    }
    return reply[2];
}

std::uint16_t smsread_sim_string_of(const std::uint8_t* reply, std::uint32_t length, ucs2_char* out) {
    out[0] = 0;
    if (!reply || length < 4 || reply[3] != 1) return 0;
    std::uint16_t n = 0;
    // Both bytes of a unit must lie inside the reply: with a length of 9, units are read at 4 and
    // 6, and the odd byte at 8 is ignored.
    for (std::uint32_t at = 4; at + 1 < length && n < SMSREAD_SIM_UNITS; at += 2) {
        const auto c = static_cast<ucs2_char>(reply[at] << 8 | reply[at + 1]);
        if (c == 0) break;
        out[n++] = c;
    }
    out[n] = 0;
    return n;
}

bool smsread_pb_name_of(const std::uint8_t* reply, ucs2_char* out) {
    out[0] = 0;
    kmf_msg_node* tree = nullptr;
    if (!reply || !kmf_msg_parse(reply, &tree)) {
        if (reply) Trace("a phonebook reply that does not parse: no name");
        kmf_msg_node_free(tree);
        return false;
    }
    // Two records can decide a name; the third slot only tells "two" from "more". The loop stops
    // at three, and a count of three leaves `found` false.
    ucs2_char names[3][SMSREAD_NAME_UNITS + 1] = {};
    unsigned records = 0;
    for (kmf_sb_node* r = kmf_sb_find_first(tree->first, PB_SB_RECORD); r && records < 3;
         r = kmf_sb_find_next(r, PB_SB_RECORD))
        RecordName(r, names[records++]);
    // The names have been copied out, so nothing below needs the tree.
    kmf_msg_node_free(tree);
    bool found = false;
    if (records == 1)
        found = names[0][0] != 0;
    else if (records == 2)
        found = names[0][0] != 0 && ucs2_strcmp(names[0], names[1]) == 0;
    if (found) smsread_copy(out, names[0], SMSREAD_NAME_UNITS);
    return found;
}

bool smsread_stored_name_of(std::uint8_t* reply, std::uint32_t length, ucs2_char* out) {
    out[0] = 0;
    SmsMessageHeader* h = nullptr;
    if (!sms_reply_header_get(reply, length, nullptr, &h) || !h) return false;
    if (h->text_kind != SMS_HEADER_TEXT_NAME) return false;
    ucs2_char name[SMSREAD_NAME_UNITS + 1] = {};
    const std::uint32_t chars = h->text_chars < SMSREAD_NAME_UNITS ? h->text_chars : SMSREAD_NAME_UNITS;
    std::uint16_t n = 0;
    for (; n < chars; ++n) {
        ucs2_char c;
        std::memcpy(&c, h->text + 2u * n, sizeof c);
        if (c == 0) break;
        name[n] = c;
    }
    name[n] = 0;
    // A count of 0 and a name starting with a terminator both end here, with `out` still empty.
    if (n == 0) return false;
    smsread_copy(out, name, SMSREAD_NAME_UNITS);
    return true;
}

SmsreadReadReply smsread_read_reply_check(const std::uint8_t* reply, std::uint32_t length, std::uint8_t memory,
                                          std::uint16_t location) {
    if (!reply || length < SMS_MEM_REPLY_FIXED_LENGTH || reply[1] != SMS_MEM_CONCAT_READ_RESP) {
        Trace("a read reply too short: taken as failed");
        return SmsreadReadReply::Failed;
    }
    // A failed status is decided before memory and location are compared, so a failure is taken as
    // the reader's own whatever message it names.
    if (reply[2] != SMS_MEM_DONE) return SmsreadReadReply::Failed;
    // Asked with memory "any", the reply names the memory the server found.
    if ((memory != SMS_MEMORY_ANY && reply[4] != memory) || sms_be16(reply + 6) != location)
        return SmsreadReadReply::Other;
    return SmsreadReadReply::Read;
}

SmsMessage* smsread_read_reply_message(const std::uint8_t* reply, std::uint32_t length) {
    std::uint8_t status = 0;
    SmsMessage* m = nullptr;
    // Anything left by a failed conversion is freed and an empty message takes its place, so the
    // caller handles both cases alike.
    if (!sms_msg_from_cread_reply(reply, length, &status, &m, nullptr) || !m) {
        if (m) sms_msg_free(m);
        return sms_msg_new();
    }
    return m;
}

std::uint16_t smsread_kind_text(const SmsMessage* m) {
    if (!m) return 0;
    if (m->kind == SMS_KIND_DELIVER) return SMSREAD_TXT_FROM;
    if (m->kind == SMS_KIND_SUBMIT) return SMSREAD_TXT_TO;
    if (m->kind != SMS_KIND_STATUS_REPORT) return 0;
    // Values between the ranges, such as 3 or 40, give no text; smsread_detail_name then leaves
    // the sender line alone but may still take the header.
    const unsigned s = m->report_status;
    if (s <= 2 || (s >= 16 && s <= 31)) return SMSREAD_TXT_DELIVERED;
    if ((s >= 32 && s <= 37) || (s >= 48 && s <= 63)) return SMSREAD_TXT_PENDING;
    if ((s >= 64 && s <= 73) || (s >= 96 && s <= 101) || (s >= 112 && s <= 127)) return SMSREAD_TXT_FAILED;
    return 0;
}

bool smsread_is_part_of(const SmsMessage* shown, const SmsMessage* arrived) {
    if (!shown || !arrived) return false;
    if (arrived->part_count <= 1 || shown->part_count <= 1) return false;
    if (arrived->concat_ref != shown->concat_ref) return false;
    // Different senders can use the same reference, so the address must match too. Part numbers
    // are not compared: a repeat of the part shown also matches.
    return ucs2_strncmp(shown->address, arrived->address, SMS_ADDRESS_LEN) == 0;
}

void smsread_detail_build(SmsMessage* m, const SmsreadDetailInput& in, SmsreadDetail* d) {
    // Overwrites the pointers without freeing them, so a detail used before must go through
    // smsread_detail_free first.
    std::memset(d, 0, sizeof *d);
    if (!m) return;
    // Joined first, so that the e-mail fields and the items are taken from the whole message.
    if (m->part_count > 1) sms_msg_parts_join(m, true);
    d->email = sms_msg_email_fields_get(m);
    if (d->email) {
        d->number_source = 2;
        smsread_copy(d->number, d->email->address, SMSREAD_NUMBER_UNITS);
    } else {
        d->number_source = 1;
        smsread_copy(d->number, m->address, SMSREAD_NUMBER_UNITS);
    }
    d->items = sms_msg_details_build(m, d->email, smsread_layout_codes(in.layout), in.memory, in.text_size,
                                     in.date_format, in.time_format);
    // The first text available wins. An e-mail without a subject falls to its address at priority
    // 3, which a phonebook name (4) can later replace; a subject (5) stays. A given name that is
    // not marked first comes only after the number and the message text.
    if (in.given_first && !Empty(in.given_name)) {
        Header(d, in.given_name, SMSREAD_PRIO_GIVEN);
    } else if (d->email && !Empty(d->email->subject)) {
        Header(d, d->email->subject, SMSREAD_PRIO_SUBJECT);
    } else if (!Empty(d->number)) {
        Header(d, d->number, SMSREAD_PRIO_NUMBER);
    } else if (!d->email && !Empty(m->text)) {
        Header(d, m->text, SMSREAD_PRIO_TEXT);
    } else if (!Empty(in.given_name)) {
        Header(d, in.given_name, SMSREAD_PRIO_DEFAULT);
    } else {
        Header(d, text_get(TEXT_ID(d->email ? SMSREAD_TXT_EMAIL : SMSREAD_TXT_MESSAGE), text_current_language),
               SMSREAD_PRIO_DEFAULT);
    }
}

void smsread_detail_sim_string(SmsreadDetail* d, const ucs2_char* sim, std::uint16_t text_size) {
    if (Empty(sim)) return;
    ucs2_char copy[SMSREAD_SIM_UNITS + 1];
    smsread_copy(copy, sim, SMSREAD_SIM_UNITS);
    const ucs2_char* line = text_format(TEXT_ID(SMSREAD_TXT_FROM), copy);
    if (line) ReplaceSender(d, line, text_size);
    // The test is strict: after a SIM string has set priority 4, a phonebook name still rewrites
    // the sender line but no longer the header.
    if (d->priority < SMSREAD_PRIO_NAME) Header(d, copy, SMSREAD_PRIO_NAME);
}

void smsread_detail_name(SmsreadDetail* d, const SmsMessage* m, const ucs2_char* name, std::uint16_t text_size) {
    if (Empty(name)) return;
    ucs2_char copy[SMSREAD_NAME_UNITS + 1];
    smsread_copy(copy, name, SMSREAD_NAME_UNITS);
    if (const std::uint16_t kind = smsread_kind_text(m)) {
        // The formatted text lives in the language pack's shared area:
        // copied before anything else formats.
        const ucs2_char* f = text_format(TEXT_ID(kind), copy);
        const std::uint16_t n = Length(f, 0xFFFF);
        const std::uint16_t digits = Length(d->number, SMSREAD_NUMBER_UNITS);
        // With 9 formatted units and 12 digits this is 23 units: text at 0 to 8, the line feed at
        // 9, digits at 10 to 21, the terminator at 22. If the allocation fails, the old sender
        // line stays and the header is still considered.
        auto* line = static_cast<ucs2_char*>(os_block_alloc((n + 2u + digits) * sizeof(ucs2_char)));
        if (line) {
            if (n) std::memcpy(line, f, n * sizeof(ucs2_char));
            line[n] = '\n';
            if (digits) std::memcpy(line + n + 1, d->number, digits * sizeof(ucs2_char));
            line[n + 1 + digits] = 0;
            ReplaceSender(d, line, text_size);
            os_block_dealloc(line);
        }
    }
    if (d->priority < SMSREAD_PRIO_NAME) Header(d, copy, SMSREAD_PRIO_NAME);
}

void smsread_detail_stored_name(SmsreadDetail* d, const ucs2_char* name) {
    if (Empty(name)) return;
    // No priority is compared, so even a given name is overwritten. The 15 left behind keeps out
    // later SIM strings and phonebook names.
    Header(d, name, SMSREAD_PRIO_STORED);
}

void smsread_detail_free(SmsreadDetail* d) {
    if (d->items) udd_item_list_free(d->items);
    // Cleared so that a second call finds nothing to free; header, number and priority keep their
    // values.
    d->items = nullptr;
    sms_email_fields_free(d->email);
    d->email = nullptr;
}
