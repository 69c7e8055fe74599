// The network simulation's answers as the SS server's receivers got them,
// in order, for the tests: a copy of each record, taken through the
// simulation's tap (the real receivers still get and free the records).
// Linking this file installs the tap and makes the receivers' posts to the
// UI task free their records, as the tests run no SS server of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "kavo_cs_ss.h"

enum class SsNetCall { Result, Error, Ussd, Info, Notify };
struct SsNetAnswer {
    SsNetCall call = SsNetCall::Result;
    std::uint8_t operation = 0;  // Result: the result operation; Error: the error code
    std::uint16_t ss_code = 0;   // Result
    bool has_record = false;
    SsResultRecord result{};     // Result with a record
    std::vector<std::uint8_t> extra;  // Error: the bytes of its record
    UssdRecord ussd{};           // Ussd with a record (data null in the copy)
    std::vector<std::uint8_t> data;   // Ussd: its data; Info: the record's bytes
    SsNotifyRecord notify{};     // Notify
};
std::vector<SsNetAnswer> ss_sim_answers();
void ss_sim_answers_clear();
