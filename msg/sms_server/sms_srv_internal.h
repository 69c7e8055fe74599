// The SMS server's record, transaction slots, queued inputs, states and the
// state machine context, shared by the server's procedure modules:
//   sms_server.cpp       the object, screening, slots, idle dispatch, the
//                        simple answers and the helpers declared below
//   sms_srv_prim.cpp     primitives to the network and requests to peers
//   sms_srv_send.cpp     sending, split, packet data relay
//   sms_srv_receive.cpp  reception, delivery reports, routed messages
//   sms_srv_ports.cpp    port registrations and the receiver look-up
//   sms_srv_memory.cpp   SIM start-up and the memory-capacity procedures
//   sms_srv_params.cpp   SMS parameter sets and the server settings
//   sms_srv_cb.cpp       cell broadcast routing
// Everything runs in CS_MAIN_TASK, one input at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include <cstdio>

#include "SimTrace.h"
#include "cm_connlayer.h"
#include "sms_server.h"
#include "sms_server_msg.h"
#include "sms_srv_cb.h"
#include "sms_srv_memory.h"
#include "sms_srv_params.h"
#include "sms_srv_ports.h"
#include "sms_srv_receive.h"
#include "sms_srv_send.h"

constexpr std::size_t SMS_SRV_SLOTS = 16;
constexpr std::uint16_t SMS_SRV_NO_ID = 0x7FFF;
constexpr std::uint8_t SMS_SRV_NO_RESOURCE = 255;
constexpr std::uint16_t SMS_SRV_SUPERVISION_TICKS = 300;  // 1.5 s

// Primitives of the network's lower layer that sms_sim.h does not name.
constexpr std::uint16_t SMS_SRV_PRIM_PACKET_DATA = 0xC85;    // packet data from the network
constexpr std::uint16_t SMS_SRV_PRIM_NOTICE = 0xC87;         // message service notice
constexpr std::uint16_t SMS_SRV_PRIM_TIMER = 0xC8A;          // the supervision timer, built by the server
constexpr std::uint16_t SMS_SRV_PRIM_NOT_DELIVERED = 0xC8B;  // routed message not delivered
constexpr std::uint16_t SMS_SRV_PRIM_PACKET_SEND = 0xC93;    // packet data to the network
constexpr std::uint16_t SMS_SRV_PRIM_ATTACH_STATE = 0xC94;
constexpr std::uint16_t SMS_SRV_PRIM_DETACH_STATE = 0xC95;
constexpr std::size_t SMS_SRV_TOPIC_BLOCK = 103;
constexpr std::size_t SMS_SRV_TOPIC_IDS_MAX = 48;

// Kinds of an awaited input.
constexpr std::uint8_t SMS_SRV_KIND_PRIMITIVE = 0;
constexpr std::uint8_t SMS_SRV_KIND_MESSAGE = 1;
constexpr std::uint8_t SMS_SRV_KIND_NONE = 2;

// Peers' resources.
constexpr std::uint8_t SMS_SRV_SIM_RESOURCE = 0x09;
constexpr std::uint8_t SMS_SRV_NET_RESOURCE = 0x0A;
constexpr std::uint8_t SMS_SRV_MEMORY_RESOURCE = 0x14;
constexpr std::uint8_t SMS_SRV_WDP_RESOURCE = 0x26;
constexpr std::uint8_t SMS_SRV_PACKET_RESOURCE = 0x31;
constexpr std::uint8_t SMS_SRV_NVD_RESOURCE = 0x43;

