// The charge server (resource 7, object 0xEA of the UI task): keeps the call
// meter, the last call's charge, the charge limit and the tariff of the SIM's
// advice-of-charge service, answers the call-cost menus and the call server's
// start query, asks for the PIN2 before a change, and tells its subscribers
// when the meter reaches the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cm_connlayer.h"

constexpr std::uint16_t AOC_SERVER_OBJECT = 0xEA;
constexpr std::uint8_t AOC_RESOURCE = 0x07;

// Requests (byte 1), each {transaction, id, byte 2, byte 3, ...}.
constexpr std::uint8_t AOC_READ_VALUES_REQ = 0x01;   // byte 2 the read code
constexpr std::uint8_t AOC_INFO_REQ = 0x02;          // byte 2 the info selector (5)
constexpr std::uint8_t AOC_LIMIT_STATUS_REQ = 0x03;  // asks for the PIN2
constexpr std::uint8_t AOC_CURRENCY_STATUS_REQ = 0x04;  // asks for the PIN2
constexpr std::uint8_t AOC_WRITE_REQ = 0x05;         // byte 2 the write code, 3 the text size, UCS-2 BE text
constexpr std::uint8_t AOC_READ_ALL_REQ = 0x06;
constexpr std::uint8_t AOC_START_REQ = 0x07;

// Answers and indications (byte 1).
constexpr std::uint8_t AOC_READ_VALUES_RESP = 0x14;  // byte 3 sub-block count, sub-blocks from byte 4
constexpr std::uint8_t AOC_INFO_RESP = 0x15;
constexpr std::uint8_t AOC_LIMIT_STATUS_RESP = 0x16;
constexpr std::uint8_t AOC_CURRENCY_STATUS_RESP = 0x17;
constexpr std::uint8_t AOC_WRITE_RESP = 0x18;
constexpr std::uint8_t AOC_VALUE_CHANGE_IND = 0x19;  // byte 2 the change code
constexpr std::uint8_t AOC_READ_ALL_IND = 0x1A;      // byte 2 = 0 when read
constexpr std::uint8_t AOC_LIMIT_IND = 0x1C;         // byte 2 = 25 at the limit, 26 under it
constexpr std::uint8_t AOC_START_RESP = 0x1D;        // byte 2 = 28 no values, else 16 with byte 3 = 25 or 26

// A status answer (0x15 to 0x18): byte 3 non-zero when failed, byte 7 the
// cause.
constexpr std::uint8_t AOC_STATUS_FAILED_BYTE = 3;
constexpr std::uint8_t AOC_STATUS_CAUSE_BYTE = 7;
constexpr std::uint8_t AOC_CAUSE_CANCELLED = 0x36;
constexpr std::uint8_t AOC_CAUSE_BLOCKED = 0x3F;

constexpr std::uint8_t AOC_NO_VALUES = 28;
constexpr std::uint8_t AOC_VALUES = 16;
constexpr std::uint8_t AOC_AT_LIMIT = 25;
constexpr std::uint8_t AOC_UNDER_LIMIT = 26;

// Read codes of 0x01.
constexpr std::uint8_t AOC_READ_MENU_VALUES = 0x9F;
constexpr std::uint8_t AOC_READ_LIMIT_EDITOR = 0x84;
constexpr std::uint8_t AOC_READ_PRICE_EDITOR = 0x88;
constexpr std::uint8_t AOC_READ_LAST_CALL_COST = 0x81;  // the call summary's cost request

// Write codes of 0x05.
constexpr std::uint8_t AOC_WRITE_LIMIT = 3;
constexpr std::uint8_t AOC_WRITE_PRICE = 4;
constexpr std::uint8_t AOC_WRITE_CURRENCY = 6;
constexpr std::uint8_t AOC_WRITE_MENUS_LEFT = 0x99;
constexpr std::uint16_t AOC_NO_VALUE_TEXT = 0x00FF;  // a text's first unit: no value
constexpr std::size_t AOC_WRITE_PAYLOAD = 66;

// Sub-blocks of 0x14 and 0x19 code 17: {id, spare, length, second length,
// UCS-2 BE text(s), each followed by length mod 4 pad bytes}.
constexpr std::uint8_t AOC_SB_LAST_CALL = 0x20;
constexpr std::uint8_t AOC_SB_METER = 0x21;
constexpr std::uint8_t AOC_SB_LIMIT = 0x22;
constexpr std::uint8_t AOC_SB_TARIFF = 0x23;   // currency, then price per unit
constexpr std::uint8_t AOC_SB_IDLE = 0x24;     // the idle indicator's value
constexpr std::uint8_t AOC_SB_NO_VALUES = 0x25;

// Change codes of 0x19.
constexpr std::uint8_t AOC_CHANGE_VALUES = 17;
constexpr std::uint8_t AOC_CHANGE_LIMIT_SET = 21;
constexpr std::uint8_t AOC_CHANGE_LIMIT_CLEARED = 22;
constexpr std::uint8_t AOC_CHANGE_CURRENCY = 23;
constexpr std::uint8_t AOC_CHANGE_UNITS = 24;

