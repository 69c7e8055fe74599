// The sending procedure of the SMS server: send request 0x02, long message
// split 0x20, the packet data relay.
#pragma once

#include <cstddef>
#include <cstdint>

struct SMS_Server;
struct SmsSrvInput;

// A submit kept for a resend over the circuit bearer: the service-centre
// address bytes and the TPDU (TP-RD set), as in the primitive.
struct SmsSrvKeptSubmit {
    std::uint8_t* address;  // count byte first
    std::uint8_t* tpdu;     // byte 0 the TPDU length
    std::uint8_t more;      // the more-messages flag
};

struct SmsSrvSendCtx {
    std::uint8_t* send_request;  // kept from its arrival to the final response
    std::uint8_t bearer;
    std::uint8_t fallback_allowed;
    std::uint8_t cs_sms_available;  // initially 1
    std::uint8_t packet_state;      // 0 attached, 1 not, 2 attach in progress; initially 1
    std::uint8_t sms_status_read;
    std::uint8_t parts_total, parts_left;
    std::uint8_t* parts;  // byte 0 the count, then one 0x80 per part
    SmsSrvKeptSubmit* kept_submit;
    std::uint8_t* send_response;
    void* pending_report;  // a received-message record holding the placeholder report
};

// Clears the context (the state machine's initial call).
void sms_srv_send_reset(SMS_Server* server);
// Idle-state inputs.
std::int16_t sms_srv_send_start(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input);
std::int16_t sms_srv_split_request(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input);
// 0x1C, 0x1D, 0x1E from resource 0x31, primitive 0xC85.
std::int16_t sms_srv_packet_relay(SMS_Server* server, std::uint8_t* payload, SmsSrvInput input);
// A step in one of the procedure's states.
std::int16_t sms_srv_send_step(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key,
                               SmsSrvInput input, std::int16_t state);
// Frees what the context holds (the server's destruction).
void sms_srv_send_free(SMS_Server* server);
