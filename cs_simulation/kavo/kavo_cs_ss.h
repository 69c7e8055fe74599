// The simulated network's supplementary services and USSD. The SS server
// hands every request here instead of to a radio stack; this part keeps the
// network's view of the subscriber's services per basic service group,
// applies the request and answers through the SS server's result, error,
// USSD, information and notification functions (ss_server_net.h). Every
// operation runs in its caller's task and finishes before it returns; only
// one phone task runs at a time, so the state needs no lock.
//
// Every record handed to the SS server is one phone memory block
// (os_block_alloc) and belongs to the SS server from then on; every text or
// record handed in belongs to this part and is freed before it returns.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Basic service groups ----

// Telephony, facsimile, short messages, synchronous data, asynchronous data,
// auxiliary telephony: group i is bit i of a group mask.
constexpr unsigned SS_SIM_GROUPS = 6;
extern const std::uint8_t ss_sim_group_codes[SS_SIM_GROUPS];  // 11, 13, 16, 24, 25, 89
constexpr std::uint8_t SS_GROUP_SHORT_MESSAGES_BIT = 0x04;

// The groups a basic service code stands for (0: all but auxiliary
// telephony); 0 for a code that names no group.
std::uint8_t ss_sim_group_mask(std::uint8_t basic_service);
// Whether basic service code `basic_service` covers the group of code
// `group_code` (0 every group but 89; 10 11, 13 and 16; 19 11 and 13; 20 24
// and 25; any other code only itself).
bool ss_sim_group_match(std::uint8_t basic_service, std::uint8_t group_code);

// ---- SS codes ----
constexpr std::uint16_t SS_CODE_ALL_FORWARDING = 2;
constexpr std::uint16_t SS_CODE_ALL_COND_FORWARDING = 4;
constexpr std::uint16_t SS_CODE_CFU = 21;    // unconditional
constexpr std::uint16_t SS_CODE_CFB = 67;    // on busy
constexpr std::uint16_t SS_CODE_CFNRY = 61;  // on no reply
constexpr std::uint16_t SS_CODE_CFNRC = 62;  // on not reachable
constexpr std::uint16_t SS_CODE_CLIP = 30;
constexpr std::uint16_t SS_CODE_CLIR = 31;
constexpr std::uint16_t SS_CODE_COLP = 76;
constexpr std::uint16_t SS_CODE_COLR = 77;
constexpr std::uint16_t SS_CODE_CW = 43;
constexpr std::uint16_t SS_CODE_BAOC = 33;       // all outgoing
constexpr std::uint16_t SS_CODE_BOIC = 331;      // outgoing international
constexpr std::uint16_t SS_CODE_BOIC_EXHC = 332; // outgoing international except home country
constexpr std::uint16_t SS_CODE_BAIC = 35;       // all incoming
constexpr std::uint16_t SS_CODE_BIC_ROAM = 351;  // incoming when roaming
constexpr std::uint16_t SS_CODE_ALL_BARRING = 330;
constexpr std::uint16_t SS_CODE_OUTGOING_BARRING = 333;
constexpr std::uint16_t SS_CODE_INCOMING_BARRING = 353;

// ---- Operations, result operations, errors ----
constexpr std::uint8_t SS_OP_ERASE = 11;
constexpr std::uint8_t SS_OP_ACTIVATE = 12;
constexpr std::uint8_t SS_OP_DEACTIVATE = 13;
constexpr std::uint8_t SS_OP_INTERROGATE = 14;

constexpr std::uint8_t SS_RESULT_ACTIVATE = 1;
constexpr std::uint8_t SS_RESULT_DEACTIVATE = 2;
constexpr std::uint8_t SS_RESULT_REGISTER = 3;
constexpr std::uint8_t SS_RESULT_ERASE = 4;
constexpr std::uint8_t SS_RESULT_INTERROGATE = 5;
constexpr std::uint8_t SS_RESULT_PASSWORD = 6;

constexpr std::uint8_t SS_ERROR_NO_GROUP = 13;          // no basic service group left
constexpr std::uint8_t SS_ERROR_NOTHING_REGISTERED = 17; // with the record {1, 0}
constexpr std::uint8_t SS_ERROR_CFU_ACTIVE = 18;        // blocked by unconditional forwarding
constexpr std::uint8_t SS_ERROR_PASSWORD = 19;          // wrong barring password
constexpr std::uint8_t SS_ERROR_USSD = 34;              // USSD not available or USSD error

