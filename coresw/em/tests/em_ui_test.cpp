// The energy management UI application's state machine: scenarios of
// messages in and what it asks, shows and plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "em_ui.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Recorder : EmUiPort {
    std::vector<std::string> out;
    std::uint8_t mode = 1;
    void request(std::uint8_t resource, const std::uint8_t* bytes, std::size_t length) override {
        char text[64];
        int at = std::snprintf(text, sizeof text, "req %02X:", resource);
        for (std::size_t i = 0; i < length; ++i) at += std::snprintf(text + at, sizeof text - at, " %02X", bytes[i]);
        out.emplace_back(text);
    }
    void charger_tone() override { out.emplace_back("tone"); }
    void note(std::uint8_t style, std::uint16_t text) override {
        out.push_back("note " + std::to_string(style) + " " + std::to_string(text));
    }
    void panel_request(std::uint8_t panel) override { out.push_back("open " + std::string(1, char('A' + panel - 1))); }
    void panel_release() override { out.emplace_back("close"); }
    void panel_command(std::uint16_t code, std::uint32_t value) override {
        out.push_back("cmd " + std::to_string(code) + " " + std::to_string(value));
    }
    std::uint8_t startup_mode() override { return mode; }
};

// Answers of the energy management server.
Bytes Charger(std::uint8_t value) { return {0, 0x01, 1, 1, 0, 4, value, 0}; }
Bytes Indicator(std::uint8_t value) { return {0, 0x09, 1, 1, 19, 4, value, 0}; }
Bytes Bars(std::uint8_t bars) { return {0, 0x0B, 1, 1, 22, 4, 7, bars}; }
Bytes Status(std::uint8_t status, std::uint8_t bars) { return {0, 0x0B, 1, 2, 21, 4, status, 0, 22, 4, 7, bars}; }
Bytes Failed(std::uint8_t id) { return {0, id, 2, 0}; }
Bytes Mask(std::uint16_t mask) { return {0, 0x21, std::uint8_t(mask >> 8), std::uint8_t(mask), 0, 0, 0, 0}; }
Bytes Terminal(std::uint8_t state) { return {0, 0x65, 0, state}; }

struct In {
    std::uint16_t key;  // 0: panel opened (panel in data[0]); 1: panel notification
    Bytes data;
};

const char* const kTerminalReq = "req 15: 00 02 00 00";
const char* const kChargerReq = "req 17: 00 00 01 00";
const char* const kChargingReq = "req 17: 00 08 01 00";
const char* const kBarsReq = "req 17: 00 0A 02 00";
const char* const kStatusReq = "req 17: 00 0A 03 00";
const char* const kCallReq = "req 01: 00 20";

