// The info server "Info_SrvMgr_c" (object 0x26, resource 0x1B) of
// CORE_LO_TASK: software and hardware versions, product and production data,
// the product identification texts and the user settings. Two version texts
// come from a remote information peer and one product item from the
// self-test server; requests that need them wait in a queue of five.
#pragma once

#include <cstdint>
#include <vector>

#include "pmm_defrec.h"

constexpr std::uint16_t INFO_SERVER_OBJECT = 0x26;
constexpr std::uint8_t INFO_SERVER_RESOURCE = 0x1B;

constexpr std::uint8_t INFO_PRODUCTION_DATA_READ_REQ = 0x00;
constexpr std::uint8_t INFO_PRODUCTION_DATA_READ_RESP = 0x01;
constexpr std::uint8_t INFO_SETTINGS_READ_REQ = 0x02;
constexpr std::uint8_t INFO_SETTINGS_WRITE_REQ = 0x04;
constexpr std::uint8_t INFO_SETTINGS_IND = 0x06;
constexpr std::uint8_t INFO_VERSION_READ_REQ = 0x07;
constexpr std::uint8_t INFO_VERSION_READ_RESP = 0x08;
constexpr std::uint8_t INFO_VERSION_WRITE_REQ = 0x09;
constexpr std::uint8_t INFO_VERSION_WRITE_RESP = 0x0A;
constexpr std::uint8_t INFO_PRODUCT_INFO_READ_REQ = 0x0B;
constexpr std::uint8_t INFO_PRODUCT_INFO_READ_RESP = 0x0C;
constexpr std::uint8_t INFO_PRODUCT_INFO_WRITE_REQ = 0x0D;
constexpr std::uint8_t INFO_PRODUCT_INFO_WRITE_RESP = 0x0E;
constexpr std::uint8_t INFO_SETTINGS_SELECT_REQ = 0x0F;
constexpr std::uint8_t INFO_PRODUCTION_RECORD_WRITE_REQ = 0x11;
constexpr std::uint8_t INFO_PRODUCTION_RECORD_WRITE_RESP = 0x12;
constexpr std::uint8_t INFO_PRODUCTION_RECORD_READ_REQ = 0x13;
constexpr std::uint8_t INFO_PRODUCTION_RECORD_READ_RESP = 0x14;
constexpr std::uint8_t INFO_PRODUCT_NAME_READ_REQ = 0x15;
constexpr std::uint8_t INFO_PRODUCT_NAME_READ_RESP = 0x16;
constexpr std::uint8_t INFO_COMMON_MSG = 0xF0;

// Version read mask bits.
constexpr std::uint16_t INFO_VERSION_H = 0x001, INFO_VERSION_I = 0x002, INFO_VERSION_J = 0x004,
                        INFO_VERSION_K = 0x008, INFO_VERSION_L = 0x010, INFO_VERSION_T = 0x020,
                        INFO_VERSION_U = 0x040, INFO_VERSION_W = 0x080, INFO_VERSION_X = 0x100;
// Product info read mask bit of item S (the self-test value).
constexpr std::uint16_t INFO_PRODUCT_S = 0x040;

// The remote information peer's messages: requests {0x20 (T) or 0x40 (U),
// 0xA0, 2 or 1}; answers {0x20 or 0x40, 0xA1, n, n data bytes}.
constexpr std::uint8_t INFO_REMOTE_REQ = 0xA0;
constexpr std::uint8_t INFO_REMOTE_RESP = 0xA1;
constexpr std::uint8_t INFO_REMOTE_TID_T = 0x20;
constexpr std::uint8_t INFO_REMOTE_TID_U = 0x40;
// The peer's resource by clock mode: 1 and 5 give 0xF1, 6 gives 0xF8, any
// other mode none (0).
std::uint8_t info_remote_resource(std::uint8_t clock_mode);
// A request waiting for the peer is answered without it after this long.
constexpr std::uint16_t INFO_REMOTE_WAIT_TICKS = 600;

constexpr std::uint8_t INFO_SELF_TEST_RESOURCE = 0x35;
constexpr unsigned INFO_QUEUE_SIZE = 5;

// The product data: records 3 to 15 of the user-settings group, keyed
// 0x40000 + record.
constexpr std::uint32_t INFO_PRODUCT_KEY = 0x40000;
extern const pmm_defrec_set info_product_record_set;

// The version text behind item H and field-test items 0x0101 and 0x0103:
// the software version, the date with dashes, the type and a last line.
extern const char INFO_VERSION_TEXT[];

// ---- The framework object ----

// The start-table entry of CORE_LO_TASK; also what a test task calls.
void Info_SrvMgr_create(std::uint16_t object);
void* Info_SrvMgr_new(std::uint16_t object);
void Info_SrvMgr_delete();

// ---- The server behind it ----

// What the server reaches outside itself; the framework object sets the
// phone's own, tests and the fuzz target their recorders.
struct InfoServerPorts {
    // An answer to the requester `to` (a proxy).
    void (*reply)(void* to, const std::uint8_t* bytes, std::uint32_t length);
    // An indication to the subscribers of resource 0x1B.
    void (*indicate)(const std::uint8_t* bytes, std::uint32_t length);
    // A request to the server of `resource`; 0 when sent, negative when not
    // (-6: no server registered for the resource).
    int (*send)(std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t length);
    void* (*keep)(void* proxy);  // a counted reference that outlives the request
    void (*release)(void* proxy);
    void (*timer_start)(std::uint8_t user, std::uint16_t ticks);
    void (*timer_stop)(std::uint8_t user);
    std::uint8_t (*clock_mode)();
};
void info_server_ports_set(const InfoServerPorts* ports);

struct MonFtdEngine;
struct MonFtdItem;
// The field-test items of the info server (0x0101 to 0x0107).
const MonFtdItem* info_ftd_items(std::uint16_t* count);

// Timer users: 1 the field-test refresh, 2 to 6 the queue's entries.
constexpr std::uint8_t INFO_TIMER_FTD = 1;
constexpr std::uint8_t INFO_TIMER_QUEUE_FIRST = 2;

// Construction: sequence counter 0, empty queue, user settings loaded (set 1
// selected when loading fails), the product texts' variant reader set. The
// field-test engine is set up by the caller.
void info_server_construct(MonFtdEngine* engine);
void info_server_start();       // the settings indication
void info_server_deactivate();  // forgets the cached remote texts
void info_server_finalise();    // answers nothing more; releases the queue
// One message from `sender` (the requester's proxy); the server does not
// keep the payload.
void info_server_message(void* sender, std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
// A queue entry's time-out (users 2 to 6).
void info_server_queue_timer(std::uint8_t user);

struct InfoServerView {
    unsigned queued;
    std::uint8_t sequence;
    bool t_cached, u_cached;
    std::vector<std::uint8_t> t, u;  // the cached texts, zero included
    std::uint8_t s_value;
};
InfoServerView info_server_view();

// ---- Builders (pure; answers with the request's transaction id) ----

// The text of field-test items 0x0101, 0x0102, 0x0103 (null: not available).
bool info_ftd_text(std::uint16_t id, std::vector<char>& out);
// Text T of the remote peer's data bytes: each byte in decimal, two digits
// at least.
std::vector<char> info_text_t(const std::uint8_t* data, std::uint32_t n);