// States. A transaction's state is one of these; the idle state ends it.
enum SmsSrvState : std::int16_t {
    // SIM start-up and memory capacity
    SMS_ST_WAIT_STARTUP_SERVICE_TABLE = 0,
    SMS_ST_WAIT_STARTUP_CBMID = 1,
    SMS_ST_WAIT_PARAM_COUNT = 2,
    SMS_ST_WAIT_STARTUP_PARAM = 3,
    SMS_ST_START = 4,
    SMS_ST_WAIT_MEMORY_STATUS = 5,
    SMS_ST_WAIT_MEMORY_READY = 6,
    SMS_ST_WAIT_MEMORY_RETRY = 7,
    SMS_ST_WAIT_MEMORY_NOTIFIED = 8,
    SMS_ST_IDLE = 9,
    SMS_ST_WAIT_NET_STATE = 10,
    SMS_ST_WAIT_STARTUP_STATUS = 11,
    // sending
    SMS_ST_WAIT_MO_CONTROL = 12,
    SMS_ST_WAIT_SERVICE_TABLE = 13,
    // parameters
    SMS_ST_WAIT_COUNT_ONLY = 14,
    SMS_ST_WAIT_READ_BEFORE_WRITE = 15,
    SMS_ST_WAIT_WRITE_SET = 16,
    // reception
    SMS_ST_WAIT_RECEIVER = 17,
    SMS_ST_WAIT_ROUTED_REPORT_SENT = 18,
    // sending
    SMS_ST_WAIT_SUBMIT_RESULT = 19,
    SMS_ST_WAIT_RESEND_TIMER = 20,
    SMS_ST_WAIT_REPORT_STORED = 21,
    SMS_ST_WAIT_PACKET_STATE = 22,
    // memory capacity
    SMS_ST_WAIT_FLAG_STATUS_READ = 23,
    SMS_ST_WAIT_FLAG_WRITTEN = 24,
    SMS_ST_WAIT_AVAIL_NOTIFIED = 25,
    SMS_ST_WAIT_AVAIL_STATUS_READ = 26,
    // parameters
    SMS_ST_WAIT_READ_SET = 27,
    SMS_ST_WAIT_REQUEST_COUNT = 28,
    // reception
    SMS_ST_WAIT_STORED = 29,
    SMS_ST_WAIT_REPORT_SENT = 30,
    // sending
    SMS_ST_WAIT_STATUS_WRITTEN = 31,
    SMS_ST_WAIT_STATUS_READ = 32,
    // reception
    SMS_ST_WAIT_REJECT_SENT = 33,
    // cell broadcast
    SMS_ST_WAIT_DOWNLOAD_DONE = 34,
};

// What a step waits for: two ids (SMS_SRV_NO_ID none), their kinds and
// resources (SMS_SRV_NO_RESOURCE none).
struct SmsSrvAwaited {
    std::uint16_t id_a, id_b;
    std::uint8_t kind_a, kind_b;
    std::uint8_t resource_a, resource_b;
};

struct SmsSrvSlot {
    std::uint8_t free;  // 1 free, 0 in use
    std::int16_t open_id;
    std::uint8_t open_resource;  // 0 for a primitive
    SmsSrvAwaited awaited;
    std::int16_t state;
    std::uint8_t tid;
    void* proxy;
};

// An input waiting for a busy transaction class.
struct SmsSrvQueued {
    SmsSrvQueued* next;
    void* proxy;
    std::uint8_t* payload;
    std::uint16_t key;  // resource << 8 | id; 0 for a primitive
    std::uint8_t tid;
    std::uint16_t id;
};

// The input a step runs on: its transaction id and id (message id, or the
// primitive's 16-bit id), whether it is a primitive and its resource.
struct SmsSrvInput {
    std::uint8_t tid;
    std::uint16_t id;
    bool primitive;
    std::uint8_t resource;  // key >> 8; 0 for a primitive
};

// The state machine context, shared by all slots (its values belong to the
// transaction whose step runs unless a module says a value lasts).
struct SmsSrvContext {
    std::int16_t state;
    std::uint8_t own_tid;  // the server's own requests, incremented per request
    SmsSrvSendCtx send;
    SmsSrvRxCtx rx;
    SmsSrvMemoryCtx memory;
    SmsSrvCbContext cb;
    SmsSrvPortContext ports;
    SmsSrvParamContext params;
};

