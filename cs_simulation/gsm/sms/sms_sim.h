// The SMS network simulation: SMS_TASK answers the SMS server (in
// CS_MAIN_TASK) as the network would. A submitted short message is
// acknowledged three seconds later with an SMS-SUBMIT-REPORT carrying the
// network result chosen on the PC side's command port, followed by an
// SMS-STATUS-REPORT when the message asked for one; an SMS-COMMAND is
// answered by the same result without a report, any other submission is
// refused. Every report on a received message is answered. Incoming short messages
// and cell broadcast pages come from test files whose names the PC side
// writes into two ports (sms_sim_files.h reads them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SimTypes.h"
#include "kavo_rpc.h"

constexpr std::uint8_t SMS_SIM_TASK_ID = 33;        // SMS_TASK
constexpr std::uint8_t SMS_SIM_CS_MAIN_TASK = 34;   // CS_MAIN_TASK, where the SMS server runs
constexpr std::uint16_t SMS_SIM_TIMER = 131;        // SMS_SIMULATION_TIMER
constexpr std::uint16_t SMS_SIM_TIMER_TICKS = 600;  // 3 s
constexpr std::uint8_t SMS_SIM_LOWER_LAYER = 2;     // byte 1 of the blocks to CS_MAIN_TASK

// ---- Lower-layer primitives ----

// From the SMS server to SMS_TASK.
constexpr std::uint16_t SMS_LL_SUBMIT_REQ = 0xC8C;      // submit a short message
constexpr std::uint16_t SMS_LL_REPORT_REQ = 0xC8D;      // the phone's report on a received message
constexpr std::uint16_t SMS_LL_MEMORY_AVAILABLE = 0xC8E;  // a constant primitive: the id only
constexpr std::uint16_t SMS_LL_CB_LIST = 0xC8F;         // cell broadcast subscription list
constexpr std::uint16_t SMS_LL_CB_CHANGE_CONST = 0xC90;  // a constant primitive: the id only
constexpr std::uint16_t SMS_LL_CB_LIST_2 = 0xC91;
constexpr std::uint16_t SMS_LL_CB_CHANGE = 0xC92;
constexpr std::uint16_t SMS_LL_PACKET_DATA = 0xC93;  // packet data for the network: `first` the data
// The fixed expiry message of SMS_SIMULATION_TIMER.
constexpr std::uint16_t SMS_SIM_TIMER_MSG = 0xDA7;

// From SMS_TASK to CS_MAIN_TASK.
constexpr std::uint16_t SMS_LL_TPDU_IND = 0xC80;     // incoming TPDU (SMS-DELIVER or SMS-STATUS-REPORT)
constexpr std::uint16_t SMS_LL_SUBMIT_FAIL = 0xC81;  // submit failed, with the RP cause
constexpr std::uint16_t SMS_LL_SUBMIT_ACK = 0xC82;   // submit acknowledged
constexpr std::uint16_t SMS_LL_CB_PAGE_1 = 0xC83;    // a cell broadcast page goes as the pair
constexpr std::uint16_t SMS_LL_CB_PAGE_2 = 0xC84;    // 0xC83, 0xC84, each with its own copy
constexpr std::uint16_t SMS_LL_MEMORY_CNF = 0xC86;   // answer to 0xC8E
constexpr std::uint16_t SMS_LL_REPORT_ACK = 0xC88;   // answer to 0xC8D with value 0
constexpr std::uint16_t SMS_LL_REPORT_ERROR = 0xC89;  // answer to 0xC8D with any other value

// RP causes of submissions the network cannot take: no TPDU or one that
// does not hold its fields; a TPDU neither an SMS-SUBMIT nor an
// SMS-COMMAND.
constexpr std::uint8_t SMS_SIM_CAUSE_INVALID = 96;
constexpr std::uint8_t SMS_SIM_CAUSE_UNKNOWN_TYPE = 97;

constexpr std::size_t SMS_SIM_CB_PAGE_SIZE = 88;
constexpr std::uint8_t SMS_SIM_CB_FILL = 0x0D;

