// The SIM server: the KMF server of the SIM card (resource 9), the only
// framework object of the SIM server task. It hands each request to the
// service object that owns it, parks nothing itself, keeps the server state
// on the upper layer's status events, answers requests while the card is not
// ready and holds its indications back until terminal control reports that
// the phone has started. The services derive from `Service` and share the
// request queue and the helpers declared here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cm_connlayer.h"
#include "ooc.h"
#include "sim_cause.h"
#include "sim_container.h"
#include "ucs2.h"

constexpr std::uint16_t SIM_SRV_OBJECT = 0x32;
constexpr std::uint8_t SIM_SRV_RESOURCE = 9;

// Server states, also byte 4 of every server indication.
constexpr std::uint8_t SIM_SRV_STATE_STARTUP = 1;
constexpr std::uint8_t SIM_SRV_STATE_PIN_REQUIRED = 3;
constexpr std::uint8_t SIM_SRV_STATE_PERM_BLOCKED = 4;
constexpr std::uint8_t SIM_SRV_STATE_DISCONNECTED = 5;
constexpr std::uint8_t SIM_SRV_STATE_FAILED = 6;
constexpr std::uint8_t SIM_SRV_STATE_PIN_BLOCKED = 7;
constexpr std::uint8_t SIM_SRV_STATE_READY = 8;

// Message ids that other subsystems check.
constexpr std::uint8_t SIM_PIN_VERIFY_RESP = 0x02;
constexpr std::uint8_t SIM_PIN_CHANGE_RESP = 0x04;
constexpr std::uint8_t SIM_PIN_ENABLE_RESP = 0x06;
constexpr std::uint8_t SIM_PIN_UNBLOCK_RESP = 0x08;
constexpr std::uint8_t SIM_PIN_STATE_GET_RESP = 0x0A;
constexpr std::uint8_t SIM_IMSI_RESP = 0x1E;
constexpr std::uint8_t SIM_IMSI_EQUAL_RESP = 0x3C;
constexpr std::uint8_t SIM_GSM_DIR_RESP = 0x40;
constexpr std::uint8_t READ_CB_MSG_IDS = 0x48;
constexpr std::uint8_t SIM_SAT_RESP = 0xD1;
constexpr std::uint8_t SIM_IND = 0xEF;
// Further indication ids of the server.
constexpr std::uint8_t SIM_IND_CARD = 0xEE;     // card insertion, removal, PIN rights
constexpr std::uint8_t SIM_IND_STARTED = 0xED;  // after the toolkit's start-up result
// Status bytes of the server's own answers and indications.
constexpr std::uint8_t SIM_SRV_STATUS_UNKNOWN = 0xFA;
constexpr std::uint8_t SIM_SRV_STATUS_NOT_READY = 0xFB;
constexpr std::uint8_t SIM_SRV_STATUS_NOT_USABLE = 0xFC;
constexpr std::uint8_t SIM_SRV_STATUS_STATE_CHANGE = 0x27;
// Card identity and ICCID comparison values.
constexpr std::uint8_t SIM_SRV_SAME_CARD = 0x2A;
constexpr std::uint8_t SIM_SRV_OTHER_CARD = 0x2B;
constexpr std::uint8_t SIM_SRV_ICCID_NONE = 0x24;
// The card identity value: record 6 of permanent memory group 117.
constexpr std::uint8_t SIM_SRV_PMM_GROUP = 117;
constexpr std::uint16_t SIM_SRV_IDENTITY_RECORD = 6;

