// The messages application's readers of outside input and of stored data:
// the new-message decision of the SMS server's indications, the folder
// table and index list of the memory server's answers, the unique folder
// name. Plain functions of the caller's task.
#include <cstdio>
#include <cstring>

#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_mt.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"
#include "sms_ui_params.h"

namespace {

constexpr std::uint8_t kReturnCallPid = 0x5F;
constexpr std::size_t kDialableMax = 48;
constexpr std::uint8_t kFirstUserFolder = 6, kLastUserFolder = 25;

void Log(const char* what) { std::fprintf(stderr, "SMS_MT : %s\n", what); }

// Writes at most max units and then the terminator, so `to` needs room for max + 1. A null `from`
// gives an empty text. `from` must be readable up to unit max, because a unit is looked at before
// the count is tested.
void CopyText(ucs2_char* to, const ucs2_char* from, std::size_t max) {
    std::size_t n = 0;
    for (; from && from[n] && n < max; ++n) to[n] = from[n];
    to[n] = 0;
}

// The first mask leaves out the compression and alphabet bits: 0x18 & 0xD3 is 0x10, so UCS2 of
// class 0 counts, while 0x11 (class 1) does not. 0x00 fails since bit 4, which gives the class
// bits their meaning, is clear. The second mask takes 0xF0 and 0xF4.
bool IsClass0(std::uint8_t dcs) { return (dcs & 0xD3) == 0x10 || (dcs & 0xFB) == 0xF0; }

bool Dialable(const ucs2_char* t) {
    if (!t) return false;
    // The '+' is not counted among the 48 characters, and a lone '+' is refused because n stays 0.
    std::size_t i = t[0] == '+' ? 1 : 0, n = 0;
    for (; t[i]; ++i, ++n) {
        const ucs2_char c = t[i];
        const bool ok = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == 'p' || c == 'w';
        if (!ok || n >= kDialableMax) return false;
    }
    return n > 0;
}

}  // namespace

bool smsmt_dialable(const ucs2_char* text) { return Dialable(text); }

SmsMtDecision smsmt_new_message_decide(const std::uint8_t* ind, std::uint32_t length, bool waiting) {
    SmsMtDecision d{SmsMtNew::nothing, 0, 0, false};
    if (!ind || length < 8 || ind[7] != 1) return d;
    const std::uint8_t* sb = ind + 8;
    const std::uint32_t room = length - 8;
    // A sub-block whose length byte is below 2 or runs past the received bytes is not parsed. msg
    // is then null, yet an indication that is not waiting still goes by its kind byte below.
    const bool fits = room >= 2 && sb[1] >= 2 && sb[1] <= room;
    SmsMessage* msg = fits ? sms_msg_parse_subblocks(sb, sb[1], 1) : nullptr;
    if (waiting) {
        bool drop = !msg;
        // A return call message passes whatever its sender and text. Others are dropped when the
        // sender is empty or a dialable number, or when the text is missing or a single space; a
        // sender such as "Voicemail" with a real text goes on.
        if (msg && msg->pid != kReturnCallPid) {
            const ucs2_char* t = msg->text;
            drop = !msg->address[0] || Dialable(msg->address) || !t || (t[0] == ' ' && t[1] == 0);
        }
        if (drop) {
            sms_msg_free(msg);
            return d;
        }
    }
    d.located = true;
    // The location is big-endian: bytes 0x01 0x2C give 300.
    d.location = static_cast<std::uint16_t>(ind[4] << 8 | ind[5]);
    // With no byte after the head there is no kind to read, so 0xFF takes its place. An unknown
    // kind leaves `nothing`, but with `located` set, unlike the drop above.
    switch (room >= 1 ? sb[0] : 0xFF) {
    case SMS_SB_DELIVER:
        if (msg && IsClass0(msg->dcs)) {
            d.what = SmsMtNew::class0;
            break;
        }
        [[fallthrough]];
    case SMS_SB_OTHER:
        d.what = SmsMtNew::notify;
        d.concatenated = msg && msg->part_count > 1 ? 1 : 0;
        break;
    case SMS_SB_STATUS_REPORT: d.what = room >= 10 ? SmsMtNew::report : SmsMtNew::nothing; break;
    default: break;
    }
    sms_msg_free(msg);
    return d;
}

