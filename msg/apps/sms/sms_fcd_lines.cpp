// The folder and message list's reply readers and line rules.
#include "sms_fcd_lines.h"

#include <cstdio>
#include <cstring>

#include "kmf_params.h"
#include "sms_alphabet.h"
#include "sms_email.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_subblock.h"
#include "text.h"

namespace {

void Trace(const char* what) { std::fprintf(stderr, "sms_fcd: %s\n", what); }

// Big-endian UCS-2 of at most `max` characters, ended by a 0 character.
void FromWire(ucs2_char* dst, const std::uint8_t* src, std::size_t max) {
    // The caller's buffer needs room for max + 1 characters, because the terminator is written
    // even when all max are used. The bytes 00 41 give 0x0041.
    std::size_t n = 0;
    for (; n < max; ++n) {
        const auto c = static_cast<ucs2_char>(src[2 * n] << 8 | src[2 * n + 1]);
        if (c == 0) break;
        dst[n] = c;
    }
    dst[n] = 0;
}

constexpr std::uint8_t kPhonebookName = 7;
constexpr std::uint8_t kMemoryPhone = 2;
constexpr std::uint16_t kFilterThreshold = 20;
constexpr std::size_t kSimStringChars = 24;

}  // namespace

const std::uint8_t sms_fcd_marked_address[8] = {0x0B, 0xD0, 0x40, 0x4D, 0x64, 0xD3, 0x50, 0x00};

void sms_fcd_text_copy(ucs2_char* dst, const ucs2_char* src, std::size_t max) {
    // src may be a text id as well as a string, so text_get resolves it first. A null src leaves
    // dst an empty string.
    const ucs2_char* t = src ? text_get(src, text_current_language) : nullptr;
    std::size_t n = 0;
    for (; t && n < max && t[n]; ++n) dst[n] = t[n];
    dst[n] = 0;
}

bool sms_fcd_kind_is_folder_list(std::uint16_t kind) {
    switch (kind) {
        case SMS_FCD_VIEW_USER_FOLDERS:
        case SMS_FCD_VIEW_NONE_1:
        case SMS_FCD_VIEW_NONE_6:
        case SMS_FCD_VIEW_CHOICE:
        case SMS_FCD_VIEW_CHOICE_SAVE:
        case SMS_FCD_VIEW_CHOICE_WIDE: return true;
        // Kinds 0x102 to 0x105 land here although they lie between folder-list kinds: they are
        // message lists of folders 2 to 5.
        default: return false;
    }
}

bool sms_fcd_kind_lists(std::uint16_t kind, std::uint8_t id) {
    switch (kind) {
        case SMS_FCD_VIEW_USER_FOLDERS: return id >= 6 && id <= 25;
        case SMS_FCD_VIEW_CHOICE:
        case SMS_FCD_VIEW_CHOICE_SAVE: return id != 2 && id != 3;
        case SMS_FCD_VIEW_CHOICE_WIDE: return id != 2 && id != 3 && id != 5;
        // The two NONE kinds end here too, so they count as folder lists but accept no id.
        default: return false;
    }
}

// The count is cleared first, so a refused reply leaves an empty table. A reply cut short still
// returns true, with the entries that were whole.
bool sms_fcd_folder_table_read(const std::uint8_t* reply, std::size_t length, SmsFcdFolderTable* table) {
    table->count = 0;
    if (!reply || length < 4 || reply[2] != 0) return false;
    const std::size_t announced = reply[3];
    for (std::size_t k = 0; k < announced && table->count < SMS_FCD_MAX_FOLDERS; ++k) {
        const std::size_t at = 4 + k * SMS_MEM_FOLDER_SB_LENGTH;
        if (at + SMS_MEM_FOLDER_SB_LENGTH > length) {
            Trace("a folder table cut short");
            break;
        }
        const std::uint8_t* e = reply + at;
        // An entry whose first byte is not 1 ends the table, even if more entries were announced.
        if (e[0] != 1) break;
        table->ids[table->count] = e[2];
        FromWire(table->names[table->count], e + 4, SMS_FCD_TEXT_CHARS);
        ++table->count;
    }
    return true;
}

bool sms_fcd_numbers_read(const std::uint8_t* reply, std::size_t length, std::uint16_t* locations,
                          std::uint16_t* count) {
    *count = 0;
    if (!reply || length < 6 || reply[2] != 0) return false;
    // The count is sent low byte first, the locations below high byte first: count bytes 95 01
    // mean 405, location bytes 01 95 also mean 405.
    std::size_t n = static_cast<std::size_t>(reply[4] | reply[5] << 8);
    // The caller's array must hold SMS_FCD_MAX_MESSAGES entries; this cap comes before the length
    // check so that both limits apply.
    if (n > SMS_FCD_MAX_MESSAGES) n = SMS_FCD_MAX_MESSAGES;
    if (6 + 2 * n > length) {
        Trace("a message-number reply with fewer locations than its count");
        // Keeps only whole locations: with a count of 5 in an 11-byte reply, 6 + 10 > 11, so n
        // becomes (11 - 6) / 2 = 2 and the odd byte is dropped. The minimum length checked above
        // keeps the subtraction from wrapping.
        n = (length - 6) / 2;
    }
    for (std::size_t k = 0; k < n; ++k)
        locations[k] = static_cast<std::uint16_t>(reply[6 + 2 * k] << 8 | reply[7 + 2 * k]);
    *count = static_cast<std::uint16_t>(n);
    return true;
}