// Server events.
constexpr std::uint16_t SIM_SRV_CONSTRUCT = 0x3100;
constexpr std::uint16_t SIM_SRV_STOPPED = 0x3105;
// Service events.
constexpr std::uint16_t SERVICE_UNKNOWN_REQUEST = 0x3110;
constexpr std::uint16_t SERVICE_NOT_READY = 0x3111;
constexpr std::uint16_t SERVICE_HOOK_1 = 0x3112;
constexpr std::uint16_t SERVICE_NEW_PLAIN = 0x3113;
constexpr std::uint16_t SERVICE_NOT_USABLE = 0x3114;
constexpr std::uint16_t SERVICE_HOOK_2 = 0x3115;
// Request queue events.
constexpr std::uint16_t REQMSGQUEUE_PARK = 0x3012;
constexpr std::uint16_t REQMSGQUEUE_TAKE = 0x3013;
constexpr std::uint16_t REQMSGQUEUE_NEW = 0x3014;
constexpr std::uint16_t REQMSGQUEUE_FREE = 0x3015;
// Events the server sends to services of later layers.
constexpr std::uint16_t SIM_PREFERRED_LANGUAGE_GET = 0x3320;  // to SimPreferredLanguage
constexpr std::uint16_t SIM_COMMON_GSM_CODES_GET = 0x3500;    // to CommonGSM

// Internal events of the upper layer that the server itself reads.
constexpr std::uint16_t SIM_EVT_PIN_VERIFY = 0x0708;
constexpr std::uint16_t SIM_EVT_UNBLOCK = 0x070C;
constexpr std::uint16_t SIM_EVT_INIT = 0x070D;
constexpr std::uint16_t SIM_EVT_DISCONNECTED = 0x070E;
constexpr std::uint16_t SIM_EVT_ERROR = 0x070F;
constexpr std::uint16_t SIM_EVT_INFO_INIT = 0x0710;
constexpr std::uint16_t SIM_EVT_SCM_INIT = 0x0711;
constexpr std::uint16_t SIM_EVT_FDN_INIT = 0x071D;
constexpr std::uint16_t SIM_EVT_CARD = 0x127B;
constexpr std::uint16_t SIM_EVT_CARD_READ = 0x127F;
constexpr std::uint16_t SIM_EVT_ICCID_COMPARISON = 0x1281;
constexpr std::uint16_t SIM_EVT_UPL_STOPPED = 0x1290;

struct ReqMsgQueue;

// One service object per function; all derive from `Service`.
struct Service {
    const OocClass* cls;
    struct SIM_Server* server;
    ReqMsgQueue* queue;  // the shared request queue, or null for services that answer at once
};

struct SIM_Server {
    ConnLayer cl;  // class and connection word
    std::uint8_t state;
    std::uint8_t card_identity;
    std::uint8_t iccid_comparison;
    std::uint8_t first_event_pending;
    std::uint8_t sending_enabled;
    std::uint8_t deactivation_pending;
    std::uint32_t not_ready_event;  // 0: follows from the state
    ReqMsgQueue* outgoing;
    const struct SimReqRouteRow* req_route;
    const struct SimEvtRouteRow* evt_route;
};

// The request queue: its elements are memory blocks of three fields.
struct ReqMsgQueue {
    const OocClass* cls;
    ContainerList* list;
};
struct SimParkedRequest {
    void* proxy;
    std::uint16_t key;  // the internal event id of the awaited answer
    std::uint8_t* request;
};
struct SimOutgoingMessage {
    std::uint32_t to_resource;  // 0: an indication
    std::uint16_t resource;
    std::uint8_t* message;
};

extern const OocClass SIM_Server_Class;
extern const OocClass Service_Class;
extern const OocClass ReqMsgQueue_Class;

// ---- The service objects ----

// Every service object of the server, in creation order (after the default
// service).
enum class SimSrvSlot : std::uint8_t {
    Default,
    ADN_NumberReq,
    FDN_NumberReq,
    FDN_NumberResp,
    SDN,
    VMBX_NumberReq,
    VMBX_NumberResp,
    PINCodeReq,
    PINCodeResp,
    PIN2CodeReq,
    PIN2CodeResp,
    PUKCodeReq,
    PUKCodeResp,
    PUK2CodeReq,
    PUK2CodeResp,
    SimDataSizes,
    SimImsi,
    SimPreferredLanguage,
    SimServiceProviderName,
    SimServiceTable,
    Network,
    NVTMem,
    AOCReq,
    AOCResp,
    CommonPCN,
    Zizezu,
    InfoNumService,
    talvik,
    CommonGSM,
    ATKinf,
    ATKCons,
    VIAGHomeZone,
    SimSMS,
    SMS_PP,
    APDU,
    SIM_COMMON_Class,
    SimRead,
    SimPlmn,
    GPRS,
    SimCC,
    SimFDNCheck,
    Server,  // the server itself, as a route target
    Count
};