struct SMS_Server {
    ConnLayer base;
    void* client_proxy;  // the client being served; a reference is held
    void* self;
    std::uint8_t current_tid;
    std::uint8_t last_mr;
    std::uint8_t memory_flag;  // 1 memory available, 0 exceeded and the network not told
    SmsSrvAwaited awaited;
    SmsSrvQueued* wait_queue;
    std::int16_t idle_state;
    SmsSrvSlot slots[SMS_SRV_SLOTS];
    std::uint8_t params_loaded, param_set_count;
    std::uint8_t flag_changed, memory_available;
    std::uint8_t setting_flag, setting_kind, setting_entry;
    SmsSrvCbContext* cb;
    SmsSrvPortContext* ports;
    SmsSrvParamContext* params;
    std::uint8_t sim_full, phone_full;
    std::uint32_t timer;  // the supervision timer's handle
    std::uint16_t object_number;
    SmsSrvContext ctx;
};

// The server's trace of input it drops or cannot serve: one folded line
// kind in the simulation's log, so that a peer repeating bad input cannot
// flood it.
#define sms_srv_trace(...) SimTraceWriteFoldedf("SMS server", __VA_ARGS__)

// ---- The object and its helpers (sms_server.cpp) ----

// The server's class: ConnLayer, with construct (0xC004), finalise
// (0xC006), message in (0xC009) and the timer's expiry (0x1A1A).
extern const OocClass SMS_Server_Class;
// The expiry of the supervision timer: user value 1 runs the constant
// primitive 0xC8A; other values are ignored.
void SMS_Server_timer(SMS_Server* server, std::uint32_t handle, std::uint8_t user);

std::uint8_t sms_srv_fill_length(std::size_t n);  // (4 - n mod 4) mod 4
void sms_srv_awaited_set(std::uint16_t id_a, std::uint16_t id_b, std::uint8_t kind_a, std::uint8_t kind_b,
                         std::uint8_t resource_a, std::uint8_t resource_b);
// The awaited inputs: one primitive, two primitives, one message, two
// messages of one resource; the SIM server's reply `id` with sub id `sub`
// (A = id, B = sub, kind 1, resource 9).
void sms_srv_await_primitive(std::uint16_t a, std::uint16_t b = SMS_SRV_NO_ID);
void sms_srv_await_message(std::uint8_t resource, std::uint8_t a, std::uint16_t b = SMS_SRV_NO_ID);
void sms_srv_await_sim(std::uint8_t id, std::uint8_t sub);
bool sms_srv_slot_busy(std::int16_t id, std::uint8_t resource);
void sms_srv_slot_run(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key);
std::int16_t sms_srv_state_machine(SMS_Server* server, void* proxy, std::uint8_t* payload, std::uint16_t key,
                                   SmsSrvInput input, std::int16_t state);

std::uint8_t* sms_srv_version_resp_build(std::uint8_t tid);
std::uint8_t* sms_srv_state_resp_build(std::uint8_t tid);
std::uint8_t* sms_srv_query_resp_build(std::uint8_t tid);
std::uint8_t* sms_srv_not_supported_build(std::uint8_t tid, std::uint8_t id, std::uint8_t sub_id);
std::uint8_t* sms_srv_send_busy_resp_build(std::uint8_t tid);

// A new KMF message of `n` payload bytes, zeroed, with {tid, id}; null when
// the phone has no memory.
std::uint8_t* sms_srv_msg_new(std::size_t n, std::uint8_t tid, std::uint8_t id);
// The payload bytes of a received KMF message.
std::size_t sms_srv_msg_size(const std::uint8_t* payload);
void sms_srv_msg_free(std::uint8_t* payload);
// Sends as a reply with resource 0x02 to `proxy` (the client, a receiver).
void sms_srv_reply(SMS_Server* server, void* proxy, std::uint8_t* msg);
// Sends as a request to the server of `resource`.
void sms_srv_request(SMS_Server* server, std::uint8_t resource, std::uint8_t* msg);
// Sends an indication of resource 0x02 to every subscriber.
void sms_srv_indicate(SMS_Server* server, std::uint8_t* msg);
// Sends with resource 0x02 to the object at a link address (a routing
// client's, asked from its proxy with sms_srv_proxy_address).
void sms_srv_send_to_address(SMS_Server* server, std::uint32_t address, std::uint8_t* msg);
// The object registered for `resource` (the SIM server 0x09, the WDP server
// 0x26) as a held proxy, given back with sms_srv_proxy_release; null when
// none is registered.
void* sms_srv_server_find(std::uint8_t resource);
// The object at a link address (a registered receiver's) as a held proxy,
// given back with sms_srv_proxy_release; null when none can be had.
void* sms_srv_object_at(std::uint32_t address);

