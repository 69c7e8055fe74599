/*
 * Puts one input through both forms of the dial string parser and requires the same answer and
 * equal record heads from them. The first byte sets the two globals the parser depends on, the
 * short string setting and ss_call_count; the bytes after it are the string. Both globals are put
 * back at the end, so one input does not change the result of the next. The count of allocated
 * blocks taken at the start has to be reached again, which makes a record left behind abort the
 * run.
 */
#include "gsm_dial_string_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "ss_server_net.h"
#include "gsm_dial_string.h"
#include "os_mem.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Sums over every block set, so a leaked record shows whichever set it was taken from.
std::size_t LiveBlocks() {
    std::size_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n;
}

// The record's fields within what the parser can give.
void CheckRecord(const SsRequest& r) {
    Check(r.operation >= SS_REQ_OP_ACTIVATE && r.operation <= SS_REQ_OP_REGISTER_PASSWORD);
    Check(r.info_kind <= SS_INFO_PASSWORD_CHANGE);
    if (r.basic_service != 0) {
        // Rebuilds the two digits the service was read from, with the leading zero: 5 becomes
        // "05". A value of 100 or more would give no digit pair, and the range test ahead of the
        // check refuses it.
        const char code[3] = {static_cast<char>('0' + r.basic_service / 10), static_cast<char>('0' + r.basic_service % 10), 0};
        Check(r.basic_service < 100 && gsm_ss_basic_service_check(code, nullptr));
    }
    if (r.info_kind == SS_INFO_FORWARDING) {
        Check(r.operation == SS_REQ_OP_REGISTER);
        const std::uint8_t count = r.info[GSM_SS_NUMBER_BYTES];
        Check(count >= 1 && count <= GSM_SS_NUMBER_BYTES);
        char text[2 * GSM_SS_NUMBER_BYTES];
        // Turns the stored bytes back into text, which must pass the same number check the parser
        // applied to the field before packing it.
        Check(gsm_bcd_number_to_ascii(count, r.info, text) <= DIAL_STRING_FIELD_MAX);
        Check(gsm_ss_number_check(text));
        // The last info byte is 0 when the string gave no time, otherwise 5 to 30 in steps of 5.
        const std::uint8_t noreply = r.info[SS_INFO_SIZE - 1];
        Check(noreply == 0 || (noreply % 5 == 0 && noreply <= 30));
    }
    if (r.info_kind == SS_INFO_PASSWORD_CHANGE) {
        // ss_code stays 0 when the first field is empty, as in **03**1111*2222*2222#. The twelve
        // digits are the three passwords of four, at 0, 4 and 8.
        Check(r.operation == SS_REQ_OP_REGISTER_PASSWORD && (r.ss_code == 0 || r.ss_code == 330));
        for (int i = 0; i < 12; ++i) Check(r.info[i] >= '0' && r.info[i] <= '9');
    }
}

}  // namespace

int gsm_dial_string_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t live = LiveBlocks();
    const bool setting = gsm_short_string_setting_get();
    const std::uint8_t calls = ss_call_count;
    gsm_short_string_setting_set(data[0] & 1);
    // With "12" as the string, a first byte of 0x02 (setting off, one call) leads to
    // DIAL_STRING_USSD, and 0x00 (no call) to DIAL_STRING_NUMBER.
    ss_call_count = data[0] & 2 ? 1 : 0;
    const std::size_t n = size - 1;

    // The string where its memory ends, and a zero-terminated copy.
    std::unique_ptr<char[]> exact(new char[n ? n : 1]);
    std::memcpy(exact.get(), data + 1, n);
    std::unique_ptr<char[]> text(new char[n + 1]);
    std::memcpy(text.get(), data + 1, n);
    text[n] = 0;

    SsRequest* a = nullptr;
    const std::uint8_t kind = gsm_dial_string_parse_n(exact.get(), n, &a);
    // A record requires DIAL_STRING_SS, but not the reverse: the parser also returns that without
    // a record when no block can be allocated.
    Check(kind <= 1 && (!a || kind == DIAL_STRING_SS));
    // Starts as a pointer that is not null, so the parser has to clear it itself; if it left the 1
    // in place, the comparison with a would fail.
    SsRequest* b = reinterpret_cast<SsRequest*>(1);
    Check(gsm_dial_string_parse(text.get(), &b) == kind);
    Check((a == nullptr) == (b == nullptr));
    if (a) {
        CheckRecord(*a);
        Check(std::memcmp(&a->operation, &b->operation, 1) == 0 && a->ss_code == b->ss_code &&
              a->basic_service == b->basic_service && a->info_kind == b->info_kind);
        // The caller owns both records, and they have to go back before the blocks are counted
        // again.
        os_block_dealloc(a);
        os_block_dealloc(b);
    }
    // Without a place for the record the parser frees it itself and must still return the same
    // kind.
    Check(gsm_dial_string_parse_n(exact.get(), n, nullptr) == kind);

    // The field checks and the conversions on the same bytes.
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    // The answers are ignored here; these calls only have to cope with any text.
    gsm_ss_number_check(text.get());
    gsm_ss_password_check(text.get());
    gsm_ss_basic_service_check(text.get(), &byte);
    gsm_ss_noreply_time_check(text.get(), &byte);
    gsm_ss_barring_code_check(text.get(), &word);
    std::unique_ptr<std::uint8_t[]> bcd(new std::uint8_t[GSM_SS_NUMBER_BYTES]);
    Check(gsm_number_to_bcd(text.get(), bcd.get()) <= GSM_SS_NUMBER_BYTES);
    const std::uint8_t count = static_cast<std::uint8_t>(n > 0xFF ? 0xFF : n);
    std::unique_ptr<char[]> ascii(new char[count ? 2u * count : 1u]);
    const std::uint8_t written =
        gsm_bcd_number_to_ascii(count, reinterpret_cast<const std::uint8_t*>(exact.get()), ascii.get());
    // strlen runs first, so the text must be terminated in either case; only the match of the
    // lengths is waived for 0xFF.
    Check(std::strlen(ascii.get()) == written || written == 0xFF);

    gsm_short_string_setting_set(setting);
    ss_call_count = calls;
    Check(LiveBlocks() == live);
    return 0;
}
