// PanelApp: the base class of the UI applications. It owns at most one
// panel at a time and turns the events an application sends itself into
// messages to the panel server, and the server's answers (panel opened,
// notification, panel closed) back into events on the application.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"

struct PanelApp {
    ConnLayer base;
    void* server;           // the panel server found by the last send
    std::uint32_t handle;   // the open panel; 0 none
};

extern const OocClass Appl_Class;  // "Appl (abstract)"
extern const OocClass PanelApp_Class;

// Events of PanelApp.
constexpr std::uint16_t PANELAPP_NEW = 0x7220;
constexpr std::uint16_t PANELAPP_OPEN = 0x7221;
constexpr std::uint16_t PANELAPP_CLOSE = 0x7222;
constexpr std::uint16_t PANELAPP_SHOW = 0x7223;
constexpr std::uint16_t PANELAPP_HIDE = 0x7224;
constexpr std::uint16_t PANELAPP_COMMAND = 0x7225;
constexpr std::uint16_t PANELAPP_OPENED = 0x7226;
constexpr std::uint16_t PANELAPP_NOTIFIED = 0x7227;
constexpr std::uint16_t PANELAPP_CLOSED = 0x7228;
constexpr std::uint16_t PANELAPP_SOFT_IND_1 = 0x7229;
constexpr std::uint16_t PANELAPP_SOFT_IND_2 = 0x722A;
constexpr std::uint16_t PANELAPP_SOFT_IND_3 = 0x722B;
constexpr std::uint16_t PANELAPP_INDICATOR_1 = 0x722C;
constexpr std::uint16_t PANELAPP_INDICATOR_2 = 0x722D;
constexpr std::uint16_t PANELAPP_INDICATOR_3 = 0x722E;
constexpr std::uint16_t PANELAPP_SOFT_NOTIF_1 = 0x722F;
constexpr std::uint16_t PANELAPP_SOFT_NOTIF_2 = 0x7230;
constexpr std::uint16_t PANELAPP_SOFT_NOTIF_3 = 0x7231;
constexpr std::uint16_t PANELAPP_NOTE_1 = 0x7232;
constexpr std::uint16_t PANELAPP_NOTE_2 = 0x7233;
constexpr std::uint16_t PANELAPP_NOTE_3 = 0x7234;
constexpr std::uint16_t PANELAPP_REMOVE_BINDING = 0x7236;
constexpr std::uint16_t PANELAPP_ADD_BINDING = 0x7237;
constexpr std::uint16_t PANELAPP_ADD_WIDGET = 0x7238;
constexpr std::uint16_t PANELAPP_REMOVE_WIDGET = 0x7239;
constexpr std::uint16_t PANELAPP_DATA_COMMAND = 0x723A;
constexpr std::uint16_t PANELAPP_DATA_RETURNED = 0x723B;

// A command record {code, 0x7DCB, a1, a2, a3} to the open panel; nothing
// without one.
void PanelApp_SendPanelCommand(void* app, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3);
inline void PanelApp_SendPanelCommand0(void* app, std::uint16_t code) { PanelApp_SendPanelCommand(app, code, 0, 0, 0); }
inline void PanelApp_SendPanelCommand1(void* app, std::uint16_t code, OocWord a1) {
    PanelApp_SendPanelCommand(app, code, a1, 0, 0);
}
inline void PanelApp_SendPanelCommand2(void* app, std::uint16_t code, OocWord a1, OocWord a2) {
    PanelApp_SendPanelCommand(app, code, a1, a2, 0);
}
// Command 0x723A with a 20-byte block {first, second, 0, x1, x2, x3} that
// belongs to whoever receives it.
void PanelApp_SendDataCommand(void* app, std::uint16_t first, std::uint16_t second, std::uint32_t x1,
                              std::uint32_t x2, std::uint32_t x3);

// The block of PanelApp_SendDataCommand.
struct PANELAPP_DATA {
    std::uint16_t first;
    std::uint16_t second;
    std::uint32_t zero;
    std::uint32_t values[3];
};
static_assert(sizeof(PANELAPP_DATA) == 20);
