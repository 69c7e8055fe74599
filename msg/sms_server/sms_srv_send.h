// The sending procedure of the SMS server: send request 0x02, long message
// split 0x20, the packet data relay.
#pragma once

#include <cstddef>
#include <cstdint>

struct SMS_Server;
struct SmsSrvInput;
struct SmsSrvRx;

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
    // The address objects of the MO short message control request that is
    // out (bit 0 the destination, bit 1 the service centre).
    std::uint8_t mo_objects;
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

// ---- Builders (plain functions; `n` is the number of bytes of the message
// or sub-block they may read, nothing past it is read) ----

// The parts of a long message and one part's room in the parts list.
constexpr std::size_t SMS_SRV_PART_ROOM = 144;
constexpr std::size_t SMS_SRV_PARTS_MAX = 255;
constexpr std::size_t SMS_SRV_SEPTETS_SINGLE = 160, SMS_SRV_SEPTETS_PART = 153;
constexpr std::size_t SMS_SRV_OCTETS_SINGLE = 140, SMS_SRV_OCTETS_PART = 134;
constexpr std::size_t SMS_SRV_CONCAT_HEADER = 6;  // {5, 0, 3, reference, parts, part}

// True for the data coding schemes whose user data counts octets (0x04-0x0B,
// 0x14-0x1B, 0x20-0x3F, 0xE0-0xEF, 0xF4-0xF7, 0xFC-0xFF); every other value
// is taken as the 7-bit default alphabet.
bool sms_srv_dcs_octets(std::uint8_t dcs);

// The bearer of a send: the request's choice made a bearer and whether the
// other may be tried (`stored` the bearer setting, byte 72 of the settings
// record, or -1 when it cannot be read).
struct SmsSrvBearer {
    std::uint8_t bearer;            // 1 circuit, 2 packet; other values as chosen
    std::uint8_t fallback_allowed;  // 1: the other bearer may be tried
};
SmsSrvBearer sms_srv_bearer_choice(std::uint8_t choice, int stored);
// The bearer decision on the circuit short-message availability and the
// packet state (0 attached, 1 not, 2 attach in progress): hand the message
// over (`*b` then holds the bearer to use), wait for the packet state, or no
// bearer.
enum SmsSrvBearerOutcome : std::uint8_t { SMS_SRV_HAND_OVER, SMS_SRV_WAIT_PACKET, SMS_SRV_NO_BEARER };
SmsSrvBearerOutcome sms_srv_bearer_decide(SmsSrvBearer* b, std::uint8_t cs_sms_available, std::uint8_t packet_state);

// The service-centre address of a send request of `n` bytes (the second
// nested sub-block of a 0x02, 0x03 or 0x13, the first of a 0x05) is valid:
// a 0x82 whose byte count is 3 to 12 and equals its first address byte + 1.
bool sms_srv_sc_address_valid(const std::uint8_t* request, std::size_t n);
// The send request's sub-block can be turned into TPDUs: every nested
// sub-block within its parent, a TPDU of at most 255 bytes, and for a long
// submit a usable 0x12 of at most 255 parts.
bool sms_srv_send_request_usable(const std::uint8_t* request, std::size_t n);

// The number of parts of the long user data sub-block 0x12 (`lud`, `n`
// bytes) with coding `dcs`; 0 when it is unusable: its counts pass its own
// length, or it needs more than 255 parts.
std::size_t sms_srv_long_part_count(std::uint8_t dcs, const std::uint8_t* lud, std::size_t n);
// Splits it into a new parts list (a phone memory block: byte 0 the count n,
// then n user data sub-blocks 0x80); several parts carry the concatenation
// header with `reference`. Null when it is unusable or there is no memory.
std::uint8_t* sms_srv_long_split(std::uint8_t dcs, const std::uint8_t* lud, std::size_t n, std::uint8_t reference);
// The 0x80 of part `index` (from 0) of a parts list; null past the count.
const std::uint8_t* sms_srv_part_get(const std::uint8_t* parts, std::size_t index);
// The next concatenation reference number: byte 67 of the settings record
// plus 1 (255 followed by 0), written back; 1 when it cannot be read.
std::uint8_t sms_srv_concat_reference_next();