// The start-table entry's create function: registers the server under
// `object` with resource 7; null when it could not be registered.
void* AocServer_create(std::uint16_t object);

// ---- What the server keeps ----

constexpr std::uint8_t AOC_SIM_RESOURCE = 9;
constexpr std::uint8_t AOC_SECURITY_RESOURCE = 8;
constexpr std::size_t AOC_STATUS_ANSWER = 8;     // the status answers 0x15 to 0x18
constexpr std::size_t AOC_MAX_WAITING = 8;       // reads waiting for the card's values
constexpr std::size_t AOC_CURRENCY_UNITS = 3;
// Causes of ours in the status answers (each shows note 2316).
constexpr std::uint8_t AOC_CAUSE_CODE_FAILED = 0x37;   // the PIN2 query failed otherwise
constexpr std::uint8_t AOC_CAUSE_NOT_GRANTED = 0x38;   // a write without the PIN2
constexpr std::uint8_t AOC_CAUSE_BUSY = 0x39;          // a PIN2 query or write already in progress
constexpr std::uint8_t AOC_CAUSE_BAD_VALUE = 0x3A;     // a text that is no value
constexpr std::uint8_t AOC_CAUSE_CARD_REFUSED = 0x3B;  // the card did not take the write

// A read waiting for the card's values (0x01, 0x06, 0x07).
struct AocWaiting {
    void* requester;  // counted reference
    std::uint8_t transaction;
    std::uint8_t id;
    std::uint8_t code;  // byte 2 of the request
};

// The card's charge values as last read.
struct AocValues {
    std::uint8_t meter_held;  // ACM known: the card has charge values
    std::uint8_t tariff_held;  // PUCT known
    std::uint32_t meter;      // units
    std::uint32_t limit;      // ACMmax, 0 none
    char currency[AOC_CURRENCY_UNITS + 1];
    std::uint16_t price;      // the elementary price per unit (12 bits)
    std::int8_t exponent;     // its power of ten
};

struct AocServer {
    ConnLayer cl;
    AocValues values;
    std::uint8_t read;          // the values have been read once
    std::uint8_t reads_out;     // reads of the card outstanding
    std::uint8_t reread;        // a further read asked for while one ran
    std::uint8_t sim_tid;       // the last transaction id to the SIM server
    std::uint8_t meter_tid, limit_tid, tariff_tid;
    AocValues before;            // the values when the running read began
    std::uint32_t last_call_before;
    AocWaiting waiting[AOC_MAX_WAITING];
    std::uint8_t waiting_count;
    std::uint8_t told_at_limit;  // AOC_AT_LIMIT or AOC_UNDER_LIMIT, as last told
    std::uint8_t max_reached;    // the card refused an increase at ACMmax
    std::uint8_t granted;        // the PIN2 was given (until code 0x99)
    // The PIN2 query of a 0x03 or 0x04.
    void* query_requester;  // counted reference; null: none
    std::uint8_t query_transaction;
    std::uint8_t query_id;
    std::uint8_t sec_tid;
    // The write in progress (0x05) or the test's meter increase.
    void* write_requester;  // counted reference; null: none
    std::uint8_t write_transaction;
    std::uint8_t write_code;
    std::uint8_t write_tid;
    std::uint8_t increase_tid;   // 0: none
    char pending_currency[AOC_CURRENCY_UNITS + 1];  // from code 6, for the next price write
    std::uint8_t currency_pending;
    // The last call's charge: the meter at the start of the call.
    std::uint8_t in_call;
    std::uint32_t call_start_meter;
    std::uint32_t last_call;
    std::uint8_t call_ended;  // the next read sets the last call's charge
};
extern const OocClass AocServer_Class;

// What the server sends, by default through the comm manager; the fuzz
// entry and tests put their own. Every send takes the message.
struct AocServerPort {
    void (*to_client)(void* server, void* requester, std::uint8_t* msg);  // a reply of resource 7
    void (*indicate)(void* server, std::uint8_t* msg);                   // to the subscribers
    void (*to_sim)(void* server, std::uint8_t* msg);                     // a request to resource 9
    void (*to_security)(void* server, std::uint8_t* msg);                // a request to resource 8
};
void aoc_server_port_set(const AocServerPort* port);  // null: the comm manager's

// Fills `server` as an AocServer object and constructs it, without
// registering it.
void aoc_server_init(AocServer* server);

// ---- Test view ----
// The server registered in the running task, or null.
AocServer* aoc_server_instance();
// Unregisters and finalises the server of the running task.
void aoc_server_delete();
// Increases the card's meter by `units` through the SIM server's charge
// service and reads the values again, telling the subscribers what
// changed; false while not registered or an increase is in progress. To
// be called in the server's task.
bool aoc_server_meter_increase(std::uint32_t units);
// Numbers as the server shows them: `units` in units, or in currency mode
// as the currency, a space and the cost with two decimals.
std::u16string aoc_server_amount_text(const AocValues& values, std::uint32_t units);
// A value text of the writes (digits, at most one '.' or ','), in
// hundredths; false when it is none.
bool aoc_server_parse_hundredths(const std::u16string& text, std::uint64_t* out);
