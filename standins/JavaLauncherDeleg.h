// Stand-in for the Java launcher delegate java_launcher_delegApplication:
// created with its owner, it takes the launch record of event 0x7009 (three
// words, the suite's identifier first), records the identifier, frees the
// record and shows the suite: a panel of the screen's Java layout with a
// JavaWidget that starts it and takes the phone's keys. When the suite has
// ended the panel closes and the launcher frees itself; without a panel
// server it frees itself at once.
#pragma once

#include <cstdint>
#include <vector>

#include "ooc.h"
#include "panel.h"

constexpr std::uint16_t JAVA_LAUNCHER_LAUNCH = 0x7009;  // (launch record taken over)

struct JavaLaunchRecord {
    OocWord suite;  // the suite's identifier
    OocWord second;
    OocWord third;
};

// The launcher's panel: layout 978, the widget (id 1) in zone 575.
constexpr std::uint16_t JAVA_LAUNCHER_LAYOUT = 978;
constexpr std::uint16_t JAVA_LAUNCHER_ZONE = 575;
constexpr std::uint16_t JAVA_LAUNCHER_WIDGET_ID = 1;
// The display argument of the widget's launch record (the soft key count).
constexpr std::uint32_t JAVA_LAUNCHER_SOFT_KEYS = 2;

void* java_launcher_delegApplication_create(void* owner);

// The map of a panel whose child `JAVA_LAUNCHER_WIDGET_ID` is a JavaWidget:
// presses, repeats and releases of the phone's keys become the widget's key
// event (0 press, 1 repeat, 2 release) with the key record; the widget's
// report that the MIDlet runs (38) has it drawn again, which puts the Java
// area on the screen, and goes on to the entries after this map. A panel
// that gives its widget another id needs a map of its own.
extern const PANEL_MAP_ENTRY java_launcher_map[];

// Test hooks: the suites launched so far, and forgetting them; the panel
// handle of the launcher showing a suite (0 none).
std::vector<std::uint32_t> JavaLauncherLaunchesForTest();
void JavaLauncherResetForTest();
std::uint32_t JavaLauncherPanelForTest();
// Test hook: called on the launcher's task with every report of its widget
// (the code, the report's value and text); null: none.
using JavaLauncherNoteHook = void (*)(std::uint16_t code, OocWord value, OocWord text);
void JavaLauncherNoteHookForTest(JavaLauncherNoteHook hook);
