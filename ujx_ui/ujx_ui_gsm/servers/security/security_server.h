// The security server (object 0x47 of the UI task, resource 8): keeps the
// security code, the security level, the power-on lock and the known SIMs,
// checks the security code, carries the PIN operations to the SIM server
// and tells its clients which code is to be entered.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "sec_msg.h"

constexpr std::uint16_t ZN_OBJ_SECURITY_SERV = 0x47;

// The start-table entry's create function: registers the server under
// `object` with resource 8; null when it could not be registered.
void* security_server_create(std::uint16_t object);

// ---- What the server keeps ----

constexpr std::uint8_t SEC_SIM_RESOURCE = 9;
constexpr std::uint8_t SEC_FACTORY_RESOURCE = 0x30;
constexpr std::uint8_t SEC_MAX_PENDING = 5;  // MAX_NUMBER_PENDING_REQUESTS
constexpr std::uint16_t SEC_LOCKOUT_TICKS = 60000;
constexpr std::uint8_t SEC_TIMER_USER = 1;
constexpr std::uint8_t SEC_WRONG_CODES_LOCK = 5;
constexpr std::size_t SEC_IMSI_BYTES = 8;
constexpr std::size_t SEC_KNOWN_SIMS = 5;
constexpr std::size_t SEC_STORED_CODE = 10;  // record 35/0
constexpr std::size_t SEC_SIM_CODE_FIELD = 9;  // codes to the SIM server: 8 digits and NUL

// Permanent memory groups.
constexpr std::uint8_t SEC_PMM_CODE = 35;        // record 0: the security code
constexpr std::uint8_t SEC_PMM_KNOWN_SIMS = 94;  // record 0: five identities
constexpr std::uint8_t SEC_PMM_SETTINGS = 95;    // record 0 level, 1 power-on lock
constexpr std::uint8_t SEC_PMM_WRONG_CODES = 118;

// Required-code flags.
constexpr std::uint8_t SEC_REQ_PIN = 0x01;
constexpr std::uint8_t SEC_REQ_PUK = 0x02;
constexpr std::uint8_t SEC_REQ_UPIN = 0x04;
constexpr std::uint8_t SEC_REQ_UPUK = 0x08;
constexpr std::uint8_t SEC_REQ_SECURITY = 0x10;
constexpr std::uint8_t SEC_REQ_POWER_ON = 0x20;

// Code in use.
constexpr std::uint8_t SEC_CODE_IN_USE_UNKNOWN = 9;
constexpr std::uint8_t SEC_CODE_IN_USE_PIN = 41;
constexpr std::uint8_t SEC_CODE_IN_USE_UPIN = 42;

// SIM state (answer to query kind 30).
constexpr std::uint8_t SEC_SIM_STATE_INITIAL = 22;
constexpr std::uint8_t SEC_SIM_STATE_REPORTED = 20;
constexpr std::uint8_t SEC_SIM_STATE_SERVICE_96 = 21;

// One SIM request in progress.
struct SecPending {
    void* requester;          // counted reference; null for the code query's PIN2 state
    std::uint8_t transaction;  // of the client's request
    std::uint8_t code_type;
    std::uint8_t sim_tid;
    std::uint8_t sim_message;  // id of the request sent to the SIM server
    std::uint8_t sim_code_id;
    std::uint8_t for_query;    // the code query's PIN2 state question
};

struct SecurityServer {
    ConnLayer cl;
    std::uint8_t card_state;
    std::uint8_t identity_requested;
    std::uint8_t level;
    std::uint8_t required;  // SEC_REQ_*
    std::uint8_t started;
    std::uint8_t power_on_lock;
    std::uint8_t code_in_use;
    std::uint8_t imsi[SEC_IMSI_BYTES];
    std::uint32_t timer;
    std::uint8_t lockout;
    SecPending pending[SEC_MAX_PENDING];
    std::uint8_t pending_count;
    std::uint8_t next_sim_tid;
    void* query_requester;  // counted reference; null: no code query
    std::uint8_t query_transaction;
    std::uint8_t query_type;
    std::uint8_t startup_reason;
    std::uint8_t sim_state;
};
extern const OocClass Security_Class;

// Where the server reads the start-up reason and the state control's
// states; the phone's start sets the start-up reason's (until then, and
// with null, 0); tests put their own.
struct SecurityServerSources {
    std::uint8_t (*startup_mode)();
    std::uint8_t (*mtc_state)();
    std::uint8_t (*mtc_target_state)();
};
void security_server_sources_set(const SecurityServerSources* sources);  // null: the defaults
void security_server_startup_mode_use(std::uint8_t (*startup_mode)());

// What the server sends and its timer, by default the framework's; tests
// and the fuzz entry put their own. Every send takes the message.
struct SecurityServerPort {
    void (*indicate)(void* server, std::uint8_t* msg);                   // SEC_EVENT_IND to the subscribers
    void (*to_client)(void* server, void* requester, std::uint8_t* msg);  // a reply of resource 8
    void (*to_sim)(void* server, std::uint8_t* msg);                      // a request to resource 9
    std::uint32_t (*timer_create)(void* client);
    void (*timer_start)(std::uint32_t timer, std::uint16_t ticks);
    void (*timer_stop)(std::uint32_t timer);
    void (*timer_delete)(std::uint32_t timer);
};
void security_server_port_set(const SecurityServerPort* port);  // null: the framework's

// Fills `server` as a Security object and constructs it (the start-up
// reason, the timer, the stored wrong-entry count), without registering it.
void security_server_init(SecurityServer* server);

// ---- Test view ----
// The server registered in the running task, or null.
SecurityServer* security_server_instance();
// Unregisters and finalises the server of the running task (no answers to
// what is pending).
void security_server_delete();
