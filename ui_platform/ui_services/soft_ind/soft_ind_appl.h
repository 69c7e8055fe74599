// The soft indication service (SoftIndAppl, object 0x6F): small screen
// elements built from constant definitions that several applications may
// want to show at once. Requests queue by kind, priority and group; the
// screen mode and a compatibility matrix decide which are visible; a list
// of texts may rotate in one item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ui_services.h"

struct PANEL_CHILD_ENTRY;
struct PANEL_DEFINITION;

// Events of SoftIndAppl.
constexpr std::uint16_t SOFTIND_ADD = 0x7350;
constexpr std::uint16_t SOFTIND_SET_VALUE = 0x7351;
constexpr std::uint16_t SOFTIND_REMOVE = 0x7352;
constexpr std::uint16_t SOFTIND_REBUILD = 0x7353;
constexpr std::uint16_t SOFTIND_REFRESH = 0x7354;
constexpr std::uint16_t SOFTIND_PANEL_OPENED = 0x7355;
constexpr std::uint16_t SOFTIND_NOTIFIED = 0x7356;
constexpr std::uint16_t SOFTIND_OPEN_PANEL = 0x7357;
constexpr std::uint16_t SOFTIND_SHOW = 0x7358;
constexpr std::uint16_t SOFTIND_NEXT_TURN = 0x7359;
constexpr std::uint16_t SOFTIND_NEXT_TEXT = 0x7363;

constexpr std::uint16_t SOFTIND_ZONE = 0x2D;

extern const OocClass SoftIndAppl_Class;

// Start-table creation (object 0x6F).
void SoftIndAppl_create(std::uint16_t object);
void* SoftIndAppl_object();

// The constant soft indication definitions (null-terminated item arrays)
// the applications pass, found by the id of their first item and, for the
// two item-186 definitions, their group (1 or 11); and the service's panel.
const PANEL_CHILD_ENTRY* soft_ind_definition(std::uint16_t first_item, std::uint8_t group = 0);
extern const PANEL_DEFINITION soft_ind_panel;

// Compatibility of a candidate priority with a shown one (0 to 10).
bool soft_ind_compatible(unsigned shown, unsigned candidate);

// ---- Test view ----
// What the service did: "command C", "command 176 T" (the text id),
// "add I", "remove I", "visible I", "hidden I", "slot I N", "value I",
// "style I", "mode M", "call N", "zone".
std::vector<std::string> SoftIndAppl_log();
void SoftIndAppl_log_clear();
void SoftIndAppl_log_hook_set(void (*hook)());
// The queue, in order: {first item id, priority, shown}.
struct SoftIndQueued {
    std::uint16_t item;
    std::uint8_t priority;
    std::uint8_t shown;
};
std::vector<SoftIndQueued> SoftIndAppl_queue();
// The modes 1 to 4 as bits 0 to 3; the call state byte.
std::uint8_t SoftIndAppl_modes();
std::uint8_t SoftIndAppl_call_state();
std::uint32_t SoftIndAppl_handle();