// A request of the SMS server: a phone memory block that SMS_TASK frees
// together with the blocks its pointers name (0xC8E and 0xC90 are constants
// that hold only the id: nothing behind it is read or freed). For 0xC8C
// `value` is the reference, `first` the service-centre address and `second`
// the TPDU, each a block whose first byte counts the bytes that follow; for
// 0xC8D `value` is 0 (accepted) or an RP cause; for 0xC8F, 0xC91 and 0xC92
// `first` is the subscription data.
struct SmsLlRequest {
    std::uint16_t id;
    std::uint8_t value;
    std::uint8_t extra;
    std::uint8_t* first;
    std::uint8_t* second;
};

// The start of every block to CS_MAIN_TASK: {1, 2}, then the primitive id.
struct SmsLlHeader {
    std::uint8_t one;    // 1: a simple block
    std::uint8_t layer;  // SMS_SIM_LOWER_LAYER
    std::uint16_t id;
};
// 0xC80: the TPDU (none for length 0) and the service-centre address in
// the octet-count form, each a block of its own.
struct SmsLlTpduInd {
    SmsLlHeader head;
    std::uint8_t length;
    std::uint8_t* address;
    std::uint8_t* tpdu;
};
// 0xC81: the SMS-SUBMIT-REPORT (RP-ERROR) with its RP cause.
struct SmsLlSubmitFail {
    SmsLlHeader head;
    std::uint8_t cause;
    std::uint8_t zero;
    std::uint8_t length;
    std::uint8_t* report;
};
// 0xC82: the SMS-SUBMIT-REPORT (RP-ACK).
struct SmsLlSubmitAck {
    SmsLlHeader head;
    std::uint8_t length;
    std::uint8_t* report;
};
// 0xC83 and 0xC84: an 88-octet cell broadcast page.
struct SmsLlCbPage {
    SmsLlHeader head;
    std::uint8_t* page;
};
// 0xC86.
struct SmsLlMemoryCnf {
    SmsLlHeader head;
    std::uint8_t one;
};
// 0xC88.
struct SmsLlReportAck {
    SmsLlHeader head;
};
// 0xC89.
struct SmsLlReportError {
    SmsLlHeader head;
    std::uint8_t one;
    std::uint8_t cause;
};

// ---- Network results ----

struct SmsSimResult {
    const char* name;  // shown on the status port
    std::uint8_t code;  // the RP cause; 0: success
};
constexpr int SMS_SIM_RESULT_COUNT = 13;
extern const SmsSimResult sms_sim_results[SMS_SIM_RESULT_COUNT];

// Steps the selected result by +1, -1 or 0 (wrapping from 0 to 12 and from
// 12 to 0), shows its name on the status port and makes its code the one in
// force. Safe on any thread.
void sms_sim_result_select(int step);
int sms_sim_result_index();
std::uint8_t sms_sim_result_code();

// ---- Reports ----

constexpr std::size_t SMS_SIM_TPDU_MAX = 255;  // TPDU lengths travel in 8 bits
constexpr std::size_t SMS_SIM_SCTS_SIZE = 7;

// A TPDU the simulation made, with the result code in force when it was made.
struct SmsSimReport {
    std::uint8_t length;
    std::uint8_t code;
    std::uint8_t scts;  // where the acknowledgement's time stamp starts
    std::uint8_t bytes[SMS_SIM_TPDU_MAX];
};

// The current local time as a GSM 03.40 time stamp: year, month, day, hour,
// minute, second in swapped semi-octets, then the time zone 0x02.
void sms_sim_time_stamp(std::uint8_t* out);

// The SMS-SUBMIT-REPORT for a submitted SMS-SUBMIT of `length` octets: the
// first octet's low three bits, TP-FCS 0xC0 when `code` is not 0, TP-PI 7,
// the time stamp, the submitted TP-PID, TP-DCS, TP-UDL and user data. False
// (nothing built) for a TPDU shorter than its own fields say, or a report
// that would pass 255 octets.
bool sms_sim_submit_report_build(const std::uint8_t* tpdu, std::uint8_t length, std::uint8_t code,
                                 SmsSimReport* out);
