// The location server LocationServer (object 0x2E of CORE_HI_TASK, resource
// 0x54): serves the network server's E-OTD positioning requests. A locate
// request becomes a measurement request back to the network server, with
// assistance data kept from an earlier notification; at most one
// measurement runs, a newer request stops it, and each locate request is
// answered with the results or an error.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t LOCATION_SERVER_OBJECT = 0x2E;
constexpr std::uint8_t ZN_LOCATION = 0x54;
constexpr std::uint8_t LS_NETWORK_RESOURCE = 0x0A;
constexpr std::uint8_t LS_MONITOR_RESOURCE = 0x38;

constexpr std::uint8_t LS_GSM_LOCATE_REQ = 0x44;
constexpr std::uint8_t LS_GSM_LOCATE_RESP = 0x45;
constexpr std::uint8_t LS_NET_MEAS_REQ = 0x2D;
constexpr std::uint8_t LS_NET_MEAS_RESP = 0x2E;
constexpr std::uint8_t LS_NET_STOP_REQ = 0x2F;
constexpr std::uint8_t LS_NET_STOP_RESP = 0x30;
constexpr std::uint8_t LS_NET_LOCATION_IND = 0x31;
constexpr std::uint8_t LS_NET_ASSISTANCE_NTF = 0x34;

constexpr std::uint16_t LS_SB_GSM_EOTD_REF_BTS_ASTNC = 0x0520;
constexpr std::uint16_t LS_SB_GSM_EOTD_MEAS_ASTNC = 0x0521;
constexpr std::uint16_t LS_SB_GSM_MEAS_ASTNC_SI_LIST = 0x0522;
constexpr std::uint16_t GSM_LOCATE_REQ_POSIT_INSTR = 0x052A;
constexpr std::uint16_t LS_SB_ERROR = 0x0529;

// Location methods.
constexpr std::uint8_t LS_MS_ASSISTED_EOTD = 1;
constexpr std::uint8_t LS_LTM_NON_LTM = 0;
constexpr std::uint8_t LS_METHOD_AVAILABLE = 1;
constexpr std::uint8_t LS_METHOD_COUNT = 3;

// Counters of the product parameter store.
constexpr std::uint16_t LS_COUNT_REQUESTS = 0x0177;
constexpr std::uint16_t LS_COUNT_RESULTS = 0x0178;
constexpr std::uint16_t LS_COUNT_ERRORS = 0x0222;

constexpr std::uint8_t LS_ASSISTANCE_TIMER_USER = 2;
constexpr std::uint32_t LS_ASSISTANCE_TICKS = 12000;  // 60 s

// E-OTD task and stop states.
constexpr std::uint8_t LS_EOTD_RESULT = 0, LS_EOTD_RUNNING = 1, LS_EOTD_IDLE = 2;
constexpr std::uint8_t LS_STOP_CONFIRMED = 0, LS_STOP_OUT = 1, LS_STOP_NONE = 2;

// A method entry; `held` is a counted reference released with the entry.
struct LsMethod {
    std::uint8_t method;
    std::uint8_t state;
    std::uint8_t location_type;
    std::uint8_t pad;
    void* held;
};

// The start-table entry of CORE_HI_TASK (also what a test task calls).
void LocationServer_create(std::uint16_t object);
void LocationServer_delete();

// What the server reaches outside itself; the framework object's own by
// default.
struct LocationPorts {
    void (*network_send)(const std::uint8_t* bytes, std::uint32_t length);  // to resource 0x0A
    void (*respond)(const std::uint8_t* bytes, std::uint32_t length);       // to the kept network proxy
    void (*reply)(const std::uint8_t* bytes, std::uint32_t length);         // to the message's sender
    void (*count)(const std::uint8_t* bytes, std::uint32_t length);         // to resource 0x38
    void (*proxy_keep)();     // keep the sender's proxy unless one is kept
    void (*proxy_release)();  // release the kept proxy
    void (*timer_start)(std::uint32_t ticks);
    void (*timer_stop)();
};
void ls_ports_set(const LocationPorts* ports);  // null: the framework object's

void ls_construct();
void ls_finalise();
void ls_message(std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
void ls_timer(std::uint8_t user);

// The method table: 1 when entered or updated, 0 when refused.
std::uint8_t ls_method_update(std::uint8_t method, std::uint8_t location_type, std::uint8_t state);
std::uint8_t ls_method_remove(std::uint8_t method);

// Test seam: the assistance data's lifetime in ticks (0: the default).
void ls_assistance_ticks_set(std::uint32_t ticks);

struct LocationView {
    std::uint8_t eotd_state;
    std::uint8_t stop_state;
    std::uint8_t running_tid;
    bool pending;
    bool assistance_kept;
    std::uint8_t method_count;
    LsMethod methods[LS_METHOD_COUNT];
};
LocationView ls_view();
