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
    std::uint8_t written_memory;   // the memory the last write request named (255 by class)
};

// Delivery report causes.
constexpr std::uint8_t SMS_SRV_RX_RP_ACCEPTED = 0;
constexpr std::uint8_t SMS_SRV_RX_RP_MEMORY_EXCEEDED = 22;
constexpr std::uint8_t SMS_SRV_RX_RP_INVALID_MANDATORY = 96;
constexpr std::uint8_t SMS_SRV_RX_RP_TYPE_UNKNOWN = 97;
constexpr std::uint8_t SMS_SRV_RX_RP_PROTOCOL_ERROR = 111;

// The write request's memory by the message's class.
constexpr std::uint8_t SMS_SRV_RX_MEMORY_BY_CLASS = 255;

// A TPDU's type indicator (bits 0-1 of the first octet).
constexpr std::uint8_t SMS_SRV_RX_MTI_DELIVER = 0;
constexpr std::uint8_t SMS_SRV_RX_MTI_SUBMIT_REPORT = 1;
constexpr std::uint8_t SMS_SRV_RX_MTI_STATUS_REPORT = 2;
constexpr std::uint8_t SMS_SRV_RX_MTI_RESERVED = 3;
constexpr std::uint8_t SMS_SRV_RX_RESERVED_MAX = 232;  // a reserved-type TPDU is cut to this

// ---- TPDU helpers (shared with the port routing) ----

// TP-DCS values whose user data length counts octets (every other value is
// the 7-bit default alphabet and counts septets).
bool sms_srv_rx_octet_coding(std::uint8_t dcs);
// The user data octets that TP-UDL gives for the coding.
std::size_t sms_srv_rx_ud_octets(std::uint8_t dcs, std::uint8_t udl);
// The message class (0 to 3) of a TP-DCS, or -1 for none.
int sms_srv_rx_class(std::uint8_t dcs);

// The fields of an SMS-DELIVER within `length` bytes: false when the TPDU
// ends before TP-UDL.
struct SmsSrvRxDeliverFields {
    std::size_t address;  // originating address bytes from [1]
    std::uint8_t pid, dcs, udl;
    std::size_t ud;       // where the user data start
    std::size_t octets;   // user data octets TP-UDL gives
    std::size_t present;  // user data bytes the TPDU holds
};
bool sms_srv_rx_deliver_fields(std::size_t length, const std::uint8_t* tpdu, SmsSrvRxDeliverFields* out);

// The fields of an SMS-STATUS-REPORT within `length` bytes: false when the
// TPDU ends before TP-ST. Positions of absent fields are 0.
struct SmsSrvRxReportFields {
    std::size_t address;   // recipient address bytes from [2]
    std::size_t pi;        // TP-PI's position, 0 without one
    std::size_t pi_count;  // TP-PI bytes (chained by bit 7) within the TPDU
    std::uint8_t indicators;  // the first TP-PI byte (0 without one)
    std::size_t pid, dcs, udl, ud;  // positions, 0 when absent or outside the TPDU
};
bool sms_srv_rx_report_fields(std::size_t length, const std::uint8_t* tpdu, SmsSrvRxReportFields* out);

// A user data header within user data of `udl` (septets or octets by `dcs`)
// of which `present` bytes are held: true when it fits (7-bit: TP-UDL x 7 >=
// (UDHL + 1) x 8; octets: TP-UDL >= UDHL + 1) and lies within the bytes
// held.
bool sms_srv_rx_udh_fits(std::uint8_t dcs, std::uint8_t udl, const std::uint8_t* ud, std::size_t present);
// Calls `each(iei, data, length)` for every information element of a
// fitting header (read within UDHL and the bytes held).
template <class F>
void sms_srv_rx_udh_elements(const std::uint8_t* ud, std::size_t present, F each) {
    const std::size_t end = 1u + ud[0] < present ? 1u + ud[0] : present;
    std::size_t at = 1;
    while (at + 2 <= end) {
        const std::uint8_t iei = ud[at], n = ud[at + 1];
        if (at + 2 + n > end) break;
        each(iei, ud + at + 2, n);
        at += 2u + n;
    }
}

