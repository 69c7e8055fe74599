// The SS server's network side: the one state of the step under way in the
// whole system and the receivers the simulated network calls with its
// answers. Each receiver turns the network's record into the SS messages'
// record and posts it to the UI task (events 0x898 to 0x89E, one pointer
// argument, the record owned by the receiver of the event); the SS server
// answers its client from there, never inside its own call to the network.
//
// The network's records are those of kavo_cs_ss.h; each one handed in
// belongs to this side and is freed here.
#pragma once

#include <cstdint>

#include "kavo_cs_ss.h"
#include "ss_msg.h"

constexpr std::uint16_t SS_EV_USSD = 0x898;
constexpr std::uint16_t SS_EV_NOTIFY = 0x899;
constexpr std::uint16_t SS_EV_RESULT = 0x89A;
constexpr std::uint16_t SS_EV_ERROR = 0x89B;
constexpr std::uint16_t SS_EV_RAW_RESULT = 0x89E;

constexpr std::uint8_t SS_NET_IDLE = 0;
constexpr std::uint8_t SS_NET_BUSY_SS = 9;
constexpr std::uint8_t SS_NET_BUSY_USSD = 0x48;
constexpr std::uint8_t SS_NET_WAP_END = 4;

struct SsNetState {
    std::uint8_t busy;  // SS_NET_IDLE, SS_NET_BUSY_SS or SS_NET_BUSY_USSD
    std::uint8_t operation;
    std::uint8_t origin;  // 1 a client, 4 the WDP server
    std::uint8_t basic_service;
    std::uint8_t wap_end_pending;
};
SsNetState& ss_net_state();

// The number of calls the call server reported last, kept by the SS server
// and read by the dial string parser (here, below both).
extern std::uint8_t ss_call_count;

void ss_net_state_reset();
std::uint8_t ss_net_busy_get();

// Whether a data coding scheme is in the WAP group (0xE0 to 0xEF).
inline bool ss_dcs_is_wap(std::uint8_t dcs) { return (dcs & 0xF0) == 0xE0; }

// ---- Receivers (the simulated network calls them by name) ----

// Result kind 1 activation ... 6 password registration; `record` or null.
void ss_net_service_result(std::uint8_t kind, std::uint16_t ss_code, SsResultRecord* record);
// A USSD answer; null ends the dialogue.
void ss_net_ussd_result(UssdRecord* record);
void ss_net_error_kind1(std::uint8_t code);
void ss_net_error_kind2(std::uint8_t code, void* record);
void ss_net_error_kind3(std::uint8_t code1, std::uint8_t code2);
void ss_net_error_kind4(std::uint8_t code1, std::uint8_t code2);
void ss_net_error_kind6();
void ss_net_error_kind7(std::uint8_t code);
void ss_net_error_kind8();
// Busy stays as it is for these two.
void ss_net_notify(SsNotifyRecord* record);
// {length + 1, operation byte, data}, SS_INFO_TEXT_SIZE bytes.
void ss_net_raw_result(std::uint8_t* record);

// An error of `kind` for the current origin, posted as the network's
// errors are (the SS server's own time-out and refusals use it); busy = 0.
void ss_net_error_post(std::uint8_t kind, std::uint8_t detail1, std::uint8_t detail2);

// The conversion of the network's result record (tests and fuzzing): fills
// `out`'s result kind and data; `out`'s head is left as it is.
void ss_net_result_convert(std::uint8_t kind, const SsResultRecord* record, SsResult* out);

// Where the events go: by default the UI task's queue. The post takes the
// record (a memory block) and returns false when it could not be posted,
// the record then freed by the caller.
using SsNetPost = bool (*)(std::uint16_t event, void* record);
void ss_net_post_set(SsNetPost post);  // null: the UI task's queue