// ---- SS status values ----
constexpr std::uint8_t SS_STATUS_PROVISIONED = 4;
constexpr std::uint8_t SS_STATUS_ACTIVE = 5;               // provisioned and active
constexpr std::uint8_t SS_STATUS_REGISTERED = 6;           // provisioned and registered
constexpr std::uint8_t SS_STATUS_REGISTERED_ACTIVE = 7;    // provisioned, registered and active
constexpr std::uint8_t SS_STATUS_ALL = 15;
constexpr std::uint8_t SS_STATUS_REGISTERED_ACTIVE_ONLY = 3;

// ---- The answer record of ss_net_service_result ----
// Byte layouts: every field one byte but the SS codes (16 bits, host order).
#pragma pack(push, 1)
constexpr unsigned SS_NUMBER_SIZE = 9;       // the BCD number record as the SS server gives it
constexpr unsigned SS_PASSWORD_SIZE = 4;
constexpr unsigned SS_SUBADDRESS_SIZE = 21;

// Flag bits of a forwarding feature.
constexpr std::uint8_t SS_FEATURE_BASIC_SERVICE = 0x01;
constexpr std::uint8_t SS_FEATURE_STATUS = 0x02;
constexpr std::uint8_t SS_FEATURE_NUMBER = 0x04;
constexpr std::uint8_t SS_FEATURE_SUBADDRESS = 0x08;
constexpr std::uint8_t SS_FEATURE_NO_REPLY_TIME = 0x20;

struct SsForwardingFeature {
    std::uint8_t flags;
    std::uint8_t basic_service;
    std::uint8_t status;
    std::uint8_t number[SS_NUMBER_SIZE];
    std::uint8_t number_length;
    std::uint8_t subaddress[SS_SUBADDRESS_SIZE];  // not filled
    std::uint8_t subaddress_length;
    std::uint8_t reserved;
    std::uint8_t no_reply_time;
};
static_assert(sizeof(SsForwardingFeature) == 37);

// Kind 0 (erasure, activation, deactivation, registration), form 0.
struct SsForwardingInfo {
    std::uint8_t flags;  // 3
    std::uint16_t ss_code;
    std::uint8_t count;
    SsForwardingFeature features[SS_SIM_GROUPS];
};
// Kind 0, form 2.
constexpr std::uint8_t SS_DATA_BASIC_SERVICE_LIST = 0x08;  // flags bit: a basic service follows
struct SsData {
    std::uint8_t flags;  // 3, or 11 with a basic service
    std::uint16_t ss_code;
    std::uint8_t status;
    std::uint8_t basic_service_count;  // 1
    std::uint8_t basic_service;
};
// Kind 1: the new password in place of the form, then a 0 byte.
struct SsPasswordResult {
    char password[SS_PASSWORD_SIZE];
    std::uint8_t end;  // 0
};
// Kind 2, form 2: the basic service groups of a service.
struct SsGroupList {
    std::uint8_t count;
    std::uint8_t codes[SS_SIM_GROUPS];
};
// Kind 2, form 3: the forwarding features of a forwarding type.
struct SsFeatureList {
    std::uint8_t count;
    SsForwardingFeature features[SS_SIM_GROUPS];
};
// Kind 2, form 4: calling-line restriction.
struct SsRestriction {
    std::uint8_t status;
    std::uint8_t option;
};

constexpr std::uint8_t SS_KIND_RESULT = 0;
constexpr std::uint8_t SS_KIND_PASSWORD = 1;
constexpr std::uint8_t SS_KIND_INTERROGATION = 2;
constexpr std::uint8_t SS_FORM_FORWARDING = 0;      // kind 0
constexpr std::uint8_t SS_FORM_DATA = 2;            // kind 0
constexpr std::uint8_t SS_FORM_STATUS = 0;          // kind 2
constexpr std::uint8_t SS_FORM_GROUPS = 2;          // kind 2
constexpr std::uint8_t SS_FORM_FEATURES = 3;        // kind 2
constexpr std::uint8_t SS_FORM_RESTRICTION = 4;     // kind 2
constexpr std::uint8_t SS_FORM_NONE = 0xFF;         // kind 2, a code without interrogation

