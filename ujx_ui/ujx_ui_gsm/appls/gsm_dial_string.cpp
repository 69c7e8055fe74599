// The dial string parser (GSM 02.30 as this phone applies it): numbers,
// SS control strings with their SS request, USSD strings.
#include "gsm_dial_string.h"

#include <cstring>

#include "ss_server_net.h"
#include "ss_msg.h"
#include "os_mem.h"

namespace {

bool short_string_setting = false;

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The procedures, in the order of the code table's columns.
enum Procedure : std::uint8_t { kActivate = 0, kDeactivate, kInterrogate, kRegister, kErase };
const std::uint8_t kOperation[] = {SS_REQ_OP_ACTIVATE, SS_REQ_OP_DEACTIVATE, SS_REQ_OP_INTERROGATE,
                                   SS_REQ_OP_REGISTER, SS_REQ_OP_ERASE};

enum Family : std::uint8_t { kForwarding = 1, kBarring = 2, kWaiting = 3, kPassword = 4, kLineId = 5 };

// `ss_code_table`: the check class of each procedure (0: not allowed) and
// the service family, by the exact code string.
struct CodeRow {
    char code[4];
    std::uint8_t check[5];
    Family family;
};
constexpr CodeRow kCodeTable[] = {
    {"002", {2, 2, 0, 3, 2}, kForwarding}, {"004", {2, 2, 0, 3, 2}, kForwarding},
    {"21", {2, 2, 2, 4, 2}, kForwarding},  {"61", {2, 2, 2, 3, 2}, kForwarding},
    {"62", {2, 2, 2, 4, 2}, kForwarding},  {"67", {2, 2, 2, 4, 2}, kForwarding},
    {"33", {5, 5, 1, 0, 0}, kBarring},     {"35", {5, 5, 1, 0, 0}, kBarring},
    {"330", {0, 5, 0, 0, 0}, kBarring},    {"331", {5, 5, 1, 0, 0}, kBarring},
    {"332", {5, 5, 1, 0, 0}, kBarring},    {"333", {0, 5, 0, 0, 0}, kBarring},
    {"351", {5, 5, 1, 0, 0}, kBarring},    {"353", {0, 5, 0, 0, 0}, kBarring},
    {"43", {7, 7, 1, 0, 0}, kWaiting},     {"30", {0, 0, 1, 0, 0}, kLineId},
    {"31", {0, 0, 1, 0, 0}, kLineId},      {"76", {0, 0, 1, 0, 0}, kLineId},
    {"77", {0, 0, 1, 0, 0}, kLineId},      {"300", {0, 0, 1, 0, 0}, kLineId},
    {"03", {6, 0, 0, 6, 0}, kPassword},
};
static_assert(sizeof kCodeTable / sizeof kCodeTable[0] == 21);

// The info of kind 1: the number, its length, the subaddress, its length,
// the no-reply time.
constexpr std::size_t kNumberLength = GSM_SS_NUMBER_BYTES;
constexpr std::size_t kSubaddress = kNumberLength + 1;
constexpr std::size_t kSubaddressLength = kSubaddress + 21;
constexpr std::size_t kNoReply = kSubaddressLength + 1;
static_assert(kNoReply + 1 == SS_INFO_SIZE);

// One supplementary information field as read from the string.
struct Field {
    char text[DIAL_STRING_FIELD_MAX + 1] = {};
    std::size_t length = 0;
    bool empty() const { return length == 0; }
};

void Copy4(std::uint8_t* out, const Field& field) {
    for (std::size_t i = 0; i < 4; ++i) out[i] = i < field.length ? static_cast<std::uint8_t>(field.text[i]) : 0;
}

// Whether the fields fit the check class; the basic service, no-reply time
// and barring code are stored as their checks read them.
bool Accepted(std::uint8_t check, const Field* f, int read, int filled, std::uint8_t* basic_service,
              std::uint8_t* noreply, std::uint16_t* barring) {
    const Field &a = f[0], &b = f[1], &c = f[2], &d = f[3];
    switch (check) {
    case 1: return read == 0;
    case 2: return read == 0 || (filled == 1 && !b.empty() && gsm_ss_basic_service_check(b.text, basic_service));
    case 3: {
        if (filled < 1 || filled > 3 || !gsm_ss_number_check(a.text)) return false;
        if (filled >= 2) {
            if (!b.empty()) {
                if (!gsm_ss_basic_service_check(b.text, basic_service)) return false;
            } else if (!gsm_ss_noreply_time_check(c.text, noreply)) {
                return false;
            }
        }
        return filled < 3 || gsm_ss_noreply_time_check(c.text, noreply);
    }
    case 4:
        if ((filled != 1 && filled != 2) || !gsm_ss_number_check(a.text)) return false;
        return filled == 1 || gsm_ss_basic_service_check(b.text, basic_service);
    case 5:
        if (filled > 2) return false;
        if (read == 2 && !gsm_ss_basic_service_check(b.text, basic_service)) return false;
        return !(read >= 1 && filled == read) || gsm_ss_password_check(a.text);
    case 6:
        if (filled == 3 && a.empty())
            return gsm_ss_password_check(b.text) && gsm_ss_password_check(c.text) && gsm_ss_password_check(d.text);
        if (filled == 4)
            return gsm_ss_barring_code_check(a.text, barring) && gsm_ss_password_check(b.text) &&
                   gsm_ss_password_check(c.text) && gsm_ss_password_check(d.text);
        return false;
    case 7: return read == 0 || (filled == 1 && !a.empty() && gsm_ss_basic_service_check(a.text, basic_service));
    default: return false;
    }
}

// Steps 4 to 10 on an SS candidate: `s` has `n` characters (4 to 48), the
// last one '#'.
std::uint8_t ParseSs(const char* s, std::size_t n, SsRequest** record) {
    // The procedure.
    Procedure procedure;
    std::size_t at = 2;
    if (s[0] == '*' && Digit(s[1])) procedure = kActivate, at = 1;
    else if (s[0] == '#' && Digit(s[1])) procedure = kDeactivate, at = 1;
    else if (s[0] == '*' && s[1] == '#') procedure = kInterrogate;
    else if (s[0] == '*' && s[1] == '*') procedure = kRegister;
    else if (s[0] == '#' && s[1] == '#') procedure = kErase;
    else return DIAL_STRING_USSD;

    // The service code: two digits, a third when there is one, then '*' or
    // '#' (n >= 4, so the two digits lie inside the string).
    if (!Digit(s[at]) || !Digit(s[at + 1])) return DIAL_STRING_USSD;
    std::size_t end = at + 2;
    if (end < n && Digit(s[end])) ++end;
    if (end >= n || (s[end] != '*' && s[end] != '#')) return DIAL_STRING_USSD;
    char code[4] = {};
    std::memcpy(code, s + at, end - at);

    // The fields: up to four, each ending at '*' or '#'; reading stops at a
    // '#' (which must be the last character) or after the fourth field.
    Field fields[DIAL_STRING_FIELDS];
    int read = 0, filled = 0;
    std::size_t i = end;
    bool at_hash = s[i] == '#';
    if (!at_hash) {
        ++i;
        while (read < static_cast<int>(DIAL_STRING_FIELDS)) {
            std::size_t j = i;
            while (s[j] != '*' && s[j] != '#') ++j;  // the last character is '#'
            Field& f = fields[read++];
            if (j - i > DIAL_STRING_FIELD_MAX) return DIAL_STRING_USSD;  // no check takes it
            f.length = j - i;
            std::memcpy(f.text, s + i, f.length);
            if (!f.empty()) ++filled;
            i = j;
            if (s[j] == '#') {
                at_hash = true;
                break;
            }
            ++i;
        }
    }
    if (at_hash && i != n - 1) return DIAL_STRING_USSD;

    const CodeRow* row = nullptr;
    for (const CodeRow& r : kCodeTable)
        if (std::strcmp(code, r.code) == 0) row = &r;
    if (!row) return DIAL_STRING_USSD;

    // Registration by '*': a number in field A where the code can be
    // registered.
    if (procedure == kActivate && !fields[0].empty() && row->check[kRegister] != 0) procedure = kRegister;
    std::uint8_t basic_service = 0, noreply = 0;
    std::uint16_t barring = 0;
    if (!Accepted(row->check[procedure], fields, read, filled, &basic_service, &noreply, &barring))
        return DIAL_STRING_USSD;

    auto* r = static_cast<SsRequest*>(os_block_alloc(sizeof(SsRequest)));
    if (!r) return DIAL_STRING_SS;
    std::memset(r, 0, sizeof *r);
    r->operation = kOperation[procedure];
    std::uint16_t ss_code = 0;
    for (const char* c = code; *c; ++c) ss_code = static_cast<std::uint16_t>(ss_code * 10 + (*c - '0'));
    r->ss_code = ss_code;
    r->basic_service = basic_service;
    r->info_kind = SS_INFO_NONE;
    switch (row->family) {
    case kForwarding:
        if (procedure == kRegister) {
            r->info_kind = SS_INFO_FORWARDING;
            r->info[kNumberLength] = gsm_number_to_bcd(fields[0].text, r->info);
            r->info[kSubaddress] = 0;
            r->info[kSubaddressLength] = 0;
            r->info[kNoReply] = noreply;
        }
        break;
    case kBarring:
        if (procedure == kActivate || procedure == kDeactivate) {
            r->info_kind = SS_INFO_PASSWORD;
            Copy4(r->info, fields[0]);
        }
        break;
    case kPassword:
        r->operation = SS_REQ_OP_REGISTER_PASSWORD;
        r->ss_code = barring;
        r->info_kind = SS_INFO_PASSWORD_CHANGE;
        Copy4(r->info, fields[1]);
        Copy4(r->info + 4, fields[2]);
        Copy4(r->info + 8, fields[3]);
        break;
    case kWaiting:
    case kLineId: break;
    }
    if (record) *record = r;
    else os_block_dealloc(r);
    return DIAL_STRING_SS;
}

}  // namespace

