// The soft notification service (SoftNotifAppl, object 0x6E): pop-up
// notifications shown one at a time in priority order, each in a panel of
// its own under the service's main notification panel, depending on the
// screen state and on whether a call is active.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ui_services.h"

struct PANEL_DEFINITION;

constexpr std::uint16_t SOFTNOTIF_SHOWN_NOTICE = 63;
constexpr std::uint16_t SOFTNOTIF_DOWN_NOTICE = 64;
constexpr std::uint16_t SOFTNOTIF_DISMISSED = 0x25;
constexpr std::uint16_t SOFTNOTIF_REMOVED_NOTICE = 0x3E;
constexpr std::uint8_t SOFTNOTIF_LIGHT_RESOURCE = 0x3A;
// What the received calendar object's announcement (priority 43) reports
// to its owner: view, discard, drop.
constexpr std::uint16_t SOFTNOTIF_RECEPTION_VIEW = 61, SOFTNOTIF_RECEPTION_DISCARD = 62,
                        SOFTNOTIF_RECEPTION_DROP = 60;
constexpr unsigned SOFTNOTIF_TABLE_ROWS = 53;

extern const OocClass SoftNotifAppl_Class;

// Start-table creation (object 0x6E).
void SoftNotifAppl_create(std::uint16_t object);
void* SoftNotifAppl_object();

// The notification panel descriptor of a priority of the table (1 to 80),
// or null; the table's priority of a descriptor (255 when absent); the main
// notification panel.
const PANEL_DEFINITION* soft_notif_descriptor(std::uint8_t priority);
std::uint8_t soft_notif_priority(const PANEL_DEFINITION* descriptor);
extern const PANEL_DEFINITION soft_notif_main_panel;

// ---- Test view ----
// What the service did: "main 155", "main 156", "open P" (the priority),
// "opened P", "command 153 P", "command 157 P", "command 158 P",
// "notice C P", "close P", "hide", "class N", "call N K", "light".
std::vector<std::string> SoftNotifAppl_log();
void SoftNotifAppl_log_clear();
void SoftNotifAppl_log_hook_set(void (*hook)());
// The queue, in order: {priority, call-time flag, handle of its open panel}.
struct SoftNotifQueued {
    std::uint8_t priority;
    std::uint8_t call_time;
    std::uint32_t handle;
};
std::vector<SoftNotifQueued> SoftNotifAppl_queue();
// {state, call mode, mode 4, showing, call active, kind-1/3 call listed}.
std::vector<std::uint8_t> SoftNotifAppl_flags();