// Room of the static storage of each service object.
constexpr std::uint16_t SIM_SRV_SERVICE_STORAGE = 256;

// The class of a service object. Until a service's class is installed the
// object is a plain `Service`: requests routed to it are answered as unknown
// by the default service and internal events to it are dropped. Installing
// takes effect at the server's next construction; an installed class is
// created with the service's own creation event and must fit the storage.
void sim_srv_service_install(SimSrvSlot slot, const OocClass* cls);
// The object of a slot (the server for SimSrvSlot::Server).
void* sim_srv_service(SimSrvSlot slot);
// The server instance.
SIM_Server* sim_srv_server();

// ---- Tables ----

struct SimReqRouteRow {
    std::uint8_t request;
    std::uint8_t service_type;
    std::uint8_t answer;
    std::uint8_t zero;
    std::uint32_t event;
    SimSrvSlot service;
};
struct SimEvtRouteRow {
    std::uint16_t id;
    std::uint16_t zero;
    std::uint32_t event;
    SimSrvSlot service;
};
struct SimResRouteRow {
    std::uint16_t key;
    std::uint16_t zero;
    std::uint32_t event;
    SimSrvSlot target;
    bool to_class;  // the event goes to the target's class descriptor
};
struct SimEvtCauseRow {
    std::uint16_t id;
    std::uint8_t takes_argument;
    std::uint8_t fixed_cause;
};
using SimSrvAction = void (*)(SIM_Server* server, std::uint32_t event, std::uint8_t cause);
struct SimSrvStateRow {
    std::uint32_t event;  // 0xFFFF: any event
    std::uint8_t cause;   // 0xFF: any cause
    std::uint8_t required_state;  // 9: any
    std::uint8_t new_state;       // 10: unchanged
    SimSrvAction action;
    std::uint32_t not_ready_event;
    std::uint8_t flag;
};
struct SimStatusRow {
    std::uint8_t cause;  // 0xFF ends the table
    std::uint8_t context;
    std::uint8_t status;
    std::uint8_t success;
    std::uint8_t service_type;
};

extern const SimReqRouteRow SimReqRoute[];
extern const SimEvtRouteRow SimEvtRoute[];
extern const SimResRouteRow SimResRoute[];
extern const SimEvtCauseRow SimEvtCauseTable[];
extern const SimSrvStateRow SimSrvStateTable[];
extern const SimStatusRow SimStatusMap[];

// Contexts of the status table.
constexpr std::uint8_t SIM_STATUS_CTX_CAUSE = 0;
constexpr std::uint8_t SIM_STATUS_CTX_CHV1 = 1;
constexpr std::uint8_t SIM_STATUS_CTX_CHV2 = 2;
constexpr std::uint8_t SIM_STATUS_CTX_NUMBERS = 3;
constexpr std::uint8_t SIM_STATUS_CTX_YES_NO = 4;

// The cause an internal event carries (SimEvtCauseTable).
std::uint8_t sim_srv_event_cause(std::uint16_t id, SimWord argument);
// The answer message id of a request id: that of the first route row with
// the request id, else the request id itself.
std::uint8_t sim_srv_answer_id(std::uint8_t request);
// The state step on an event with its cause; yields the row's flag.
std::uint8_t sim_srv_state_step(SIM_Server* server, std::uint32_t event, std::uint8_t cause);

// ---- Creation (the start table's function) ----

// Creates the server in its static storage, registers it with resource 9
// and sets its subscriptions.
void sim_srv_create(std::uint16_t object);

// ---- Outgoing queue ----