// How the server's messages, primitives and timer leave it: the framework
// and SMS_TASK, or a test's or fuzz target's own (every member takes the
// message or block over; a null member keeps the framework's way). Every
// module sends through the helpers above, so that the server runs without
// the framework too.
struct SmsSrvSends {
    void (*reply)(void* proxy, std::uint8_t* msg);
    void (*request)(std::uint8_t resource, std::uint8_t* msg);
    void (*indicate)(std::uint8_t* msg);
    void (*to_address)(std::uint32_t address, std::uint8_t* msg);
    void (*primitive)(std::uint8_t* block);
    void (*timer_start)(std::uint16_t ticks);
    void* (*find)(std::uint8_t resource);
    void* (*at_address)(std::uint32_t address);
};
// Null restores the framework's ways.
void sms_srv_sends_set(const SmsSrvSends* sends);
// The installed primitive member, when there is one, takes the block: true.
bool sms_srv_sends_primitive(std::uint8_t* block);
// The server made without the framework (not registered, no timer) with its
// state machine started, for fuzz targets; sms_srv_stop_detached frees what
// it holds.
void sms_srv_start_detached();
void sms_srv_stop_detached();
// Takes and gives back a reference on a proxy (framework events 0xC00A,
// 0xC00B); null is ignored. The sender proxy a message arrives with lives
// only while the message is handled: the held reference is a proxy of its
// own, returned by sms_srv_proxy_hold, and it is that one the server keeps,
// sends to and gives back.
void* sms_srv_proxy_hold(void* proxy);
void sms_srv_proxy_release(void* proxy);
// The client proxy of the running transaction: held at the start (when none
// is held) and given back at its end.
void sms_srv_client_take(SMS_Server* server, void* proxy);
void sms_srv_client_release(SMS_Server* server);
// The link address of the object behind a proxy (framework event 0xC00F).
std::uint32_t sms_srv_proxy_address(void* proxy);
// Starts the supervision timer (its expiry comes as primitive 0xC8A).
void sms_srv_timer_start(SMS_Server* server, std::uint16_t ticks);
// The constant timer primitive, never freed.
std::uint8_t* sms_srv_timer_primitive();

// The server's settings record (group 12, record 0, 101 bytes, built-in
// defaults): false when it cannot be read or written.
constexpr std::size_t SMS_SRV_SETTINGS_SIZE = 101;
constexpr std::size_t SMS_SRV_SETTINGS_MR = 64;
constexpr std::size_t SMS_SRV_SETTINGS_MEMORY_FLAG = 65;
constexpr std::size_t SMS_SRV_SETTINGS_SERVER_FLAG = 66;
constexpr std::size_t SMS_SRV_SETTINGS_CONCAT_REF = 67;
constexpr std::size_t SMS_SRV_SETTINGS_ENTRIES = 69;  // entry k at 69 + 4(k - 1)
constexpr std::size_t SMS_SRV_SETTINGS_BEARER = 72;
bool sms_srv_settings_read(std::size_t offset, std::size_t length, std::uint8_t* out);
bool sms_srv_settings_write(std::size_t offset, std::size_t length, const std::uint8_t* bytes);

