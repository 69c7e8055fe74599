// Stand-in for the SS server's network-answer functions: each records what
// it got (a copy of the record and its data) and frees the record as the SS
// server does. Deleted by the issue that builds the SS server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavo_cs_ss.h"

void ss_srv_net_result(std::uint8_t operation, std::uint16_t ss_code, SsResultRecord* record);
void ss_srv_net_error(std::uint8_t error, void* record);
void ss_srv_net_ussd(UssdRecord* record);
void ss_srv_net_info(std::uint8_t* record);
void ss_srv_net_notify(SsNotifyRecord* record);

// One call that reached the stand-in, in order.
enum class SsServerCall { Result, Error, Ussd, Info, Notify };
struct SsServerEntry {
    SsServerCall call = SsServerCall::Result;
    std::uint8_t operation = 0;  // Result: the result operation; Error: the error code
    std::uint16_t ss_code = 0;   // Result
    bool has_record = false;
    SsResultRecord result{};     // Result with a record
    std::vector<std::uint8_t> extra;  // Error: the first two bytes of its record
    UssdRecord ussd{};           // Ussd with a record (data null in the copy)
    std::vector<std::uint8_t> data;   // Ussd: its data; Info: the record's 255 bytes
    SsNotifyRecord notify{};     // Notify
};
std::vector<SsServerEntry> ss_server_standin_log();
void ss_server_standin_clear();
