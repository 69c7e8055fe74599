#include "DialStringParse.h"

#include <cstring>
#include <string>

#include "os_mem.h"

namespace {

bool g_short_string = false;

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool AllDigits(const std::string& s) {
    for (char c : s)
        if (!Digit(c)) return false;
    return true;
}

// A row of the code table: the check class of activate, deactivate,
// interrogate, register, erase, and the family.
enum Family : std::uint8_t { kForwarding = 1, kBarring = 2, kWaiting = 3, kPassword = 4, kLineId = 5 };
struct CodeRow {
    const char* code;
    std::uint8_t classes[5];
    Family family;
};
const CodeRow kCodes[] = {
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

// Procedures in the order of the table's columns.
enum Procedure { kActivate = 0, kDeactivate = 1, kInterrogate = 2, kRegister = 3, kErase = 4 };
const std::uint8_t kOperation[] = {SS_REQ_OP_ACTIVATE, SS_REQ_OP_DEACTIVATE, SS_REQ_OP_INTERROGATE, SS_REQ_OP_REGISTER, SS_REQ_OP_ERASE};

void Copy4(std::uint8_t* out, const std::string& field) {
    for (std::size_t i = 0; i < 4; ++i) out[i] = i < field.size() ? static_cast<std::uint8_t>(field[i]) : 0;
}

}  // namespace

void gsm_short_string_setting_set(bool on) { g_short_string = on; }

bool gsm_ss_number_check(const char* field) {
    if (!field || !*field) return false;
    if (*field == '+') ++field;
    const std::string s(field);
    return s.size() <= 38 && AllDigits(s);
}

bool gsm_ss_password_check(const char* field) {
    const std::string s(field ? field : "");
    return s.size() == 4 && AllDigits(s);
}

bool gsm_ss_basic_service_check(const char* field, std::uint8_t* code) {
    const std::string s(field ? field : "");
    if (s.size() != 2 || !AllDigits(s)) return false;
    const int v = (s[0] - '0') * 10 + (s[1] - '0');
    if (code) *code = static_cast<std::uint8_t>(v);
    return v == 10 || v == 11 || v == 12 || v == 13 || v == 16 || v == 19 || v == 20 || v == 21 || v == 22 ||
           v == 24 || v == 25 || v == 26 || v == 27 || (v >= 50 && v <= 65) || (v >= 70 && v <= 85) || v == 89;
}

bool gsm_ss_noreply_time_check(const char* field, std::uint8_t* seconds) {
    const std::string s(field ? field : "");
    if (s.size() > 2 || !AllDigits(s)) return false;
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    if (seconds) *seconds = static_cast<std::uint8_t>(v);
    return !s.empty() && v % 5 == 0 && v >= 5 && v <= 30;
}

bool gsm_ss_barring_code_check(const char* field, std::uint16_t* code) {
    const std::string s(field ? field : "");
    if (s.size() > 4 || !AllDigits(s)) return false;
    unsigned v = 0;
    for (char c : s) v = v * 10 + static_cast<unsigned>(c - '0');
    if (code) *code = static_cast<std::uint16_t>(v);
    return !s.empty() && v == 330;
}

std::uint8_t gsm_number_to_bcd(const char* number, std::uint8_t* out) {
    std::uint8_t n = 0;
    out[n++] = number && *number == '+' ? 0x91 : 0x81;
    if (number && *number == '+') ++number;
    for (; number && *number && n < SS_REQ_NUMBER_SIZE; number += 2) {
        const std::uint8_t low = static_cast<std::uint8_t>(number[0] & 0x0F);
        const std::uint8_t high = number[1] ? static_cast<std::uint8_t>(number[1] & 0x0F) : 0x0F;
        out[n++] = static_cast<std::uint8_t>(high << 4 | low);
        if (!number[1]) break;
    }
    return n;
}

std::uint8_t gsm_bcd_number_to_ascii(std::uint8_t count, const std::uint8_t* bytes, char* text) {
    std::uint8_t n = 0;
    text[0] = 0;
    if (count == 0 || !bytes) return 0;
    if ((bytes[0] & 0x70) == 0x10) text[n++] = '+';
    for (std::uint8_t i = 1; i < count; ++i) {
        text[n++] = static_cast<char>((bytes[i] & 0x0F) | 0x30);
        if ((bytes[i] >> 4) == 0x0F) break;
        text[n++] = static_cast<char>((bytes[i] >> 4) | 0x30);
    }
    text[n] = 0;
    return n;
}

std::uint8_t gsm_dial_string_parse(const char* text, SsRequest** record) {
    if (record) *record = nullptr;
    if (!text) return DIAL_STRING_NUMBER;
    const std::string s(text);
    const std::size_t n = s.size();
    if (n == 0) return DIAL_STRING_NUMBER;
    if (n == 1) return s[0] == '0' && g_short_string ? DIAL_STRING_NUMBER : DIAL_STRING_NETWORK;
    if (n == 2) {
        if (s[0] == '1' && ss_call_count == 0) return DIAL_STRING_NUMBER;
        return g_short_string ? DIAL_STRING_NUMBER : DIAL_STRING_NETWORK;
    }
    if (s[n - 1] != '#') return DIAL_STRING_NUMBER;
    if (n < 4 || n > 48) return DIAL_STRING_NETWORK;

    // The procedure.
    Procedure proc;
    std::size_t at;
    if (s[0] == '*' && Digit(s[1])) proc = kActivate, at = 1;
    else if (s[0] == '#' && Digit(s[1])) proc = kDeactivate, at = 1;
    else if (s[0] == '*' && s[1] == '#') proc = kInterrogate, at = 2;
    else if (s[0] == '*' && s[1] == '*') proc = kRegister, at = 2;
    else if (s[0] == '#' && s[1] == '#') proc = kErase, at = 2;
    else return DIAL_STRING_NETWORK;

    // The service code: two digits and perhaps a third, then '*' or '#'.
    if (at + 1 >= n || !Digit(s[at]) || !Digit(s[at + 1])) return DIAL_STRING_NETWORK;
    std::size_t code_end = at + 2;
    if (code_end < n && Digit(s[code_end])) ++code_end;
    if (code_end >= n || (s[code_end] != '*' && s[code_end] != '#')) return DIAL_STRING_NETWORK;
    const std::string code = s.substr(at, code_end - at);

    // The fields.
    std::string field[4];
    int read = 0, filled = 0;
    std::size_t i = code_end;
    bool stopped_at_hash = s[i] == '#';
    if (!stopped_at_hash) {
        ++i;
        while (read < 4) {
            std::size_t j = i;
            while (j < n && s[j] != '*' && s[j] != '#') ++j;
            field[read] = s.substr(i, j - i);
            if (!field[read].empty()) ++filled;
            ++read;
            if (j >= n) break;
            if (s[j] == '#') {
                stopped_at_hash = true;
                i = j;
                break;
            }
            i = j + 1;
        }
    }
    if (stopped_at_hash && i != n - 1) return DIAL_STRING_NETWORK;

    const CodeRow* row = nullptr;
    for (const CodeRow& r : kCodes)
        if (code == r.code) row = &r;
    if (!row) return DIAL_STRING_NETWORK;

    if (!field[0].empty() && proc == kActivate && row->classes[kRegister] != 0) proc = kRegister;
    const std::uint8_t check = row->classes[proc];
    std::uint8_t basic_service = 0, noreply = 0;
    std::uint16_t barring = 0;
    const char* a = field[0].c_str();
    const char* b = field[1].c_str();
    const char* c = field[2].c_str();
    const char* d = field[3].c_str();
    bool ok = false;
    switch (check) {
    case 1: ok = read == 0; break;
    case 2: ok = read == 0 || (filled == 1 && !field[1].empty() && gsm_ss_basic_service_check(b, &basic_service)); break;
    case 3:
        ok = filled >= 1 && filled <= 3 && gsm_ss_number_check(a);
        if (ok && filled >= 2) {
            if (!field[1].empty()) ok = gsm_ss_basic_service_check(b, &basic_service);
            else ok = gsm_ss_noreply_time_check(c, &noreply);
        }
        if (ok && filled == 3) ok = gsm_ss_noreply_time_check(c, &noreply);
        break;
    case 4:
        ok = (filled == 1 || filled == 2) && gsm_ss_number_check(a);
        if (ok && filled == 2) ok = gsm_ss_basic_service_check(b, &basic_service);
        break;
    case 5:
        ok = filled <= 2;
        if (ok && read == 2) ok = gsm_ss_basic_service_check(b, &basic_service);
        if (ok && read >= 1 && filled == read) ok = gsm_ss_password_check(a);
        break;
    case 6:
        if (filled == 3 && field[0].empty())
            ok = gsm_ss_password_check(b) && gsm_ss_password_check(c) && gsm_ss_password_check(d);
        else if (filled == 4)
            ok = gsm_ss_barring_code_check(a, &barring) && gsm_ss_password_check(b) && gsm_ss_password_check(c) &&
                 gsm_ss_password_check(d);
        break;
    case 7: ok = read == 0 || (filled == 1 && !field[0].empty() && gsm_ss_basic_service_check(a, &basic_service)); break;
    default: ok = false; break;
    }
    if (!ok) return DIAL_STRING_NETWORK;

    auto* r = static_cast<SsRequest*>(os_block_alloc(sizeof(SsRequest)));
    if (!r) return DIAL_STRING_NETWORK;
    std::memset(r, 0, sizeof *r);
    r->operation = kOperation[proc];
    r->ss_code = static_cast<std::uint16_t>(std::stoi(code));
    r->basic_service = basic_service;
    r->info_kind = SS_INFO_NONE;
    switch (row->family) {
    case kForwarding:
        if (proc == kRegister) {
            r->info_kind = SS_INFO_FORWARDING;
            r->info[SS_REQ_NUMBER_SIZE] = gsm_number_to_bcd(a, r->info);
            r->info[SS_REQ_NUMBER_SIZE + 1] = 0;  // empty subaddress
            r->info[SS_REQ_NUMBER_SIZE + 1 + SS_REQ_SUBADDRESS_SIZE] = 0;
            r->info[SS_INFO_SIZE - 1] = noreply;
        }
        break;
    case kBarring:
        if (proc == kActivate || proc == kDeactivate) {
            r->info_kind = SS_INFO_PASSWORD;
            Copy4(r->info, field[0]);
        }
        break;
    case kPassword:
        r->operation = SS_REQ_OP_REGISTER_PASSWORD;
        r->ss_code = barring;
        r->info_kind = SS_INFO_PASSWORD_CHANGE;
        Copy4(r->info, field[1]);
        Copy4(r->info + 4, field[2]);
        Copy4(r->info + 8, field[3]);
        break;
    default: break;
    }
    if (record) *record = r;
    else os_block_dealloc(r);
    return DIAL_STRING_NETWORK;
}
