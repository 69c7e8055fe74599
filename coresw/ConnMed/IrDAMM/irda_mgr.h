// The IrDA manager (IRDA_MGR_TASK): opens the stack, discovers peers,
// connects links and services and closes them again.
#pragma once

#include <cstdint>

// Manager messages.
enum irda_mgr_msg : std::uint32_t {
    IRDA_MGR_INIT_EXPIRED = 206,
    IRDA_MGR_WATCHDOG_EXPIRED = 216,
    IRDA_MGR_IDLE_EXPIRED = 217,
    IRDA_MGR_WAIT_CL_EXPIRED = 218,
    IRDA_MGR_SERVICE = 357,
    IRDA_MGR_DISCOVERY_DONE = 358,
    IRDA_MGR_DISCOVER_MM = 359,
    IRDA_MGR_CONNECTED_PRIMARY = 360,
    IRDA_MGR_LSAP_ENDED = 361,
    IRDA_MGR_CANCEL = 362,
    IRDA_MGR_IAS_CONNECTED = 363,
    IRDA_MGR_SERVICE_CONNECTED = 364,
    IRDA_MGR_TTP_CONFIRMED = 368,
    IRDA_MGR_LSAP5_CONFIRMED = 370,
    IRDA_MGR_SERVICE0 = 371,
    IRDA_MGR_LINK_DISCONNECTED = 372,
    IRDA_MGR_CONNECTED_SECONDARY = 374,
    IRDA_MGR_IRCOMM_IN = 375,
    IRDA_MGR_ACCEPT = 376,
    IRDA_MGR_ZOLARI_IN = 377,
    IRDA_MGR_IRMODEM_IN = 379,
    IRDA_MGR_OTHER_IN = 380,
    IRDA_MGR_ENDED_381 = 381,
    IRDA_MGR_LSAP7_CONFIRMED = 382,
    IRDA_MGR_IAS_VALUE = 383,
    IRDA_MGR_IAS_NO_VALUE = 384,
    IRDA_MGR_IRCOMM_ENDED = 385,
    IRDA_MGR_ENDED_386 = 386,
    IRDA_MGR_CL_ENDED = 387,
    IRDA_MGR_IRDIAL_ENDED = 388,
    IRDA_MGR_CL_SEND = 389,
    IRDA_MGR_OPEN = 390,
    IRDA_MGR_CLOSE = 391,
    IRDA_MGR_CL_QUEUE_EMPTY = 392,
    IRDA_MGR_LINK_LOST = 397,
};

// Modes.
constexpr std::uint8_t IRDA_MGR_MODE_CLOSED = 13;
constexpr std::uint8_t IRDA_MGR_MODE_IDLE = 255;
constexpr std::uint8_t IRDA_MGR_MODE_SECONDARY = 10;
constexpr std::uint8_t IRDA_MGR_MODE_MM_DISCOVERY = 11;

// Found flags of the per-device service table.
constexpr std::uint8_t IRDA_FOUND_IRCOMM = 0x01;
constexpr std::uint8_t IRDA_FOUND_IRLPT = 0x02;
constexpr std::uint8_t IRDA_FOUND_OBEX = 0x04;
constexpr std::uint8_t IRDA_FOUND_ZOLARI = 0x10;
constexpr std::uint8_t IRDA_FOUND_GAMES = 0x40;

// One entry per discovery-log entry.
struct irda_mgr_device {
    std::uint8_t key;    // 255 free
    std::uint8_t found;  // IRDA_FOUND_* flags
    std::uint8_t obex_lsap;
    std::uint8_t irlpt_lsap;
    std::uint8_t ircomm_lsap;
    std::uint8_t zolari_lsap;
    std::uint8_t games_lsap;
};
constexpr unsigned IRDA_MGR_DEVICES = 6;
extern irda_mgr_device irda_mgr_devices[IRDA_MGR_DEVICES];

void irda_mgr_task();
std::uint8_t irda_mgr_service_request(std::uint8_t service);
std::uint8_t irda_mgr_service_cancel(std::uint8_t service);
std::uint8_t irda_mgr_data_ready(std::uint8_t service);
void irda_mgr_connect_ind(std::uint32_t value, std::uint8_t own_lsap, const std::uint8_t* data);
std::uint8_t irda_mgr_open();
void irda_mgr_stack_reset();
void irda_mgr_connectionless_data(std::uint16_t length, const std::uint8_t* data);
using irda_mgr_status_callback = void (*)(std::uint8_t connected);
void irda_mgr_status_callback_set(irda_mgr_status_callback callback);
std::uint8_t irda_mgr_mode_get();
std::uint8_t irda_mgr_is_idle();
std::uint8_t irda_mgr_is_closed();
std::uint8_t irda_mgr_serves_comm();
void irda_mgr_idle_restart();
std::uint8_t irda_mgr_discovery_attempts_set(std::uint8_t n);
std::int32_t irda_mgr_selected_device();
// Makes the discovery entry the selected device (an index past the log: none).
void irda_mgr_device_select(std::uint8_t entry);
void irda_mgr_device_name_set(const char* text);

// The connectionless user: a message starts, fails, or arrives whole (the
// manager takes the buffer).
void irda_mgr_connectionless_start();
void irda_mgr_connectionless_failed();
void irda_mgr_connectionless_deliver(std::uint8_t* buffer, std::uint16_t length);

// The service and the peer's LSAP selector that the media module's discovery
// chose, for the message 357 it posts while the manager waits after a
// discovery (no message is posted here).
void irda_mgr_service_select(std::uint8_t service, std::uint8_t peer_lsap);