void ReqMsgQueue_Put(ReqMsgQueue* queue, std::uint8_t* message, std::uint32_t to_resource, std::uint16_t resource);
// 1 with the first element taken out; 0 (message null, resource 0) when empty.
int ReqMsgQueue_Get(ReqMsgQueue* queue, std::uint8_t** message, std::uint32_t* to_resource, std::uint16_t* resource);
// Elements in the queue.
std::uint16_t ReqMsgQueue_Count(const ReqMsgQueue* queue);

// ---- Helpers for the services ----

// Sends at once once sending is enabled, else keeps it in the outgoing queue.
void sim_srv_send_or_queue(SIM_Server* server, std::uint32_t to_resource, std::uint8_t resource,
                           std::uint8_t* message);
// Sends at once, whether sending is enabled or not.
void sim_srv_send_to_resource_now(SIM_Server* server, std::uint8_t resource, std::uint8_t* message);
// Replies with the answer through the proxy (which it releases); with no
// proxy the answer is freed.
void sim_srv_answer_send(Service* service, void* proxy, std::uint8_t* answer, std::uint16_t length);
// Bytes 0 to 2 of an answer: transaction id, answer id, service type.
void sim_srv_answer_header(const std::uint8_t* request, std::uint8_t* answer, std::uint8_t answer_id);
// Takes the request parked under the key, fills the answer's header and its
// status byte; returns the requester's proxy, or null when nothing was
// parked under the key.
void* sim_srv_answer_take(Service* service, std::uint8_t** request, std::uint8_t* answer, std::uint16_t key,
                          std::uint8_t context, std::uint8_t cause, std::uint8_t answer_id);
struct sim_upl_data_record;
// Frees the data record of the upper layer's events 0x127D and 0x127F and
// its data block (null: nothing).
void sim_srv_data_record_free(sim_upl_data_record* record);
// Frees a request; one that carries a code (PIN or PUK: requests 0x01, 0x03,
// 0x05 and 0x07) is zeroed first.
void sim_srv_request_free(std::uint8_t* request);
// Zeroes a request that carries a code; true when it did.
bool sim_srv_request_wipe(std::uint8_t* request);
// A request as a service's handler sees it.
struct SimSrvRequest {
    Service* service;
    void* proxy;
    std::uint8_t* bytes;
    std::uint32_t size;
};
// False when the request was dealt with here: none given (the proxy is
// released), or shorter than the `need` bytes its service reads (answered
// 0xFA by `Service`).
bool sim_srv_request_accept(void* service, OocWord proxy, OocWord request, std::uint32_t need, SimSrvRequest* r);
// An answer of `length` bytes, zeroed, with the request's header; null
// without memory.
std::uint8_t* sim_srv_answer_new(const std::uint8_t* request, std::uint16_t length, std::uint8_t answer_id);
// Frees the request and sends the answer.
void sim_srv_request_reply(const SimSrvRequest& r, std::uint8_t* answer, std::uint16_t length);
// 0x01 for a value the cache holds, 0x24 for one it does not.
std::uint8_t sim_srv_known_status(bool held);
// A UCS-2 text big-endian into a message.
void sim_srv_ucs2_put_be(std::uint8_t* at, const ucs2_char* text, std::size_t units);
// A big-endian UCS-2 text of at most `units` units from a message, ended at
// its first terminator; `out` holds units + 1.
void sim_srv_ucs2_get_be(const std::uint8_t* at, std::size_t units, ucs2_char* out);
// The status table lookup; returns the success flag.
std::uint8_t sim_srv_status_lookup(std::uint8_t context, std::uint8_t cause, std::uint8_t* status,
                                   std::uint8_t* service_type);