bool sms_fcd_header_read(const std::uint8_t* reply, std::size_t length, SmsMessageHeader* header) {
    // reply[4] is already the first byte of the header copied below, so a header that does not
    // start with 0 is refused and *header stays untouched.
    if (!reply || length < 4 + SMS_HEADER_LENGTH || reply[2] != 0 || reply[3] == 0 || reply[4] != 0) return false;
    std::memcpy(header, reply + 4, SMS_HEADER_LENGTH);
    // The location (bytes 4-5) stays as sent; the name turns to host order.
    ucs2_char name[SMS_HEADER_TEXT_CHARS + 1];
    FromWire(name, reply + 4 + offsetof(SmsMessageHeader, text), SMS_HEADER_TEXT_CHARS);
    // Clears the wire-order characters left by the copy above, so nothing stale follows the
    // terminator of a shorter name.
    std::memset(header->text, 0, sizeof header->text);
    std::memcpy(header->text, name, (ucs2_strlen(name) + 1) * sizeof(ucs2_char));
    return true;
}

bool sms_fcd_filter_keeps(std::uint32_t filter, const SmsMessageHeader& h) {
    // The location is read byte by byte because sms_fcd_header_read leaves it in wire order. Under
    // the phone-picture filter, bytes 00 14 (20) are dropped and 00 15 (21) are kept. An unknown
    // filter value keeps no message.
    const auto* b = reinterpret_cast<const std::uint8_t*>(&h);
    if (h.type == SMS_TYPE_PICTURE) {
        if (filter == SMS_FCD_FILTER_PICTURES) return true;
        if (filter == SMS_FCD_FILTER_PHONE_PICTURES)
            return b[2] == kMemoryPhone && (b[4] << 8 | b[5]) > kFilterThreshold;
        return filter == SMS_FCD_FILTER_ALL;
    }
    return filter == SMS_FCD_FILTER_NOT_PICTURES || filter == SMS_FCD_FILTER_ALL;
}

std::uint32_t sms_fcd_line_icon(std::uint8_t folder, const SmsMessageHeader& h) {
    // Folder 5 is decided by type alone; status and report checks apply only to the other folders.
    if (folder == 5) return h.type == SMS_TYPE_PICTURE ? SMS_FCD_ICON_PICTURE : SMS_FCD_ICON_TEMPLATE;
    if (h.type == SMS_TYPE_STATUS_REPORT) return SMS_FCD_ICON_REPORT;
    switch (h.status) {
        case 1: return SMS_FCD_ICON_READ;
        case 3: return SMS_FCD_ICON_UNREAD;
        case 5: return SMS_FCD_ICON_SENT;
        case 7: return SMS_FCD_ICON_TO_SEND;
        default: return 0;
    }
}

// Writes a text that can be shown at once and returns which further read may improve it. The SIM
// string and name readers leave this text as it is when they find nothing, so it must be set
// before them.
SmsFcdNext sms_fcd_line_text(const SmsMessageHeader& h, const ucs2_char* gateway, ucs2_char* text,
                             ucs2_char* sender) {
    sms_address_unpack(sender, h.party, sizeof h.party, SMS_ADDRESS_TP);
    // Stored text comes before the type checks: a status report with stored text shows that text
    // instead of the report text, and goes on to the checks below.
    const bool stored = h.text_kind == SMS_HEADER_TEXT_NAME || h.text_kind == SMS_HEADER_TEXT_BEGIN;
    if (stored) {
        ucs2_char name[SMS_HEADER_TEXT_CHARS + 1];
        std::memcpy(name, h.text, sizeof name);
        name[SMS_HEADER_TEXT_CHARS] = 0;
        sms_fcd_text_copy(text, name, SMS_FCD_TEXT_CHARS);
    } else if (h.type == SMS_TYPE_STATUS_REPORT) {
        sms_fcd_text_copy(text, TEXT_ID(SMS_FCD_TXT_REPORT), SMS_FCD_TEXT_CHARS);
        return SMS_FCD_NEXT_DONE;
    } else if (h.type == SMS_TYPE_COMMAND || h.type == SMS_TYPE_OTHER_MT || h.type == SMS_TYPE_OTHER_MO) {
        sms_fcd_text_copy(text, TEXT_ID(SMS_FCD_TXT_MESSAGE), SMS_FCD_TEXT_CHARS);
        return SMS_FCD_NEXT_DONE;
    } else if (sender[0] != 0) {
        sms_fcd_text_copy(text, sender, SMS_FCD_TEXT_CHARS);
    } else {
        sms_fcd_text_copy(text, TEXT_ID(h.type == SMS_TYPE_PICTURE ? SMS_FCD_TXT_PICTURE : SMS_FCD_TXT_NO_SENDER),
                          SMS_FCD_TEXT_CHARS);
    }
    // A stored name is final, while a stored beginning can still be replaced by a later read.
    if (h.text_kind == SMS_HEADER_TEXT_NAME) return SMS_FCD_NEXT_DONE;
    // Compares the packed address bytes, not the unpacked sender, and comes before the e-mail
    // checks, so a marked message is never treated as e-mail.
    if (std::memcmp(h.party, sms_fcd_marked_address, sizeof sms_fcd_marked_address) == 0)
        return SMS_FCD_NEXT_SIM_STRING;
    if (h.pid == 0x32) return SMS_FCD_NEXT_EMAIL;
    // A null or empty gateway turns this match off, as does an empty sender; the message then goes
    // to the name lookup.
    if (h.type == SMS_TYPE_DELIVER && gateway && gateway[0] && sender[0] && sms_address_ends_match(sender, gateway))
        return SMS_FCD_NEXT_EMAIL;
    return SMS_FCD_NEXT_NAME;
}

