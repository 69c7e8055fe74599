// The chat's messages with the SMS server: the registration it sends and
// its reading of the server's answers and routed messages (outside input:
// what does not fit is logged and dropped).
#include <cstdio>
#include <cstring>

#include "coding.h"
#include "os_mem.h"
#include "sms_chat.h"
#include "sms_history.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"
#include "sms_ui_params.h"
#include "text.h"

namespace {

// Two bytes of digit count and number type, then up to ten bytes holding two digits each: 20
// digits at most, so a 48-digit number is registered by its first 20.
constexpr std::uint8_t kAddressMax = 12;

void Log(const char* what) { std::fprintf(stderr, "SMS_CHAT : %s\n", what); }

// The ASCII form of a number for its address (at most 49 characters).
void Ascii(const ucs2_char* number, char out[SMSCHAT_NUMBER_MAX + 2]) {
    // A null number gives an empty string. A unit outside ASCII becomes '?', so the output keeps
    // one character for each unit read.
    std::size_t i = 0;
    for (; number && number[i] && i < SMSCHAT_NUMBER_MAX + 1; ++i)
        out[i] = number[i] < 0x80 ? static_cast<char>(number[i]) : '?';
    out[i] = 0;
}

}  // namespace

// Copies a text into a block of its own with a closing zero, cut to the limit given to
// sms_text_length; null when the allocation fails. The caller owns the block.
ucs2_char* smschat_text_block(const ucs2_char* s) {
    const std::uint16_t n = sms_text_length(s, SMSCHAT_TEXT_UNITS);
    auto* t = static_cast<ucs2_char*>(os_block_alloc((n + 1u) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    if (n) std::memcpy(t, s, n * sizeof(ucs2_char));
    t[n] = 0;
    return t;
}

void smschat_entry_shown_set(SmsHistoryViewEntry* e, bool now) {
    e->shown_now = now ? 1 : 0;
    e->title = now ? TEXT_ID(SMSCHAT_TXT_ENTRY_TITLE) : nullptr;
    e->middle = nullptr;
    e->soft_key = now ? TEXT_ID(SMSCHAT_TXT_TITLE) : nullptr;
}

void smschat_registration_fill(std::uint8_t out[SMSCHAT_REG_LENGTH], std::uint8_t reg, const ucs2_char* number) {
    std::memset(out, 0, SMSCHAT_REG_LENGTH);
    out[1] = SMS_PORT_REG_REQ;
    out[2] = reg;
    out[3] = 1;
    // The registration sub-block: by originator, of delivered messages,
    // one nested sub-block.
    out[4] = SMSCHAT_SB_REGISTRATION;
    // The length counts bytes 4 to 11 only; the nested address sub-block starts at 12 and carries
    // its own length in byte 13.
    out[5] = 8;
    out[SMS_PORT_REG_KIND] = SMS_PORT_BY_ORIGINATOR;
    out[SMS_PORT_REG_TYPE] = 0;
    out[SMS_PORT_REG_NESTED] = 1;
    char ascii[SMSCHAT_NUMBER_MAX + 2];
    Ascii(number, ascii);
    std::uint8_t address[kAddressMax] = {};
    const int n = code_number_to_address(address, ascii);
    // A coded length outside 1 to 12 counts as no address, which keeps the copy below inside both
    // buffers.
    const std::size_t count = n > 0 && n <= kAddressMax ? static_cast<std::size_t>(n) : 0;
    out[12] = SMS_SB_USER_DATA;
    // For +358401234 the address takes 7 bytes: 4 fixed + 7 = 11, padded to 12. The byte at
    // SMS_PORT_REG_DATA_LENGTH still says 7, so the padding is not taken for digits.
    out[13] = static_cast<std::uint8_t>(sms_sb_padded(SMS_SB_USER_DATA_FIXED + count));
    out[SMS_PORT_REG_DATA_LENGTH] = static_cast<std::uint8_t>(count);
    std::memcpy(out + SMS_PORT_REG_DATA, address, count);
}

// The status is a byte, 0 to 255, so -1 can't be mistaken for one.
int smschat_registration_status(const std::uint8_t* p, std::size_t n) {
    if (!p || n < 3) return -1;
    return p[2];
}

SmsHistoryViewEntry* smschat_received_entry(const std::uint8_t* p, std::size_t n) {
    // The length is tested first because p[3] and p[4] are read right after it; the two extra
    // bytes are the sub-block's id and length.
    if (!p || n < sizeof(SmsRoutedMsg) + 2 || p[3] == 0 || p[4] != SMS_SB_DELIVER) {
        Log("a routed message without its deliver sub-block; dropped");
        return nullptr;
    }
    SmsMessage* m = sms_msg_parse_subblocks(p + sizeof(SmsRoutedMsg), static_cast<std::uint32_t>(n - sizeof(SmsRoutedMsg)),
                                            p[3]);
    if (!m) return nullptr;
    auto* e = static_cast<SmsHistoryViewEntry*>(os_block_alloc(sizeof(SmsHistoryViewEntry)));
    if (!e) {
        sms_msg_free(m);
        return nullptr;
    }
    std::memset(e, 0, sizeof *e);
    e->reference = m->concat_ref;
    e->parts = m->part_count ? m->part_count : 1;
    std::uint8_t first = 0;
    for (std::uint8_t i = 0; i < SMS_GROUP_PARTS; ++i)
        if (m->part_text[i]) {
            first = i;
            break;
        }
    // Positions count from 1, three to a group: group 0 with its first text in slot 0 gives 1,
    // group 1 with slot 2 gives 3 + 1 + 2 = 6. With no part text, first stays 0.
    e->position = static_cast<std::uint8_t>(3 * m->part_group + 1 + first);
    e->direction = SMS_HISTORY_RECEIVED;
    static const ucs2_char kEmpty[] = {0};
    // The entry gets its own copy because the parsed message is freed below.
    e->text = smschat_text_block(m->text ? m->text : kEmpty);
    smschat_entry_shown_set(e, true);
    sms_msg_free(m);
    return e;
}