// The registration state's circuit short-message flag: byte 15 of the first
// sub-block 0x09 of a network server response 0x01 or indication 0x02;
// false (the flag unchanged) when the message has none.
bool sms_srv_net_cs_available(const std::uint8_t* payload, std::size_t n, std::uint8_t* flag);

// ---- Primitives and peer requests (sms_srv_prim.cpp) ----

// Posts a primitive block to the network's SMS task (which frees it and the
// blocks it points to). Primitives to the network are the simulation's
// SmsLlRequest: {id, value, extra, first, second}; the SMS task frees
// `first` of every request and `second` of 0xC8C.
void sms_srv_primitive_post(std::uint8_t* block);
// A primitive of the network: its 16-bit id; frees it and its blocks (the
// constant timer primitive is never freed).
std::uint16_t sms_srv_primitive_id(const std::uint8_t* block);
void sms_srv_primitive_free(std::uint8_t* block);
// Whether `block` is a primitive the server can read: the timer primitive,
// or a phone memory block that starts {1, 2, id} and holds the fields of its
// id (sms_sim.h's structs). The blocks it points to are checked by their
// readers (os_block_requested_size).
bool sms_srv_primitive_valid(const std::uint8_t* block);
// The bytes of a block a primitive points to: at most its allocation; 0 for
// null or a pointer that is no live block.
std::size_t sms_srv_block_size(const void* block);
// Posts a primitive that carries only its id (0xC8E, 0xC90) or one byte
// (0xC94, 0xC95).
void sms_srv_primitive_post_plain(std::uint16_t id);
void sms_srv_primitive_post_byte(std::uint16_t id, std::uint8_t value);
// Posts 0xC8F, 0xC91 or 0xC92 with a 103-byte topic block of `n`
// identifiers (more than 48: byte 0 = 0, byte 1 = 1) and 0 or 1 language
// byte.
void sms_srv_topic_primitive_post(std::uint16_t id, const std::uint16_t* ids, std::size_t n,
                                  const std::uint8_t* language);
// The same with byte 2 (`language_count`) and byte 99 given as they are.
void sms_srv_topic_primitive_post(std::uint16_t id, const std::uint16_t* ids, std::size_t n,
                                  std::uint8_t language_count, std::uint8_t language_byte);
// The 103-byte topic block itself (`out` has SMS_SRV_TOPIC_BLOCK bytes).
void sms_srv_topic_block_fill(std::uint8_t* out, const std::uint16_t* ids, std::size_t n,
                              std::uint8_t language_count, std::uint8_t language_byte);
// Posts the delivery report 0xC8D: cause, and the DELIVER-REPORT TPDU
// (`tpdu`, `length` bytes, copied) or none.
void sms_srv_report_primitive_post(std::uint8_t cause, const std::uint8_t* tpdu, std::size_t length);

// SIM server requests (resource 0x09); `tid` from the caller.
void sms_srv_sim_status_read(SMS_Server* server, std::uint8_t tid);                   // 0xBC 0x54
void sms_srv_sim_status_write(SMS_Server* server, std::uint8_t tid, std::uint8_t mr,  // 0xBC 0x55
                              std::uint8_t flag);
void sms_srv_sim_param_count(SMS_Server* server, std::uint8_t tid);                   // 0x23 0x1F
void sms_srv_sim_param_read(SMS_Server* server, std::uint8_t tid, std::uint8_t set);  // 0xBC 0x52
void sms_srv_sim_service_table(SMS_Server* server);                                   // 0x13 0x11, tid 0x34
void sms_srv_sim_cb_ids_read(SMS_Server* server);                                     // 0xD0 0x6C, tid 0x35
// A SIM reply's fields: result byte 3 == 1.
bool sms_srv_sim_ok(const std::uint8_t* reply, std::size_t n);
// Service table bits: MO short message control (bits 4 and 5 of the word at
// [4]) and cell broadcast download identifiers (bits 16 and 17 at [8]).
bool sms_srv_sim_mo_control(const std::uint8_t* reply, std::size_t n);
bool sms_srv_sim_cb_download(const std::uint8_t* reply, std::size_t n);
