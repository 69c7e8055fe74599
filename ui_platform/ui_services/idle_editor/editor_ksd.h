// Key sequences of the idle editor: KMFPrep keeps the registered patterns
// with the address to tell and a sequence id, checks the idle text against
// them and sends the match and partial indications; EditorKSD registers the
// built-in sequences and serves run-time subscriptions. Both are single
// static objects: events go to their class descriptors.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

// KMFPrep events.
constexpr std::uint16_t KMFPREP_INIT = 0x3730;
constexpr std::uint16_t KMFPREP_ADD = 0x3731;
constexpr std::uint16_t KMFPREP_CHECK = 0x3732;
constexpr std::uint16_t KMFPREP_REMOVE = 0x3733;
constexpr std::uint16_t KMFPREP_CLOSE = 0x3734;
// EditorKSD events.
constexpr std::uint16_t EDITORKSD_SUBSCRIBE = 0x8741;
constexpr std::uint16_t EDITORKSD_UNSUBSCRIBE = 0x8742;
constexpr std::uint16_t EDITORKSD_SHOULD_CLOSE = 0x8743;

// Statuses of a check.
enum : std::uint32_t { KMFPREP_NONE = 0, KMFPREP_PARTIAL = 1, KMFPREP_MATCH = 2, KMFPREP_CLOSE_EDITOR = 3 };

extern const OocClass KMFPrep_Class;
extern const OocClass EditorKSD_Class;

// The object whose name the indications and answers carry (the idle editor
// service); set by the service before it creates EditorKSD.
void editor_ksd_sender_set(void* sender);
// Drops every subscription (their proxies released, records freed).
void editor_ksd_clear();
// Registered patterns (for tests and diagnostics).
unsigned kmfprep_pattern_count();