bool smsmt_folder_table_read(const std::uint8_t* answer, std::uint32_t length, SmsMtFolderTable* table) {
    if (!table) return false;
    std::memset(table, 0, sizeof *table);
    if (!answer || length < 4 || answer[2] != 0) return false;
    std::uint8_t count = answer[3];
    if (count > SMSMT_FOLDERS_MAX) {
        Log("a folder answer of more folders than the table holds; the first 25 taken");
        count = SMSMT_FOLDERS_MAX;
    }
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint8_t* e = sms_folder_entry_get(answer, length, i);
        // The count grows only with each stored entry, so an answer that ends early still returns
        // true with the whole entries before the cut.
        if (!e) break;
        // The length byte is cut to 40, so that the terminator lands at the latest in the last of
        // the 41 units.
        std::uint32_t chars = e[3] < SMSMT_FOLDER_NAME_UNITS - 1 ? e[3] : SMSMT_FOLDER_NAME_UNITS - 1;
        table->ids[i] = e[2];
        sms_ucs2_swap_copy(table->names[i], e + 4, chars);
        table->names[i][chars] = 0;
        table->count = static_cast<std::uint8_t>(i + 1);
    }
    return true;
}

bool smsmt_index_list_read(const std::uint8_t* answer, std::uint32_t length, SmsMtIndexList* list) {
    if (!list) return false;
    std::memset(list, 0, sizeof *list);
    if (!answer || length < 6 || answer[2] != 0) return false;
    // The bytes 0x96 0x01 give 406, which is cut to 405. In an answer of 10 bytes only (10 - 6) /
    // 2 = 2 indexes fit, so 2 are taken; an odd last byte is left unread.
    std::uint32_t count = answer[4] | answer[5] << 8;
    if (count > SMSMT_INDEXES_MAX) {
        Log("a browse answer of more indexes than the list holds; the first 405 taken");
        count = SMSMT_INDEXES_MAX;
    }
    const std::uint32_t within = (length - 6) / 2;
    if (count > within) count = within;
    for (std::uint32_t i = 0; i < count; ++i)
        list->indexes[i] = static_cast<std::uint16_t>(answer[6 + 2 * i] << 8 | answer[7 + 2 * i]);
    list->count = static_cast<std::uint16_t>(count);
    return true;
}

// `name` needs room for 41 units, since a number may lengthen it. A name that is free comes back
// as it was.
void smsmt_unique_folder_name(const SmsMtFolderTable* table, std::uint8_t target, ucs2_char* name) {
    if (!table || !name) return;
    constexpr std::size_t kMax = SMS_MEM_NAME_CHARS;
    ucs2_char entered[SMSMT_FOLDER_NAME_UNITS];
    CopyText(entered, name, kMax);
    ucs2_char candidate[SMSMT_FOLDER_NAME_UNITS];
    CopyText(candidate, entered, kMax);
    auto taken = [&](const ucs2_char* c) {
        for (std::uint8_t i = 0; i < table->count && i < SMSMT_FOLDERS_MAX; ++i) {
            const std::uint8_t id = table->ids[i];
            // The target is left out so that a folder being renamed does not clash with its own
            // present name.
            if (id < kFirstUserFolder || id > kLastUserFolder || (target && id == target)) continue;
            std::size_t k = 0;
            while (k <= kMax && table->names[i][k] == c[k] && c[k]) ++k;
            if (k <= kMax && table->names[i][k] == c[k]) return true;
        }
        return false;
    };
    // Each try starts again from the entered name, so a taken "Work" becomes "Work2" and then
    // "Work3", not "Work23". The test runs before each new number, which is why the name with 20
    // leaves the loop untested.
    for (unsigned i = 2; i <= SMSMT_USER_FOLDERS_MAX && taken(candidate); ++i) {
        char digits[4];
        const int nd = std::snprintf(digits, sizeof digits, "%u", i);
        std::size_t len = sms_text_length(entered, kMax);
        // A 40-character name keeps 39 characters before a single digit and 38 before "10", so the
        // number is never what gets cut.
        if (len + static_cast<std::size_t>(nd) > kMax) len = kMax - static_cast<std::size_t>(nd);
        CopyText(candidate, entered, len);
        for (int d = 0; d < nd; ++d) candidate[len + d] = static_cast<ucs2_char>(digits[d]);
        candidate[len + nd] = 0;
    }
    CopyText(name, candidate, kMax);
}