// Sends {0, 0xEF, service type, status, state, 1} at once.
void sim_srv_status_ind(Service* service, std::uint8_t service_type, std::uint8_t status);
std::uint8_t sim_srv_status_byte_get();
std::uint8_t sim_srv_card_identity_get();
// Two 8-bit strings as UCS-2 (host order) at byte 10 of an answer, their
// lengths with terminators at bytes 8 and 9; a string is cut at 254
// characters so that its length fits its byte. The answer must hold
// sim_srv_strings_size bytes.
void sim_srv_strings_pack(std::uint8_t* answer, const char* string1, const char* string2);
std::uint16_t sim_srv_strings_size(const char* string1, const char* string2);
// The reverse, reading only the bytes the message holds; each output has room
// for `size` characters with the terminator. 0 when the message is shorter
// than its length bytes.
int sim_srv_strings_unpack(const std::uint8_t* message, char* string1, char* string2, std::uint16_t size);

// ---- Information-number records ----

// What the information numbers service reads of the card's information
// numbers file: the record count N and the status table, one entry-status
// byte per record (index 0 for record 1; 0 for a record not in use), both
// filled by the upper layer at the card's start-up; and the read of one
// record (1-based): the upper layer writes the actual lengths and the
// characters (8-bit name, 8-bit number digits; a number part without digits
// is the single byte 0xFF) into the buffers, whose sizes the length bytes
// give, and reports the end with the internal event 0x0729 (0xAA: read).
struct SimSrvInfoNumCard {
    std::uint8_t (*count)() = nullptr;
    const std::uint8_t* (*table)() = nullptr;
    // 1 when the read was handed to the upper layer.
    int (*read)(std::uint16_t record, std::uint8_t* name_length, std::uint8_t* name, std::uint8_t* number_length,
                char* number) = nullptr;
};
// Null, or a null member: the upper layer's own (upl_info_num_count,
// upl_info_num_levels, sim_upl_info_num_send).
void sim_srv_info_num_card_set(const SimSrvInfoNumCard* card);
// N, and the table (null while N is 0).
std::uint8_t sim_srv_info_num_count();
const std::uint8_t* sim_srv_info_num_table();
int sim_srv_info_num_read(std::uint16_t record, std::uint8_t* name_length, std::uint8_t* name,
                          std::uint8_t* number_length, char* number);

// ---- Framework calls ----

// The communication-manager calls the server makes; tests and the fuzz
// target run the server without a task on their own.
struct SimSrvPorts {
    void (*send_ind)(void* sender, std::uint8_t* message);
    int (*send_to_resource)(std::uint8_t resource, void* sender, std::uint8_t* message);
    void (*state_ack)(void* object, int ack);
    std::uint16_t (*register_object)(void* object, std::uint16_t number, std::uint8_t resource);
    void (*set_subscriptions)(void* object, const std::uint16_t* const* lists);
    std::uint16_t (*unregister_object)(void* object);
};
// Null: the communication manager's own.
void sim_srv_ports_set(const SimSrvPorts* ports);
// The subscription lists the server sets: KMF indication keys (first word
// 0xFFFF), then its internal events.
const std::uint16_t* const* sim_srv_subscriptions();

// ---- Seams to the upper layer ----

// What the server reads of the upper layer's card data. Every hook returns 1
// with the item copied when it is held, else 0.
struct SimSrvCardData {
    int (*iccid)(std::uint8_t out[10]);
    int (*imsi)(std::uint8_t out[9]);
    // The ICCID comparison byte (0x49, 0x4A), 0 when no ICCID is held.
    std::uint8_t (*iccid_comparison)();
};
// A null hook reads the data cache (sim_cache_iccid_get, sim_cache_imsi_get,
// sim_cache_iccid_compare_get), as the server does until hooks are set.
void sim_srv_card_data_set(const SimSrvCardData& hooks);
// Sends an internal message (start 0x119A, stop 0x119B) to the upper layer.
// Null, and until one is set: the upper layer's constant message sent with
// sim_upl_send.
using SimSrvUplSend = void (*)(std::uint16_t message_id);
void sim_srv_upl_send_set(SimSrvUplSend send);

// The 8-byte card identity value of the present card; false when no IMSI is
// held.
bool sim_srv_card_identity_value(std::uint8_t out[8]);