// The SMS-STATUS-REPORT for the same submission: TP-MR, the destination as
// TP-RA, the acknowledgement's time stamp and the current time, TP-ST 0x00
// ("Delivered!") or 0x43 ("Not Delivered!") by the acknowledgement's code,
// TP-PID copied, TP-DCS 0x00 and the text packed in 7 bits with TP-UDL its
// septet count. False for a TPDU shorter than its own fields say.
bool sms_sim_status_report_build(const std::uint8_t* tpdu, std::uint8_t length, const SmsSimReport& ack,
                                 SmsSimReport* out);

// The service-centre test number in the octet-count form (at most 12
// bytes), the address of status reports and binary test files.
constexpr char SMS_SIM_SERVICE_CENTRE[] = "+447700900123";
std::uint8_t sms_sim_service_centre(std::uint8_t* out);

// ---- SMS_TASK ----

// Entry of SMS_TASK: the framework timer list over SMS_SIMULATION_TIMER,
// then every received message through sms_sim_message.
void sms_sim_task_entry();
// One received message (a request of the SMS server, the timer's fixed
// message, or anything else, which is freed).
void sms_sim_message(SimWord word);
// Calls the trace hook with the id and sends the block to CS_MAIN_TASK with
// the waiting send.
void sms_sim_primitive_send(void* block);

// How the task's answers leave and its timer starts (tests and the fuzz
// target take them in place of the kernel; null restores it). `send` takes
// the block over.
struct SmsSimSends {
    void (*send)(void* block);
    void (*timer_start)(std::uint16_t ticks);
};
void sms_sim_sends_set(const SmsSimSends* sends);
// Sends a block to CS_MAIN_TASK through the installed sends.
void sms_sim_send(void* block);
// Forgets the pending acknowledgement and status report (tests).
void sms_sim_pending_clear();
bool sms_sim_pending();
// The causes of the delivery reports (0xC8D) the task took so far, in
// order; safe on any thread.
std::vector<std::uint8_t> sms_sim_report_causes();

// ---- Host ports ----

constexpr char SMS_SIM_PP_PORT_NAME[] = "PORT_GSM_SMS_PP_MSG_REC_IND";
constexpr char SMS_SIM_CB_PORT_NAME[] = "PORT_GSM_SMS_CB_DATA_REC_IND";
constexpr char SMS_SIM_COMMAND_PORT_NAME[] = "PORT_GSM_SMS_COMMAND_IN";
constexpr char SMS_SIM_STATUS_PORT_NAME[] = "PORT_GSM_SMS_STATUS_OUT";
constexpr std::uint32_t SMS_SIM_VECTOR = 25;
constexpr std::size_t SMS_SIM_FILE_NAME_MAX = 100;
extern SimHandle sms_sim_pp_port;
extern SimHandle sms_sim_cb_port;
extern SimHandle sms_sim_command_port;
extern SimHandle sms_sim_status_port;

// The four ports and vector 25, at simulation start (the SIM simulator's
// start calls it); "SMRL_NORMAL" is selected and shown. Runs once.
void kavo_sms_simulation_init();
// The way from the ports' interrupt into the phone OS (the runtime's posted
// remote call, installed by the simulation start). Without one a test file
// is read but nothing is sent.
using SmsSimRpcPost = void (*)(KavoNOS_RPCFunction function, SimWord argument1, SimWord argument2,
                               SimWord argument3);
void sms_sim_rpc_post_set(SmsSimRpcPost post);
// The interrupt function of vector 25, on the thread that writes the port:
// a file name on the short-message or cell broadcast port is read (a name
// ending in "raw" as a binary TPDU, any other as an ASCII file) and posted
// to sms_sim_file_deliver; a command steps the result (0: next, 1:
// previous).
void kavo_sms_simulation_interrupt(SimWord port);

constexpr SimWord SMS_SIM_FILE_SHORT_MESSAGE = 0;
constexpr SimWord SMS_SIM_FILE_CELL_BROADCAST = 1;
// Runs in KAVORPC_TASK: argument 2 the kind, argument 3 the record (an
// SmsSimFileMessage or an 88-octet page in phone memory, freed here).
// Sends 0xC80, or 0xC83 and then 0xC84.
std::uint16_t sms_sim_file_deliver(KavoNOS_RPCMsg* message);
