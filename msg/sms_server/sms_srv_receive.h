// The reception procedure of the SMS server: a received TPDU (0xC80)
// decoded, routed or stored, announced and acknowledged with a delivery
// report.
#pragma once

#include <cstddef>
#include <cstdint>

struct SMS_Server;
struct SmsSrvInput;

// A received message: the TPDU and the service-centre address (RP form)
// from the primitive, freed when the transaction ends.
struct SmsSrvRx {
    std::uint8_t length;
    std::uint8_t dcs;
    std::uint8_t* tpdu;
    std::uint8_t* address;
};

// The running routed transaction.
struct SmsSrvRouting {
    std::uint8_t mark;       // 255
    std::uint8_t* message;   // the routed message 0x08, or null
    void* receiver;          // its proxy (a reference is held)
    std::uint8_t found;      // 1 by resource, 2 by registration
};

struct SmsSrvRxCtx {
    SmsSrvRx* rx;
    std::uint8_t report_cause;
    SmsSrvRouting* routing;
    std::uint8_t* kept_primitive;  // a report-sent primitive kept over the memory flag update
};

void sms_srv_rx_reset(SMS_Server* server);
// Idle-state 0xC80.
std::int16_t sms_srv_rx_start(SMS_Server* server, std::uint8_t* primitive, SmsSrvInput input);
std::int16_t sms_srv_rx_step(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key,
                             SmsSrvInput input, std::int16_t state);
// Where the memory flag update goes on when `report_cause` is 1 or 2: the
// routed message's end.
std::int16_t sms_srv_rx_routed_finish(SMS_Server* server);
// Builds the received indication 0x04 or 0x05 (the placeholder report of the
// sending side takes it too).
std::uint8_t* sms_srv_received_ind_build(const std::uint8_t* write_reply, const SmsSrvRx* rx, std::uint8_t tid,
                                         std::uint8_t id);
// The write request 0x00 for resource 0x14 (`memory` 255: by class); null
// for an MTI it cannot convert.
std::uint8_t* sms_srv_memory_write_req_build(const SmsSrvRx* rx, std::uint8_t tid, std::uint8_t memory);
void sms_srv_rx_free(SmsSrvRx* rx);
void sms_srv_rx_context_free(SMS_Server* server);
