// What the SMS simulation's tests share: submitted messages built with
// libosmocore, the reports taken apart with it, and the language pack's
// alphabet table.
#pragma once

#include <gtest/gtest.h>

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm0411_utils.h>
}

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "gsm_lib.h"
#include "language_pack.h"

namespace sms_test {

using Bytes = std::vector<std::uint8_t>;

// An address field (digit-count form) by libosmocore: an international
// number for a leading '+', else one of unknown type.
inline Bytes Address(const std::string& number) {
    std::uint8_t oa[12] = {};
    const bool plus = !number.empty() && number[0] == '+';
    const int n = gsm340_gen_oa(oa, sizeof oa, plus ? 1 : 0, 1, plus ? number.c_str() + 1 : number.c_str());
    return Bytes(oa, oa + n);
}

// Text packed by libosmocore: {septets, octets...}.
inline Bytes Packed(const std::string& text) {
    std::uint8_t out[200] = {};
    int octets = 0;
    const int septets = gsm_7bit_encode_n(out, sizeof out, text.c_str(), &octets);
    Bytes b = {static_cast<std::uint8_t>(septets)};
    b.insert(b.end(), out, out + octets);
    return b;
}

// An SMS-SUBMIT: first octet, TP-MR, TP-DA, TP-PID, TP-DCS, the validity
// period as given, TP-UDL and the user data (`ud`: {UDL, octets...}).
inline Bytes Submit(std::uint8_t first, std::uint8_t reference, const std::string& number, std::uint8_t pid,
                    std::uint8_t dcs, const Bytes& vp, const Bytes& ud) {
    Bytes t = {first, reference};
    const Bytes a = Address(number);
    t.insert(t.end(), a.begin(), a.end());
    t.push_back(pid);
    t.push_back(dcs);
    t.insert(t.end(), vp.begin(), vp.end());
    t.insert(t.end(), ud.begin(), ud.end());
    return t;
}

// A 7-bit text submission, asking for a status report when `report`.
inline Bytes TextSubmit(std::uint8_t reference, const std::string& number, const std::string& text, bool report) {
    return Submit(static_cast<std::uint8_t>(0x01 | (report ? 0x20 : 0)), reference, number, 0, 0, {}, Packed(text));
}

// libosmocore's reading of a time stamp. The installed libosmocore (1.7)
// reads eight octets: the six of the date and time, the zone octet into
// tm_gmtoff (which mktime leaves aside), and then the octet after the stamp
// as quarters of an hour that it takes off mktime's result. So the stamp
// goes to it with a zero octet behind it: a 7-octet copy had it read a heap
// octet past the copy, and the reading moved by whatever that octet held
// (hours off under ThreadSanitizer, whose heap hands out used blocks). What
// it reads is then the stamp's clock in the local zone, as standard time.
inline std::time_t Stamp(const std::uint8_t* scts) {
    std::uint8_t copy[8] = {};
    std::memcpy(copy, scts, 7);
    return gsm340_scts(copy);
}
// What the stamp of a local time `t` reads as: its local clock taken as
// standard time, as libosmocore's mktime takes it (tm_isdst 0).
inline std::time_t StampOf(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_isdst = 0;
    return mktime(&local);
}
// A stamp made between `before` and `after`.
inline ::testing::AssertionResult StampWithin(const std::uint8_t* scts, std::time_t before, std::time_t after) {
    const std::time_t s = Stamp(scts);
    if (s >= StampOf(before) && s <= StampOf(after)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stamp " << s << " outside " << StampOf(before) << ".." << StampOf(after);
}

// The text of `septets` packed septets.
inline std::string Unpacked(const std::uint8_t* ud, std::uint8_t septets) {
    char text[400] = {};
    gsm_7bit_decode_n(text, sizeof text, ud, septets);
    return text;
}

// The language pack of the run folder, whose alphabet table converts texts
// to GSM codes.
inline void AlphabetLoad() {
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    ppm_unload_for_test();
    gsm_alphabet_table_load();
}

}  // namespace sms_test