// The TPDU of the send request's sub-block with TP-MR `mr` into `out` (room
// for 256 bytes: byte 0 the TPDU length, then the TPDU). For a long submit
// `part` is the 0x80 of the part handed over, `more_parts` whether parts
// follow it and `several` whether there is more than one part. False when
// the sub-block cannot be turned into a TPDU.
bool sms_srv_submit_tpdu_build(const std::uint8_t* request, std::size_t n, std::uint8_t mr, const std::uint8_t* part,
                               bool more_parts, bool several, std::uint8_t* out);

// The submit primitive 0xC8C (an SmsLlRequest block for SMS_TASK). With
// `*kept_submit` (a resend) it carries copies of the kept address and TPDU,
// `bearer` and the kept more flag. Otherwise it is built from the request
// (a long submit is split at its first part; `*parts_left` counts down),
// and `*kept_submit` becomes a copy with TP-RD set. Null when the request
// cannot be turned into a TPDU or there is no memory.
std::uint8_t* sms_srv_submit_primitive_build(std::uint8_t* parts_left, std::uint8_t* parts_total, std::uint8_t** parts,
                                             const std::uint8_t* send_request, std::size_t n, std::uint8_t bearer,
                                             std::uint8_t mr, SmsSrvKeptSubmit** kept_submit);
void sms_srv_kept_submit_free(SmsSrvKeptSubmit* kept);

// The MO short message control request to the SIM server: {tid, 0x68,
// 0xFA, count, address objects}, one object per number (the destination,
// the service centre), each {16-bit id, 16-bit length, check state 1,
// characters k, 0, 0, the k UCS-2 characters big-endian}. `*objects`
// receives the objects sent (bit 0 destination, bit 1 service centre).
constexpr std::uint16_t SMS_SRV_MO_DESTINATION = 0xB500, SMS_SRV_MO_CENTRE = 0xB600;
std::uint8_t* sms_srv_mo_control_req_build(std::uint8_t tid, const std::uint8_t* request, std::size_t n,
                                           std::uint8_t* objects);
// The SIM card's verdict on that request (reply 0x69 0xFA of `n` bytes):
// 0 allowed, else the server cause (12, or 13 when the service centre is
// the number refused).
std::uint8_t sms_srv_mo_control_verdict(const std::uint8_t* reply, std::size_t n, std::uint8_t objects);

// Send responses 0x03 with their send result 0x0C: from the network's
// acknowledgement 0xC82, from its refusal 0xC81 (both read only within the
// primitive and its report), and with a server cause.
std::uint8_t* sms_srv_send_ok_resp_build(const std::uint8_t* primitive, std::uint8_t tid, std::uint8_t mr);
std::uint8_t* sms_srv_send_fail_resp_build(const std::uint8_t* primitive, std::uint8_t tid, std::uint8_t mr);
std::uint8_t* sms_srv_send_cause_resp_build(std::uint8_t tid, std::uint8_t cause, std::uint8_t mr = 0);
// The send status indication 0x22.
std::uint8_t* sms_srv_send_status_ind_build(std::uint8_t tid, std::uint8_t event, std::uint8_t mr, std::uint8_t bearer,
                                            std::uint8_t parts_left, std::uint8_t parts_total);
// The placeholder status report of a send request that asked for one, into
// `record` (its TPDU and service-centre address new phone memory blocks);
// false when the request has no usable destination or there is no memory.
bool sms_srv_pending_report_build(const std::uint8_t* request, std::size_t n, std::uint8_t mr, SmsSrvRx* record);
// Frees a record made by sms_srv_pending_report_build (its blocks and the
// record itself).
void sms_srv_pending_report_free(SmsSrvRx* record);
