// The messages of the SMS server (KMF resource 0x02) and their sub-blocks.
//
// Byte 0 of every payload is the transaction id, byte 1 the message id; a
// response carries the transaction id of its request. Multi-byte fields are
// big-endian unless said otherwise (fields of two bytes are kept as byte
// pairs here so that every struct is the exact wire image, whatever the
// host). Texts are UCS-2, high byte first.
//
// A sub-block starts with its id and a length byte that counts the whole
// sub-block, id and length included, and so gives the distance to the next
// one; the long sub-blocks 0x12 and 0x13 carry a 16-bit length in bytes 2-3
// instead (byte 1 is 0). Every sub-block the server builds is padded with
// zero bytes to a multiple of 4 (sms_sb_padded). A sub-block that holds
// others counts them in a byte of its fixed part; the nested ones follow the
// fixed part in order and are included in its length.
//
// TPDU fields keep the GSM 03.40 coding: first octet, TP-MR, TP-PID, TP-DCS,
// TP-ST, TP-FCS, TP-PI, time stamps as 7 semi-octet bytes, the validity
// period in the format that bits 3-4 of the first octet choose.
//
// The structs below are the fixed parts: a message or sub-block is the
// struct followed by what the comment says. They are byte arrays only, so a
// struct may be laid over any received byte (after checking the length).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t SMS_RESOURCE = 0x02;

// ---- Message ids (byte 1) ----
constexpr std::uint8_t SMS_SERVER_STATE_REQ = 0x00;
constexpr std::uint8_t SMS_SERVER_STATE_RESP = 0x01;
constexpr std::uint8_t SMS_SEND_REQ = 0x02;
constexpr std::uint8_t SMS_SEND_RESULT = 0x03;           // the send response
constexpr std::uint8_t SMS_RECEIVED_IND = 0x04;          // message received
constexpr std::uint8_t SMS_RECEIVED_WAITING_IND = 0x05;  // ... with a message-waiting indication
constexpr std::uint8_t SMS_PORT_REG_REQ = 0x06;
constexpr std::uint8_t SMS_PORT_REG_RESP = 0x07;
constexpr std::uint8_t SMS_RECEIVED = 0x08;              // routed message, to one receiver
constexpr std::uint8_t SMS_DELIVERY_REPORT = 0x09;       // the receiver's routed message response
constexpr std::uint8_t SMS_ROUTED_RESULT = 0x0A;
constexpr std::uint8_t SMS_CB_TOPICS_REQ = 0x0B;
constexpr std::uint8_t SMS_CB_TOPICS_RESP = 0x0C;
constexpr std::uint8_t SMS_CB_TOPICS_PAGE = 0x0D;
constexpr std::uint8_t SMS_CB_ROUTING_REQ = 0x0E;
constexpr std::uint8_t SMS_CB_ROUTING_RESP = 0x0F;
constexpr std::uint8_t SMS_CB_ROUTING_PAGE = 0x10;
constexpr std::uint8_t SMS_NETWORK_NOTICE_IND = 0x11;
constexpr std::uint8_t SMS_PARAMS_WRITE_REQ = 0x12;
constexpr std::uint8_t SMS_PARAMS_WRITE_RESP = 0x13;
constexpr std::uint8_t SMS_PARAMS_READ_REQ = 0x14;
constexpr std::uint8_t SMS_PARAMS_READ_RESP = 0x15;
constexpr std::uint8_t SMS_PARAMS_COUNT_REQ = 0x16;
constexpr std::uint8_t SMS_PARAMS_COUNT_RESP = 0x17;
constexpr std::uint8_t SMS_SETTING_WRITE_REQ = 0x18;
constexpr std::uint8_t SMS_SETTING_WRITE_RESP = 0x19;
constexpr std::uint8_t SMS_SETTING_READ_REQ = 0x1A;
constexpr std::uint8_t SMS_SETTING_READ_RESP = 0x1B;
constexpr std::uint8_t SMS_FLAG_CHANGED_IND = 0x1C;
constexpr std::uint8_t SMS_MEMORY_EXCEEDED_IND = 0x1D;
constexpr std::uint8_t SMS_MEMORY_AVAILABLE = 0x1E;      // memory available notice
constexpr std::uint8_t SMS_MEMORY_AVAILABLE_RESP = 0x1F;
constexpr std::uint8_t SMS_SPLIT_REQ = 0x20;
constexpr std::uint8_t SMS_SPLIT_RESP = 0x21;
constexpr std::uint8_t SMS_SEND_STATUS_IND = 0x22;
constexpr std::uint8_t SMS_COMMON = 0xF0;                // common messages, sub id in byte 2