// What follows the kind for kinds 0 and 2.
struct SsFormResult {
    std::uint8_t form;
    union {
        SsForwardingInfo forwarding;  // kind 0 form 0
        SsData data;                  // kind 0 form 2
        std::uint8_t status;          // kind 2 form 0
        SsGroupList groups;           // kind 2 form 2
        SsFeatureList features;       // kind 2 form 3
        SsRestriction restriction;    // kind 2 form 4
    };
};
struct SsResultRecord {
    std::uint8_t kind;
    union {
        SsFormResult result;        // kinds 0 and 2
        SsPasswordResult password;  // kind 1
    };
};
#pragma pack(pop)
constexpr std::size_t SS_RESULT_RECORD_SIZE = sizeof(SsResultRecord);

// The extra record of error 17.
struct SsErrorRecord {
    std::uint8_t a;  // 1
    std::uint8_t b;  // 0
};

// ---- The USSD answer of ss_net_ussd_result ----
constexpr std::uint8_t USSD_TYPE_NOTIFY = 1;
constexpr std::uint8_t USSD_TYPE_REQUEST = 2;  // the network expects an answer
constexpr std::uint8_t USSD_TYPE_FINAL = 3;
struct UssdRecord {
    std::uint8_t dcs;
    std::uint8_t type;
    std::uint8_t* data;  // a block of its own, owned by the receiver
    std::uint8_t length;
};

// ---- SS notification (ss_net_notify, and inside call event code 23) ----
constexpr std::uint32_t SS_NOTIFY_CODE_PRESENT = 0x01;
constexpr std::uint32_t SS_NOTIFY_STATUS_PRESENT = 0x02;
struct SsNotifyRecord {
    std::uint32_t present;  // SS_NOTIFY_CODE_PRESENT | SS_NOTIFY_STATUS_PRESENT
    std::uint16_t ss_code;
    std::uint8_t ss_status;
    std::uint8_t notification;  // the further fields of a notification: the network sets none
    std::uint8_t call_waiting;
    std::uint8_t call_on_hold;
    std::uint8_t multiparty;
    std::uint8_t clir_suppression_rejected;
    std::uint16_t cug_index;
    std::uint8_t ect_indicator;
    std::uint8_t name_indicator;
};
// Fills `record` as the network's notification: zero but the flags 3, the
// code and the status.
void ss_sim_notify_fill(SsNotifyRecord* record, std::uint16_t ss_code, std::uint8_t ss_status);

// ---- The information text (event 0x89E through ss_net_raw_result) ----
constexpr unsigned SS_INFO_TEXT_SIZE = 255;
// A new block of SS_INFO_TEXT_SIZE bytes: the fixed test text ("1234567890"
// 25 times, then "ABCDE"); its first two bytes are the record's two head
// bytes. Null when no memory is left.
std::uint8_t* ss_sim_info_text();

// ---- Requests from the SS server ----

// Erase (11), activate (12), deactivate (13) or interrogate (14) service
// `ss_code` for `basic_service`; `password` (4 characters, barring
// activation and deactivation) or null.
void ss_sim_operation(std::uint8_t operation, std::uint16_t ss_code, char* password,
                      std::uint8_t basic_service);
// Registers forwarding `ss_code` to `number` (SS_NUMBER_SIZE bytes) of
// `number_length`; the subaddress is not stored.
void ss_sim_register(std::uint16_t ss_code, std::uint8_t* number, std::uint8_t number_length,
                     std::uint8_t* subaddress, std::uint8_t subaddress_flag, std::uint8_t no_reply_time,
                     std::uint8_t basic_service);
// A new barring password (each text 4 characters).
void ss_sim_password_register(std::uint16_t ss_code, char* old_password, char* new_password,
                              char* new_password_again);
// A USSD string, packed GSM 7-bit, `length` octets, of coding scheme `dcs`.
void ussd_sim_request(std::uint32_t unused, std::uint8_t* string, std::uint8_t length, std::uint8_t dcs);
// The SS server gives up a USSD step (release or time-out): the network
// keeps its dialogue state as it is.
void ussd_sim_cancel();

