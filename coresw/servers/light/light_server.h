// The light server "LIGHT Server" (object 0x2B, resource 0x3A) of
// CORE_LO_TASK: the display and keypad lights (levels, time-outs, blinking,
// locks, lights-on mode) and the third light, their settings in permanent
// memory, the state indication and the level reports to the energy
// management.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t LIGHT_SERVER_OBJECT = 0x2B;
constexpr std::uint8_t LIGHT_SERVER_RESOURCE = 0x3A;
constexpr std::uint8_t LIGHT_SETTINGS_GROUP = 0x5C;
constexpr unsigned LIGHT_SETTINGS_SIZE = 15;

constexpr std::uint8_t LIGHT_SETTINGS_GET_REQ = 0x01;
constexpr std::uint8_t LIGHT_SETTINGS_SET_REQ = 0x03;
constexpr std::uint8_t LIGHT_CONTROL_REQ = 0x05;
constexpr std::uint8_t LIGHT_STATE_IND = 0x07;

constexpr std::uint8_t LIGHT_DISPLAY = 0x01, LIGHT_KEYPAD = 0x02, LIGHT_THIRD = 0x10;
constexpr std::uint8_t LIGHT_MODE_NORMAL = 0xA1, LIGHT_MODE_ON = 0xA2;
// Light ids of the level reports.
constexpr std::uint8_t LIGHT_REPORT_DISPLAY = 0, LIGHT_REPORT_KEYPAD = 1, LIGHT_REPORT_THIRD = 14;

// The start-table entry of CORE_LO_TASK; also what a test task calls.
void LightServer_create(std::uint16_t object);
void* LightServer_new(std::uint16_t object);
void LightServer_delete();

// What the server reaches outside itself; the defaults are the phone's own.
struct LightServerPorts {
    void (*timer_start)(std::uint8_t user, std::uint32_t ticks);
    void (*timer_stop)(std::uint8_t user);
    void (*indicate)(const std::uint8_t* bytes, std::uint32_t length);
    void (*report)(std::uint8_t light, std::uint8_t level);  // to the energy management
    std::uint8_t (*display_level)(std::uint8_t level);       // 1 when the driver took it
    void (*third)(bool on);
    // The settings record: false when it cannot be read / written.
    bool (*read)(std::uint8_t* record);
    bool (*write)(const std::uint8_t* record);
};
void light_server_ports_set(const LightServerPorts* ports);

void light_server_construct();
void light_server_start();
void light_server_deactivate();
// One message (16-bit key and payload); the reply, empty for none.
std::vector<std::uint8_t> light_server_message(std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
void light_server_timer(std::uint8_t user);

// Test seam: sees every message the server takes (null: none).
using LightMessageObserver = void (*)(std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);
void light_server_observer_set(LightMessageObserver observer);

struct LightServerView {
    std::uint8_t active, locked, timeouts;
    std::uint8_t display_state, keypad_state, mode, third_mode, third_lights_mode;
    std::uint8_t display_level, keypad_level, third_level;
    std::uint8_t settings[LIGHT_SETTINGS_SIZE];
};
LightServerView light_server_view();