// Sub ids of the common messages (byte 2).
constexpr std::uint8_t SMS_COMMON_NOT_SUPPORTED = 0x01;
constexpr std::uint8_t SMS_COMMON_VERSION_REQ = 0x02;
constexpr std::uint8_t SMS_COMMON_VERSION_RESP = 0x03;
constexpr std::uint8_t SMS_COMMON_QUERY_REQ = 0x12;
constexpr std::uint8_t SMS_COMMON_QUERY_RESP = 0x13;

// ---- Sub-block ids ----
constexpr std::uint8_t SMS_SB_DELIVER = 0x00;
constexpr std::uint8_t SMS_SB_STATUS_REPORT = 0x01;
constexpr std::uint8_t SMS_SB_SUBMIT = 0x02;
constexpr std::uint8_t SMS_SB_COMMAND = 0x03;
constexpr std::uint8_t SMS_SB_OTHER = 0x04;              // other TPDU
constexpr std::uint8_t SMS_SB_PREPARED_SUBMIT = 0x05;
// The delivery report sub-block of a routed message response; the server
// does not examine its id, this is the one the receivers write.
constexpr std::uint8_t SMS_SB_REPORT = 0x06;
constexpr std::uint8_t SMS_SB_SUBMIT_REPORT = 0x07;
constexpr std::uint8_t SMS_SB_VALIDITY = 0x08;
constexpr std::uint8_t SMS_SB_PARAM_INDICATOR = 0x09;    // TP-PI bytes
constexpr std::uint8_t SMS_SB_CODING = 0x0A;             // protocol and coding (TP-PID, TP-DCS)
constexpr std::uint8_t SMS_SB_PARAMETER_SET = 0x0B;      // one SMS parameter set
constexpr std::uint8_t SMS_SB_SEND_RESULT = 0x0C;
constexpr std::uint8_t SMS_SB_CB_PAGE = 0x0E;
constexpr std::uint8_t SMS_SB_SERVER_FLAG = 0x0F;
constexpr std::uint8_t SMS_SB_SERVER_ENTRY = 0x10;
constexpr std::uint8_t SMS_SB_LONG_USER_DATA = 0x12;     // 16-bit length
constexpr std::uint8_t SMS_SB_LONG_SUBMIT = 0x13;        // 16-bit length
constexpr std::uint8_t SMS_SB_USER_DATA = 0x80;
constexpr std::uint8_t SMS_SB_NAME = 0x81;
constexpr std::uint8_t SMS_SB_ADDRESS = 0x82;

// Address form, byte 2 of the address sub-block 0x82.
constexpr std::uint8_t SMS_ADDRESS_PARTY = 1;   // TP address: digit count, TON/NPI, semi-octets
constexpr std::uint8_t SMS_ADDRESS_CENTRE = 2;  // RP service-centre address: octet count, TON/NPI, semi-octets

// ---- Limits ----
constexpr std::size_t SMS_SB_ADDRESS_MAX = 12;     // address bytes of a 0x82 (20 digits)
constexpr std::size_t SMS_SB_USER_DATA_MAX = 140;  // user data octets of a 0x80
constexpr std::size_t SMS_SB_NAME_MAX = 34;        // name bytes of a 0x81, 2-byte terminator included
constexpr std::size_t SMS_SB_VALIDITY_MAX = 7;     // validity period bytes of a 0x08
constexpr std::size_t SMS_SB_PARAM_INDICATOR_MAX = 10;  // TP-PI bytes taken into a delivery report
constexpr std::size_t SMS_CB_PAGE_CONTENT = 82;    // page content bytes of a 0x0E
constexpr std::size_t SMS_CB_LANGUAGES_MAX = 4;    // language bytes of a topics or routing request

// The padded length of a sub-block of n bytes: (4 - n mod 4) mod 4 filler
// bytes are added.
constexpr std::size_t sms_sb_padded(std::size_t n) { return n + (4 - n % 4) % 4; }

// The number of address bytes (byte 3 of a 0x82) of a TP address of that
// many digits: (digits + 1) / 2 + 2.
constexpr std::size_t sms_sb_party_address_bytes(std::size_t digits) { return (digits + 1) / 2 + 2; }
// ... of a service-centre address whose first byte (its octet count) is
// given: that + 1, or 0 when there is no address (first byte 0).
constexpr std::size_t sms_sb_centre_address_bytes(std::uint8_t first) { return first ? first + 1u : 0u; }