void gsm_short_string_setting_set(bool on) { short_string_setting = on; }
bool gsm_short_string_setting_get() { return short_string_setting; }

std::uint8_t gsm_dial_string_parse(const char* string, SsRequest** record) {
    return gsm_dial_string_parse_n(string, string ? std::strlen(string) : 0, record);
}

std::uint8_t gsm_dial_string_parse_n(const char* chars, std::size_t length, SsRequest** record) {
    if (record) *record = nullptr;
    const std::size_t n = chars ? strnlen(chars, length) : 0;
    if (n == 0) return DIAL_STRING_NUMBER;
    if (n == 1) return chars[0] == '0' && short_string_setting ? DIAL_STRING_NUMBER : DIAL_STRING_USSD;
    if (n == 2) {
        if (chars[0] == '1' && ss_call_count == 0) return DIAL_STRING_NUMBER;
        return short_string_setting ? DIAL_STRING_NUMBER : DIAL_STRING_USSD;
    }
    if (chars[n - 1] != '#') return DIAL_STRING_NUMBER;
    if (n < DIAL_STRING_SS_MIN || n > DIAL_STRING_SS_MAX) return DIAL_STRING_USSD;
    // Within its length the string is read from a copy of its own, zero-
    // terminated: the scans below stop at its '#' or its end.
    char s[DIAL_STRING_SS_MAX + 1] = {};
    std::memcpy(s, chars, n);
    return ParseSs(s, n, record);
}