SmsFcdNext sms_fcd_sim_string_read(const std::uint8_t* reply, std::size_t length, ucs2_char* text) {
    // Any reply without a usable string falls back to the name lookup and leaves text unchanged.
    if (!reply || length < 6 || reply[3] != 1) return SMS_FCD_NEXT_NAME;
    std::size_t n = 0;
    ucs2_char s[kSimStringChars + 1];
    // Both bytes of a character must lie inside the reply: with length 9, n = 0 and 1 pass (5 and
    // 7 < 9) and n = 2 stops, so the last odd byte is ignored.
    for (; n < kSimStringChars && 4 + 2 * n + 1 < length; ++n) {
        const auto c = static_cast<ucs2_char>(reply[4 + 2 * n] << 8 | reply[5 + 2 * n]);
        if (c == 0) break;
        s[n] = c;
    }
    s[n] = 0;
    if (n == 0) return SMS_FCD_NEXT_NAME;
    sms_fcd_text_copy(text, s, kSimStringChars);
    return SMS_FCD_NEXT_DONE;
}

void sms_fcd_email_subject_read(const std::uint8_t* reply, std::size_t length, ucs2_char* text) {
    constexpr std::size_t kChain = sizeof(SmsMemReadResp);
    if (!reply || length < kChain || reply[2] != 0) {
        sms_fcd_text_copy(text, TEXT_ID(SMS_FCD_TXT_EMAIL), SMS_FCD_TEXT_CHARS);
        return;
    }
    SmsMessage* msg = sms_msg_parse_subblocks(reply + kChain, static_cast<std::uint32_t>(length - kChain), reply[11]);
    SmsEmailFields* f = msg ? sms_msg_email_fields_get(msg) : nullptr;
    if (!f)
        sms_fcd_text_copy(text, TEXT_ID(SMS_FCD_TXT_EMAIL), SMS_FCD_TEXT_CHARS);
    else if (f->subject && f->subject[0])
        sms_fcd_text_copy(text, f->subject, SMS_FCD_TEXT_CHARS);
    // Freed only after the copy above, since f->subject is read from these fields.
    sms_email_fields_free(f);
    sms_msg_free(msg);
}

// Returns true only if a non-empty name was written; otherwise text keeps its earlier content.
bool sms_fcd_name_read(const std::uint8_t* reply, ucs2_char* text) {
    kmf_msg_node* tree = nullptr;
    if (!reply || !kmf_msg_parse(reply, &tree)) {
        kmf_msg_node_free(tree);
        return false;
    }
    bool found = false;
    kmf_sb_node* record = kmf_sb_find_first(tree->first, KMF_SB_SEQUENCE);
    kmf_sb_node* field = record ? kmf_sb_seq_find(record, kPhonebookName) : nullptr;
    if (field) {
        const std::uint16_t capacity = kmf_sb_table_size(kPhonebookName);
        const std::uint8_t* b = kmf_sb_bytes(field);
        // The name starts 6 bytes into the field, so a capacity of 46 allows (46 - 6) / 2 = 20
        // characters. Without the test, a capacity below 5 would give a negative value that turns
        // into a huge limit.
        const std::size_t max = capacity > 6 ? (capacity - 6) / 2 : 0;
        ucs2_char name[SMS_FCD_TEXT_CHARS + 1];
        std::size_t n = 0;
        for (; n < max && n < SMS_FCD_TEXT_CHARS; ++n) {
            ucs2_char c;
            // These characters are taken in host order, unlike those FromWire reads; memcpy avoids
            // relying on the alignment of b.
            std::memcpy(&c, b + 6 + 2 * n, sizeof c);
            if (c == 0) break;
            name[n] = c;
        }
        name[n] = 0;
        if (n > 0) {
            sms_fcd_text_copy(text, name, SMS_FCD_TEXT_CHARS);
            found = true;
        }
    }
    // name is a local copy, so text does not depend on the tree released here.
    kmf_msg_node_free(tree);
    return found;
}