// ---- The Part's decoders and builders ----

// Checks the received TPDU (MTI, lengths) and sets `rx->dcs`; a DELIVER
// longer than its user data and a reserved type above 232 bytes are cut
// (`rx->length`). 0 accepted, 96 (invalid mandatory information), 97
// (message type non-existent).
std::uint8_t sms_srv_deliver_decode(SmsSrvRx* rx);
// Whether a received message is stored; whether it carries a message-waiting
// indication (0x05 in place of 0x04).
bool sms_srv_store_needed(const SmsSrvRx* rx);
bool sms_srv_waiting_indication(const SmsSrvRx* rx);
// The TP-DCS of a status report, 0 when it has none.
std::uint8_t sms_srv_report_dcs(std::size_t length, const std::uint8_t* tpdu);
// The message's sub-block: 0x00 from a DELIVER, 0x01 from a STATUS-REPORT,
// 0x04 from a reserved type; a new block of [1] bytes, null when the TPDU
// does not hold its fields (or for an MTI 01). `sms_srv_rx_subblock`
// picks by the MTI.
std::uint8_t* sms_srv_deliver_subblock(const SmsSrvRx* rx);
std::uint8_t* sms_srv_report_subblock(const SmsSrvRx* rx);
std::uint8_t* sms_srv_other_subblock(const SmsSrvRx* rx);
std::uint8_t* sms_srv_rx_subblock(const SmsSrvRx* rx);
void sms_srv_rx_subblock_free(std::uint8_t* subblock);
// The delivery report primitive 0xC8D (an SmsLlRequest: `value` the cause,
// `first` the DELIVER-REPORT TPDU block, byte 0 its length, or null); null
// when the phone has no memory. `rx` is not read (it may be null).
std::uint8_t* sms_srv_delivery_report_new(const SmsSrvRx* rx, std::uint8_t cause);
// ... made from a receiver's routed message response 0x09 of `size` bytes.
std::uint8_t* sms_srv_delivery_report_from_answer(const SmsSrvRx* rx, const std::uint8_t* answer, std::size_t size);
// The cause a receiver's answer gives (byte 2 = 0: 0, or 111 for a cause;
// 1: byte 3; any other kind: 111).
std::uint8_t sms_srv_rx_answer_cause(const std::uint8_t* answer, std::size_t size);
// The delivery report cause of a write reply 0x01 of `size` bytes for `rx`.
std::uint8_t sms_srv_rx_write_reply_cause(const SmsSrvRx* rx, const std::uint8_t* reply, std::size_t size);
// Whether a reply holds a memory-status sub-block of `memory` that shows
// room ([10] = 0): `count` sub-blocks from `at`.
bool sms_srv_rx_memory_room(const std::uint8_t* reply, std::size_t size, std::size_t at, std::size_t count,
                         std::uint8_t memory);
// The result status of a routed message result 0x0A for a network cause.
std::uint8_t sms_srv_rx_routed_status(std::uint8_t cause);

void sms_srv_rx_reset(SMS_Server* server);
// Idle-state 0xC80.
std::int16_t sms_srv_rx_start(SMS_Server* server, std::uint8_t* primitive, SmsSrvInput input);
std::int16_t sms_srv_rx_step(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key,
                             SmsSrvInput input, std::int16_t state);
// Where the memory flag update goes on when `report_cause` is 1 or 2: the
// routed message's end.
std::int16_t sms_srv_rx_routed_finish(SMS_Server* server);
// Builds the received indication 0x04 or 0x05 (`id`; the placeholder report
// of the sending side takes it too) with the memory and location of the
// write reply (a KMF message, or null for none).
std::uint8_t* sms_srv_received_ind_build(const std::uint8_t* write_reply, const SmsSrvRx* rx, std::uint8_t tid,
                                         std::uint8_t id);
// The write request 0x00 for resource 0x14 (`memory` 255: by class); null
// for an MTI it cannot convert.
std::uint8_t* sms_srv_memory_write_req_build(const SmsSrvRx* rx, std::uint8_t tid, std::uint8_t memory);
void sms_srv_rx_free(SmsSrvRx* rx);
void sms_srv_rx_context_free(SMS_Server* server);