TEST(EmUiMachine, Scenarios) {
    struct Case {
        const char* name;
        std::uint8_t startup_mode;
        std::vector<In> inputs;
        std::vector<std::string> out;
        std::uint8_t state;
    };
    const Case cases[] = {
        {"normal start: not charging on the first query",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Indicator(1)}, {0x170B, Status(1, 5)}, {0, {1}}},
         {kTerminalReq, kChargingReq, "open B", kStatusReq, "open A", "cmd 144 5"},
         6},
        {"battery low shown in terminal-control state 1",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Indicator(1)}, {0x170B, Status(2, 1)}},
         {kTerminalReq, kChargingReq, "open B", kStatusReq, "note 2 182", "open A"},
         6},
        {"battery low not shown in terminal-control state 4",
         1,
         {{0x1565, Terminal(4)}, {0x1709, Indicator(1)}, {0x170B, Status(2, 1)}},
         {kTerminalReq, kChargingReq, "open B", kStatusReq, "open A"},
         6},
        {"charging at start: charging panel, no note",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Indicator(2)}},
         {kTerminalReq, kChargingReq, "open B", "cmd 146 0"},
         9},
        {"charger plugged later: tone, charging note",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Indicator(1)}, {0x170B, Status(1, 5)},
          {0x1721, Mask(1)}, {0x1701, Charger(1)}, {0x1721, Mask(4)}, {0x1709, Indicator(2)}},
         {kTerminalReq, kChargingReq, "open B", kStatusReq, "open A", "close", kChargerReq, "tone",
          "open A", "close", kChargingReq, "open B", "note 1 179", "cmd 146 0"},
         9},
        {"mask 8 in state 2 is ignored",
         1,
         {{0x1565, Terminal(1)}, {0x1721, Mask(8)}},
         {kTerminalReq, kChargingReq, "open B"},
         2},
        {"mask 8 with panel A shown asks for the battery status",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Indicator(1)}, {0x170B, Status(1, 5)}, {0x1721, Mask(8)}},
         {kTerminalReq, kChargingReq, "open B", kStatusReq, "open A", "close", kStatusReq},
         10},
        {"battery empty: mask 24 asks for the status, empty note",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Indicator(1)}, {0x170B, Status(1, 5)}, {0x1721, Mask(24)},
          {0x170B, Status(3, 0)}},
         {kTerminalReq, kChargingReq, "open B", kStatusReq, "open A", "close", kStatusReq, "note 2 180", "open A"},
         6},
        {"battery full while charging",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Indicator(2)}, {0x1721, Mask(4)}, {0x1709, Indicator(4)},
          {0x170B, Bars(7)}, {0, {1}}},
         {kTerminalReq, kChargingReq, "open B", "cmd 146 0", kChargingReq, "note 1 181", kBarsReq, "open A",
          "cmd 144 7"},
         6},
        {"charging not possible: note and bars",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Indicator(1)}, {0x170B, Status(1, 5)}, {0x1721, Mask(4)},
          {0x1709, Indicator(5)}},
         {kTerminalReq, kChargingReq, "open B", kStatusReq, "open A", "close", kChargingReq, "open B", "note 2 184",
          kBarsReq},
         5},
        {"charging not possible during a call: bars without a note",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Indicator(2)}, {0x0105, {0, 5}}, {0x0121, {0, 0x21, 1}},
          {0x1721, Mask(4)}, {0x1709, Indicator(5)}},
         {kTerminalReq, kChargingReq, "open B", "cmd 146 0", kCallReq, kChargingReq, kBarsReq},
         5},
        {"charger plugged during a call: no tone",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Indicator(2)}, {0x0105, {0, 5}}, {0x0121, {0, 0x21, 1}},
          {0x1721, Mask(1)}, {0x1701, Charger(1)}},
         {kTerminalReq, kChargingReq, "open B", "cmd 146 0", kCallReq, kChargerReq, "open A"},
         6},
        {"charger unplugged in terminal-control state 2: panel C until it is done",
         1,
         {{0x15C0, {0, 0xC0, 2, 4}}, {0x1565, Terminal(2)}, {0x1709, Indicator(2)}, {0x1721, Mask(1)},
          {0x1701, Charger(0)}, {1, {244 & 0xFF, 0}}},
         {kTerminalReq, kChargingReq, "open B", "cmd 146 0", kChargerReq, "open C", "close"},
         12},
        {"charge-only start (start-up mode 2)",
         2,
         {{0x1565, Terminal(2)}, {0x1701, Charger(1)}, {0x1709, Indicator(2)}},
         {kTerminalReq, kChargerReq, "tone", kChargingReq, "open B", "cmd 146 0"},
         9},
        {"a failed charging query stops the panel",
         1,
         {{0x1565, Terminal(1)}, {0x1709, Failed(0x09)}},
         {kTerminalReq, kChargingReq, "open B", "cmd 147 0", "close", kBarsReq},
         5},
        {"a failed charger query shows the bars",
         2,
         {{0x1565, Terminal(1)}, {0x1701, Failed(0x01)}},
         {kTerminalReq, kChargerReq, "open A"},
         6},
        {"messages in other states are ignored",
         1,
         {{0x1709, Indicator(2)}, {0x1701, Charger(1)}, {0x170B, Bars(3)}, {0x0121, {0, 0x21, 1}}},
         {kTerminalReq},
         4},
        {"short messages are ignored",
         1,
         {{0x1565, Terminal(1)}, {0x1709, {0, 0x09, 1}}, {0x1721, {0, 0x21}}},
         {kTerminalReq, kChargingReq, "open B", "cmd 147 0", "close", kBarsReq},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder port;
        port.mode = c.startup_mode;
        EmUiMachine m(&port);
        m.start();
        for (const In& in : c.inputs) {
            if (in.key == 0) m.panel_opened(in.data[0]);
            else if (in.key == 1) m.panel_notified(244);
            else m.message(in.key, in.data.data(), in.data.size());
        }
        EXPECT_EQ(port.out, c.out);
        EXPECT_EQ(m.state(), c.state);
    }
}

}  // namespace