// ---- Function-key operations (KAVORPC_TASK) ----
void kavo_ss_notify_cfu();        // key 33: notification {21, status 7} without a call
void kavo_ussd_network_notify();  // key 34: a network-initiated USSD notification
void kavo_ussd_support_toggle();  // key 35: the network's USSD support off and on

// ---- Steps, for the operations and their tests ----

// Whether `password` (4 characters) is the barring password; every password
// passes while none is registered.
bool ss_sim_password_check(const char* password);
// Activates the forwarding types `ss_code` covers for the groups of
// `basic_service` and fills `record`'s forwarding information; 0 when
// anything was activated, 17 when nothing was registered, 18 when
// unconditional forwarding blocked a group.
std::uint8_t ss_sim_forwarding_activate(std::uint16_t ss_code, SsResultRecord* record,
                                        std::uint8_t basic_service);
// The groups of `mask` with a number registered for forwarding type `ss_code`.
std::uint8_t ss_sim_registered_groups(std::uint16_t ss_code, std::uint8_t mask);
// Fills the interrogation answer of a service whose active groups are `mask`;
// `forwarding_code` is the forwarding type or 0 for any other service.
void ss_sim_interrogation_result(std::uint8_t mask, SsResultRecord* record, std::uint8_t basic_service,
                                 std::uint16_t forwarding_code);
// The forwarding feature list of type `forwarding_code` into `features`
// (SS_SIM_GROUPS entries); returns the count.
std::uint8_t ss_sim_forwarding_features(std::uint8_t mask, SsForwardingFeature* features,
                                        std::uint8_t basic_service, std::uint16_t forwarding_code);
// `text` in GSM codes, packed 7-bit, with a carriage return in the last
// octet where a receiver would take a trailing 0 septet for '@'; a new
// block of `*length` octets (null when no memory is left).
std::uint8_t* ussd_sim_pack_text(const char* text, std::uint8_t* length);
// One step of the menu dialogue: the new state's text, or the current
// state's "Choose one of" text when no row takes `text`.
const char* ussd_sim_dialogue_step(const char* text);

// ---- The state, for the call network, tests and tools ----
constexpr unsigned SS_SIM_FORWARDING_TYPES = 4;  // 21, 67, 61, 62
struct SsForwardingState {
    std::uint8_t active;  // group mask
    std::uint8_t number[SS_SIM_GROUPS][SS_NUMBER_SIZE];
    std::uint8_t number_length[SS_SIM_GROUPS];
};
struct SsNetworkState {
    SsForwardingState forwarding[SS_SIM_FORWARDING_TYPES];  // 21, 67, 61, 62
    std::uint8_t no_reply_time[SS_SIM_GROUPS];
    std::uint8_t barring_all_outgoing;
    std::uint8_t barring_international;
    std::uint8_t barring_international_except_home;
    std::uint8_t barring_all_incoming;
    std::uint8_t barring_incoming_roaming;
    std::uint8_t waiting;
    std::uint8_t clip_provisioned;
    std::uint8_t clir_provisioned;
    std::uint8_t clir_option;
    std::uint8_t colp_provisioned;
    std::uint8_t colr_provisioned;
    char password[SS_PASSWORD_SIZE];  // all 0: none registered
    std::uint8_t ussd_support;
    std::uint8_t ussd_state;  // 0 no dialogue, 1 to 4 in the menu
};
const SsNetworkState& ss_sim_state();
// The groups for which forwarding type `ss_code` (21, 67, 61 or 62) is
// active; 0 for any other code.
std::uint8_t ss_sim_forwarding_active(std::uint16_t ss_code);
// Back to the state at start.
void ss_sim_reset();

// Tests: sees each answer of the network just before the SS server's
// receiver of it gets the record (the receiver still owns and frees it).
struct SsSimTap {
    void (*result)(std::uint8_t operation, std::uint16_t ss_code, const SsResultRecord* record);
    void (*error)(std::uint8_t error, const void* record);
    void (*ussd)(const UssdRecord* record);
    void (*info)(const std::uint8_t* record);
    void (*notify)(const SsNotifyRecord* record);
};
void ss_sim_tap_set(const SsSimTap* tap);  // null: none