// A 16-bit big-endian field.
constexpr std::uint16_t sms_be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline void sms_be16_put(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// ---- Sub-blocks (fixed parts) ----

// 0x82 address; 4 + n bytes, padded.
struct SmsSbAddress {
    std::uint8_t id, length;
    std::uint8_t form;   // SMS_ADDRESS_PARTY or SMS_ADDRESS_CENTRE
    std::uint8_t count;  // address bytes n
    std::uint8_t bytes[SMS_SB_ADDRESS_MAX];
};
constexpr std::size_t SMS_SB_ADDRESS_FIXED = 4;

// 0x00 deliver; nested: 0x82 originator (form 1), 0x82 service centre
// (form 2), 0x80 user data when TP-UDL is not 0.
struct SmsSbDeliver {
    std::uint8_t id, length;
    std::uint8_t first_octet, pid, dcs;
    std::uint8_t scts[7];
    std::uint8_t filler[3];
    std::uint8_t nested;  // 2, or 3 with user data
};

// 0x01 status report; nested: 0x82 recipient (form 1), 0x82 service centre
// (form 2); when TP-PI has any of bits 0-2: 0x09, then 0x0A (holding 0x80
// user data when TP-UDL is indicated).
struct SmsSbStatusReport {
    std::uint8_t id, length;
    std::uint8_t first_octet, mr, st;
    std::uint8_t scts[7];
    std::uint8_t dt[7];
    std::uint8_t nested;
};

// 0x02 submit; nested: 0x82 destination (form 1), 0x82 service centre
// (form 2), optional 0x08 validity period, 0x80 user data.
struct SmsSbSubmit {
    std::uint8_t id, length;
    std::uint8_t first_octet;
    std::uint8_t mr;  // used when the message is sent again
    std::uint8_t pid, dcs;
    std::uint8_t filler;
    std::uint8_t nested;
};

// 0x03 command; nested: 0x82 destination (form 1, may be empty), 0x82
// service centre (form 2), 0x80 command data (its byte 2 giving TP-CDL).
struct SmsSbCommand {
    std::uint8_t id, length;
    std::uint8_t first_octet, mr, pid, ct, mn;
    std::uint8_t nested;
};

// 0x04 other TPDU; nested: 0x82 service centre (form 2), 0x80 holding the
// TPDU bytes after the first octet when there are any.
struct SmsSbOther {
    std::uint8_t id, length;
    std::uint8_t first_octet;
    std::uint8_t nested;  // 1 or 2
};

// 0x05 prepared submit; nested: 0x82 service centre (form 2, so that its
// byte count lands in byte 11 and its bytes from byte 12 of this
// sub-block), then 0x80 or 0x12 holding the TPDU bytes that follow TP-MR.
struct SmsSbPreparedSubmit {
    std::uint8_t id, length;
    std::uint8_t first_octet;
    std::uint8_t unused[4];
    std::uint8_t nested;
};
constexpr std::size_t SMS_PREPARED_CENTRE_COUNT = 11, SMS_PREPARED_CENTRE_BYTES = 12;

// 0x07 submit report; nested: 0x09 parameter indicator, 0x0A holding 0x80
// user data, each only when the report carries them.
struct SmsSbSubmitReport {
    std::uint8_t id, length;
    std::uint8_t first_octet;
    std::uint8_t scts[7];  // zeros when the report has none
    std::uint8_t fcs;      // 0 in an acknowledgement
    std::uint8_t nested;
};

// 0x08 validity period; 3 + v bytes, padded.
struct SmsSbValidity {
    std::uint8_t id, length;
    std::uint8_t count;  // v: 1 relative, 7 absolute or enhanced
    std::uint8_t bytes[SMS_SB_VALIDITY_MAX];
};
constexpr std::size_t SMS_SB_VALIDITY_FIXED = 3;

// 0x09 parameter indicator; 3 + k bytes, padded.
struct SmsSbParamIndicator {
    std::uint8_t id, length;
    std::uint8_t count;  // k TP-PI bytes, chained by their bit 7
};
constexpr std::size_t SMS_SB_PARAM_INDICATOR_FIXED = 3;

// 0x0A protocol and coding; its length includes a 0x80 that directly
// follows it, when there is one.
struct SmsSbCoding {
    std::uint8_t id, length;
    std::uint8_t pid;  // 0 when absent
    std::uint8_t dcs;  // 0 when absent
};

// 0x0B SMS parameter set; nested: 0x82 service centre (form 2) unless
// absent, 0x82 destination (form 1) unless absent, 0x81 name when the set
// has one.
struct SmsSbParameterSet {
    std::uint8_t id, length;
    std::uint8_t set;         // from 1
    std::uint8_t indicators;  // a set bit marks a field absent (SMS_PARAM_ABSENT_*)
    std::uint8_t pid, dcs;
    std::uint8_t vp;          // relative format
    std::uint8_t nested;
};
constexpr std::uint8_t SMS_PARAM_ABSENT_DESTINATION = 0x01;
constexpr std::uint8_t SMS_PARAM_ABSENT_CENTRE = 0x02;
constexpr std::uint8_t SMS_PARAM_ABSENT_PID = 0x04;
constexpr std::uint8_t SMS_PARAM_ABSENT_DCS = 0x08;
constexpr std::uint8_t SMS_PARAM_ABSENT_VP = 0x10;

// 0x0C send result; nested: 0x07 submit report when the network returned
// one.
struct SmsSbSendResult {
    std::uint8_t id, length;
    std::uint8_t cause_kind;  // SMS_CAUSE_KIND_*
    std::uint8_t cause;       // SMS_CAUSE_* (server) or the RP cause (network)
    std::uint8_t mr;
    std::uint8_t filler[2];
    std::uint8_t nested;  // 0 or 1
};

// 0x0E cell broadcast page, length byte 92.
struct SmsSbCbPage {
    std::uint8_t id, length;
    std::uint8_t serial[2];
    std::uint8_t cb_message_id_msb, cb_message_id_lsb;
    std::uint8_t dcs;
    std::uint8_t page;  // page parameter
    std::uint8_t content[SMS_CB_PAGE_CONTENT];
    std::uint8_t filler[2];
};

// 0x0F server flag, length byte 4.
struct SmsSbServerFlag {
    std::uint8_t id, length;
    std::uint8_t value;
    std::uint8_t filler;
};

// 0x10 server entry, length byte 8.
struct SmsSbServerEntry {
    std::uint8_t id, length;
    std::uint8_t entry;  // 1 to 8
    std::uint8_t bytes[4];
    std::uint8_t filler;
};
constexpr std::uint8_t SMS_SERVER_ENTRIES = 8;

// 0x12 long user data; the data as in a TPDU (7-bit data packed) follows.
struct SmsSbLongUserData {
    std::uint8_t id, zero;
    std::uint8_t length[2];   // the whole sub-block
    std::uint8_t octets[2];   // user data length in octets
    std::uint8_t septets[2];  // user data length in septets (7-bit coding)
};

// 0x13 long submit; nested: 0x82 destination (form 1), 0x82 service centre
// (form 2), optional 0x08 validity period, then 0x12 long user data (in a
// send request) or one 0x80 per part (in the split response, the 0x08
// after the parts).
struct SmsSbLongSubmit {
    std::uint8_t id, zero;
    std::uint8_t length[2];  // the whole sub-block, nested ones included
    std::uint8_t first_octet, mr, pid, dcs;
    std::uint8_t filler[3];
    std::uint8_t nested;
};

// 0x80 user data; the user data as in the TPDU, header included, follows.
struct SmsSbUserData {
    std::uint8_t id, length;
    std::uint8_t octets;  // user data length in octets
    std::uint8_t udl;     // TP-UDL: septets for the 7-bit coding, octets otherwise
};
constexpr std::size_t SMS_SB_USER_DATA_FIXED = 4;

// 0x81 name; the UCS-2 name follows.
struct SmsSbName {
    std::uint8_t id, length;
    std::uint8_t bytes;  // name bytes, at most SMS_SB_NAME_MAX with the terminator
    std::uint8_t zero;
};
constexpr std::size_t SMS_SB_NAME_FIXED = 4;

// The delivery report sub-block of a routed message response (its id is not
// examined; receivers write SMS_SB_REPORT); nested from its byte 8: 0x09
// parameter indicator, 0x0A holding 0x80 user data.
struct SmsSbDeliveryReport {
    std::uint8_t id, length;
    std::uint8_t first_octet;  // of the DELIVER-REPORT
    std::uint8_t fcs;          // used when the cause is not 0
    std::uint8_t unused[3];
    std::uint8_t nested;
};

// ---- Messages (fixed parts) ----

// Requests that only name their id: the server state request (0x00), the
// parameter set count request (0x16), the common version and query
// requests (0xF0 with sub id 0x02, 0x12).
struct SmsSrvPlainReq {
    std::uint8_t tid, id;
    std::uint8_t sub;  // common messages: the sub id
    std::uint8_t unused;
};

// Every reply and indication of 4 bytes: [2] status (or result, flag value,
// kind); [3] as said per message.
struct SmsSrvShortMsg {
    std::uint8_t tid, id;
    std::uint8_t status;
    std::uint8_t byte3;
};
constexpr std::size_t SMS_SHORT_MSG_LENGTH = 4;

// 0x01 server state response, 8 bytes.
struct SmsServerStateResp {
    std::uint8_t tid, id;
    std::uint8_t zero, unused;
    std::uint8_t value[2];  // SMS_SERVER_STATE_VALUE low byte first
    std::uint8_t filler[2];
};
constexpr std::uint16_t SMS_SERVER_STATE_VALUE = 0x13EB;

// 0x02 send request; one sub-block 0x02, 0x03, 0x05 or 0x13 follows.
struct SmsSendReq {
    std::uint8_t tid, id;
    std::uint8_t more;     // more messages to send, for the network
    std::uint8_t bearer;   // SMS_BEARER_*
    std::uint8_t reuse_mr; // 1: reuse the sub-block's TP-MR when it equals the last one used
    std::uint8_t unused[2];
    std::uint8_t count;    // sub-blocks (1)
};
constexpr std::uint8_t SMS_BEARER_PACKET_PREFERRED = 0;
constexpr std::uint8_t SMS_BEARER_CIRCUIT_ONLY = 1;
constexpr std::uint8_t SMS_BEARER_PACKET_ONLY = 2;
constexpr std::uint8_t SMS_BEARER_CIRCUIT_PREFERRED = 3;
constexpr std::uint8_t SMS_BEARER_BY_SETTING = 4;

// 0x03 send response; one 0x0C follows.
struct SmsSendResp {
    std::uint8_t tid, id;
    std::uint8_t zero;
    std::uint8_t count;  // 1
};

// 0x04 and 0x05 message received; one sub-block 0x00, 0x01 or 0x04 follows;
// the payload is 8 + its length. The transaction id is the server's counter.
struct SmsReceivedInd {
    std::uint8_t tid, id;
    std::uint8_t memory;       // where stored, 0 when not stored
    std::uint8_t unused1;
    std::uint8_t location[2];  // 0 when not stored
    std::uint8_t unused2;
    std::uint8_t count;        // 1
};

// 0x06 port registration request; the registration sub-block follows.
struct SmsPortRegReq {
    std::uint8_t tid, id;
    std::uint8_t operation;  // SMS_PORT_REGISTER, other values unregister
    std::uint8_t count;
};
constexpr std::uint8_t SMS_PORT_REGISTER = 1;
// Positions in the message (not in the sub-block).
constexpr std::size_t SMS_PORT_REG_KIND = 6, SMS_PORT_REG_TYPE = 7, SMS_PORT_REG_NESTED = 11,
                      SMS_PORT_REG_DATA_LENGTH = 14, SMS_PORT_REG_DATA = 16;
constexpr std::uint8_t SMS_PORT_BY_CLASS = 0, SMS_PORT_BY_ORIGINATOR = 4;
// Statuses of the response 0x07.
constexpr std::uint8_t SMS_PORT_DONE = 0, SMS_PORT_INVALID = 2, SMS_PORT_TAKEN = 4;

// 0x08 routed message; one sub-block 0x00, 0x01 or 0x04 follows. The
// transaction id is that of the receiver's latest registration request.
struct SmsRoutedMsg {
    std::uint8_t tid, id;
    std::uint8_t unused;
    std::uint8_t count;  // 1
};

// 0x09 routed message response; a delivery report sub-block follows when
// `count` is 1.
struct SmsRoutedResp {
    std::uint8_t tid, id;
    std::uint8_t result;  // SMS_ROUTED_ACCEPTED or SMS_ROUTED_REJECTED
    std::uint8_t cause;   // accepted: 0 (other values become 111); rejected: the RP cause
    std::uint8_t unused[3];
    std::uint8_t count;
};
constexpr std::uint8_t SMS_ROUTED_ACCEPTED = 0, SMS_ROUTED_REJECTED = 1;

// 0x0B and 0x0E cell broadcast topics and routing requests; then the n high
// bytes of the message identifiers, their n low bytes, the l language bytes.
struct SmsCbTopicsReq {
    std::uint8_t tid, id;
    std::uint8_t operation;  // non-zero add, 0 remove
    std::uint8_t routing;    // routing type
    std::uint8_t topic_list; // topic-list flag
    std::uint8_t ids;        // n
    std::uint8_t languages;  // l, at most SMS_CB_LANGUAGES_MAX
    std::uint8_t zero;
};
// Statuses of the responses 0x0C and 0x0F.
constexpr std::uint8_t SMS_CB_DONE = 0, SMS_CB_INVALID = 2, SMS_CB_NOT_NOW = 4;

// 0x0D and 0x10 cell broadcast page, 96 bytes.
struct SmsCbPageMsg {
    std::uint8_t tid, id;
    std::uint8_t unused;
    std::uint8_t count;  // 1
    SmsSbCbPage page;
};

// 0x12 SMS parameters write request; one 0x0B follows.
struct SmsParamsWriteReq {
    std::uint8_t tid, id;
    std::uint8_t unused;
    std::uint8_t count;  // 1
};

// 0x14 SMS parameters read request.
struct SmsParamsReadReq {
    std::uint8_t tid, id;
    std::uint8_t set;  // from 1
    std::uint8_t unused;
};

// 0x15 SMS parameters read response; one 0x0B follows on success.
struct SmsParamsReadResp {
    std::uint8_t tid, id;
    std::uint8_t status;  // SMS_PARAMS_*
    std::uint8_t count;   // 1 on success, else 0
};
// Statuses of the responses 0x13 and 0x15.
constexpr std::uint8_t SMS_PARAMS_DONE = 0, SMS_PARAMS_NO_SET = 2, SMS_PARAMS_FAILURE = 3,
                       SMS_PARAMS_NOT_READ = 10;

// 0x18 server setting write request.
struct SmsSettingWriteReq {
    std::uint8_t tid, id;
    std::uint8_t kind;       // SMS_SETTING_FLAG or SMS_SETTING_ENTRY
    std::uint8_t unused[3];
    std::uint8_t value;      // flag: the new value; entry: the entry number (1 to 8)
    std::uint8_t mask;       // entry: which of entry bytes 1 to 3 change
    std::uint8_t bytes[3];   // entry: new values of entry bytes 1 to 3
    std::uint8_t filler;
};
constexpr std::uint8_t SMS_SETTING_ENTRY = 0, SMS_SETTING_FLAG = 1;

// 0x1A server setting read request.
struct SmsSettingReadReq {
    std::uint8_t tid, id;
    std::uint8_t kind;   // SMS_SETTING_FLAG or SMS_SETTING_ENTRY
    std::uint8_t entry;  // entry: 1 to 8
};

// 0x1B server setting read response; on success one 0x0F (flag) or 0x10
// (entry) follows: 8 or 12 bytes, 4 on failure.
struct SmsSettingReadResp {
    std::uint8_t tid, id;
    std::uint8_t status;  // SMS_SETTING_*
    std::uint8_t count;   // 1 on success, else 0
};
// Statuses of the responses 0x19 and 0x1B (0x19 has the kind in byte 2 and
// the status in byte 3).
constexpr std::uint8_t SMS_SETTING_DONE = 0, SMS_SETTING_INVALID = 2, SMS_SETTING_FAILURE = 3;

// 0x20 long message split request: one 0x13 holding 0x12 follows. 0x21
// split response: on success ([2] 0, [3] 1) the 0x13 rebuilt with one 0x80
// per part follows; on failure [2] SMS_SPLIT_FAILED, [3] 0.
struct SmsSplitMsg {
    std::uint8_t tid, id;
    std::uint8_t status;
    std::uint8_t count;
};
constexpr std::uint8_t SMS_SPLIT_FAILED = 2;

// 0x22 send status, 8 bytes. The transaction id is that of the send
// request (0 outside a send).
struct SmsSendStatusInd {
    std::uint8_t tid, id;
    std::uint8_t event;   // SMS_SEND_EVENT_*
    std::uint8_t mr;
    std::uint8_t bearer;  // 1 circuit, 2 packet; the request's choice before one is chosen
    std::uint8_t handed;  // parts handed over so far
    std::uint8_t parts;   // 1 for a single message
    std::uint8_t zero;
};
constexpr std::uint8_t SMS_SEND_EVENT_CIRCUIT_RETRY = 0, SMS_SEND_EVENT_HANDED = 2, SMS_SEND_EVENT_IDLE = 3;

// 0xF0 / 0x01 message not supported, 8 bytes. A received one is discarded.
struct SmsNotSupported {
    std::uint8_t tid, id;  // id 0xF0
    std::uint8_t sub;      // SMS_COMMON_NOT_SUPPORTED
    std::uint8_t refused;  // id of the refused message
    std::uint8_t zero;
    std::uint8_t refused_sub;  // its sub id when it was a common message
    std::uint8_t filler[2];
};

// The server's banner in the version response: 26 characters.
inline constexpr char SMS_SERVER_BANNER[] = "R740 Emulator SMS Srv v2.1";
constexpr std::size_t SMS_SERVER_BANNER_CHARS = 26;
static_assert(sizeof(SMS_SERVER_BANNER) == SMS_SERVER_BANNER_CHARS + 1);

// 0xF0 / 0x03 version response, 37 bytes.
struct SmsVersionResp {
    std::uint8_t tid, id;  // id 0xF0
    std::uint8_t sub;      // SMS_COMMON_VERSION_RESP
    std::uint8_t version[6];  // 2, 1, 0, 2, 5, 13
    std::uint8_t text_length;  // 27, the banner with its terminator
    char text[SMS_SERVER_BANNER_CHARS + 1];
};

// 0xF0 / 0x13 server query response, 8 bytes: [3] 1, [4] 10.
struct SmsQueryResp {
    std::uint8_t tid, id;
    std::uint8_t sub;  // SMS_COMMON_QUERY_RESP
    std::uint8_t one, ten;
    std::uint8_t filler[3];
};

// ---- Causes of the send result 0x0C ----
constexpr std::uint8_t SMS_CAUSE_KIND_SERVER = 0, SMS_CAUSE_KIND_NETWORK = 1;
constexpr std::uint8_t SMS_CAUSE_SENT = 0;
constexpr std::uint8_t SMS_CAUSE_NO_CENTRE = 2;        // invalid or missing service centre, or network cause 0xC2
constexpr std::uint8_t SMS_CAUSE_SIM_STATUS = 3;       // SIM SMS status unreadable, no stored copy
constexpr std::uint8_t SMS_CAUSE_BUSY = 4;             // another send in progress
constexpr std::uint8_t SMS_CAUSE_LOCAL = 5;            // network local cause >= 0x80 but 0xC1, 0xC2
constexpr std::uint8_t SMS_CAUSE_NO_BEARER = 6;
constexpr std::uint8_t SMS_CAUSE_SIM_SERVICES = 10;    // SIM service table unreadable
constexpr std::uint8_t SMS_CAUSE_NETWORK_C1 = 11;      // network cause 0xC1
constexpr std::uint8_t SMS_CAUSE_SIM_REFUSED = 12;     // MO short message control refused
constexpr std::uint8_t SMS_CAUSE_SIM_REFUSED_B6 = 13;  // ... with answer byte 8 0xB6

// ---- Positions within messages ----
// The routed message (0x08) with its deliver sub-block.
constexpr std::size_t SMS_RX_FLAG = 3, SMS_RX_STATUS = 4, SMS_RX_FIRST_OCTET = 6, SMS_RX_PID = 7, SMS_RX_DCS = 8,
                      SMS_RX_TIME_STAMP = 9, SMS_RX_SUB_BLOCKS = 19, SMS_RX_FIRST_SUB_BLOCK = 20;
// The send response (0x03) with its send result sub-block.
constexpr std::size_t SMS_RESULT_FLAG = 3, SMS_RESULT_CLASS = 6, SMS_RESULT_VALUE = 7, SMS_RESULT_REFERENCE = 8;
// The send request (0x02) and the routed message response (0x09).
constexpr std::size_t SMS_TX_MORE = 2, SMS_TX_REPEATED = 4, SMS_TX_SUB_BLOCKS = 7, SMS_TX_FIRST_SUB_BLOCK = 8;
constexpr std::size_t SMS_REPORT_RESULT = 2, SMS_REPORT_CAUSE = 3, SMS_REPORT_SUB_BLOCKS = 7,
                      SMS_REPORT_FIRST_SUB_BLOCK = 8;

// ---- Lengths ----
constexpr std::size_t SMS_SERVER_STATE_RESP_LENGTH = 8;
constexpr std::size_t SMS_CB_PAGE_MSG_LENGTH = 96;
constexpr std::size_t SMS_SEND_STATUS_LENGTH = 8;
constexpr std::size_t SMS_NOT_SUPPORTED_LENGTH = 8;
constexpr std::size_t SMS_VERSION_RESP_LENGTH = 37;
constexpr std::size_t SMS_QUERY_RESP_LENGTH = 8;
constexpr std::size_t SMS_CB_PAGE_SB_LENGTH = 92;
constexpr std::size_t SMS_SERVER_FLAG_SB_LENGTH = 4;
constexpr std::size_t SMS_SERVER_ENTRY_SB_LENGTH = 8;

// ---- Builders of the server's fixed answers ----
// Each fills a caller's buffer of the struct's size; `tid` is the
// transaction id of the request answered.

// The not-supported answer to a message of id `refused` (and sub id
// `refused_sub` when it was a common message; pass 0 otherwise).
void sms_server_not_supported_fill(SmsNotSupported* out, std::uint8_t tid, std::uint8_t refused,
                                   std::uint8_t refused_sub);
// The version response with SMS_SERVER_BANNER.
void sms_server_version_fill(SmsVersionResp* out, std::uint8_t tid);
// The server state response (value 0x13EB, low byte first).
void sms_server_state_fill(SmsServerStateResp* out, std::uint8_t tid);
// The server query response.
void sms_server_query_fill(SmsQueryResp* out, std::uint8_t tid);

// The length of the sub-block at `p` (which has `size` bytes left in its
// message): the 16-bit length of a long one (0x12, 0x13), else its length
// byte; 0 when the sub-block's header or its length does not fit in `size`,
// or the length is below the sub-block's header. Outside input: logged and 0.
std::size_t sms_sb_length(const std::uint8_t* p, std::size_t size);

// ---- Sizes ----
static_assert(sizeof(SmsSbAddress) == 16);
static_assert(sizeof(SmsSbDeliver) == 16);
static_assert(sizeof(SmsSbStatusReport) == 20);
static_assert(sizeof(SmsSbSubmit) == 8);
static_assert(sizeof(SmsSbCommand) == 8);
static_assert(sizeof(SmsSbOther) == 4);
static_assert(sizeof(SmsSbPreparedSubmit) == 8);
static_assert(sizeof(SmsSbSubmitReport) == 12);
static_assert(sizeof(SmsSbValidity) == 10);
static_assert(sizeof(SmsSbParamIndicator) == 3);
static_assert(sizeof(SmsSbCoding) == 4);
static_assert(sizeof(SmsSbParameterSet) == 8);
static_assert(sizeof(SmsSbSendResult) == 8);
static_assert(sizeof(SmsSbCbPage) == SMS_CB_PAGE_SB_LENGTH);
static_assert(sizeof(SmsSbServerFlag) == SMS_SERVER_FLAG_SB_LENGTH);
static_assert(sizeof(SmsSbServerEntry) == SMS_SERVER_ENTRY_SB_LENGTH);
static_assert(sizeof(SmsSbLongUserData) == 8);
static_assert(sizeof(SmsSbLongSubmit) == 12);
static_assert(sizeof(SmsSbUserData) == SMS_SB_USER_DATA_FIXED);
static_assert(sizeof(SmsSbName) == SMS_SB_NAME_FIXED);
static_assert(sizeof(SmsSbDeliveryReport) == 8);
static_assert(sizeof(SmsSrvPlainReq) == 4);
static_assert(sizeof(SmsSrvShortMsg) == SMS_SHORT_MSG_LENGTH);
static_assert(sizeof(SmsServerStateResp) == SMS_SERVER_STATE_RESP_LENGTH);
static_assert(sizeof(SmsSendReq) == 8);
static_assert(sizeof(SmsSendResp) == 4);
static_assert(sizeof(SmsReceivedInd) == 8);
static_assert(sizeof(SmsPortRegReq) == 4);
static_assert(sizeof(SmsRoutedMsg) == 4);
static_assert(sizeof(SmsRoutedResp) == 8);
static_assert(sizeof(SmsCbTopicsReq) == 8);
static_assert(sizeof(SmsCbPageMsg) == SMS_CB_PAGE_MSG_LENGTH);
static_assert(sizeof(SmsParamsWriteReq) == 4);
static_assert(sizeof(SmsParamsReadReq) == 4);
static_assert(sizeof(SmsParamsReadResp) == 4);
static_assert(sizeof(SmsSettingWriteReq) == 12);
static_assert(sizeof(SmsSettingReadReq) == 4);
static_assert(sizeof(SmsSettingReadResp) == 4);
static_assert(sizeof(SmsSplitMsg) == 4);
static_assert(sizeof(SmsSendStatusInd) == SMS_SEND_STATUS_LENGTH);
static_assert(sizeof(SmsNotSupported) == SMS_NOT_SUPPORTED_LENGTH);
static_assert(sizeof(SmsVersionResp) == SMS_VERSION_RESP_LENGTH);
static_assert(sizeof(SmsQueryResp) == SMS_QUERY_RESP_LENGTH);
// The positions the WDP server uses agree with the structs.
static_assert(SMS_RX_STATUS == sizeof(SmsRoutedMsg) && SMS_RX_FIRST_OCTET == SMS_RX_STATUS + 2 &&
              SMS_RX_SUB_BLOCKS == SMS_RX_STATUS + offsetof(SmsSbDeliver, nested) &&
              SMS_RX_FIRST_SUB_BLOCK == SMS_RX_STATUS + sizeof(SmsSbDeliver));
static_assert(SMS_RESULT_CLASS == sizeof(SmsSendResp) + offsetof(SmsSbSendResult, cause_kind) &&
              SMS_RESULT_REFERENCE == sizeof(SmsSendResp) + offsetof(SmsSbSendResult, mr));
static_assert(SMS_TX_SUB_BLOCKS == offsetof(SmsSendReq, count) && SMS_TX_FIRST_SUB_BLOCK == sizeof(SmsSendReq));
static_assert(SMS_REPORT_SUB_BLOCKS == offsetof(SmsRoutedResp, count) &&
              SMS_REPORT_FIRST_SUB_BLOCK == sizeof(SmsRoutedResp));
