// What the Java applications of the UI task share: the events by which a
// starter starts a Java delegate and hears its one report, the kill event
// by which a delegate ends itself, and the state trace of their state
// machines.
//
// A starter creates a delegate with the delegate's create function, passing
// itself as owner, and sends it one start event with a pointer to a start
// record that stays the starter's (the delegate copies what it keeps). The
// delegate answers with one report event whose pointer names a small result
// record that the owner copies during the call; then it sends its kill event
// to itself and is destroyed, at once or when its panel has closed. A
// single-instance delegate's create function returns none while one exists.
#pragma once

#include <cstdint>
#include <cstring>

#include "cm_connlayer.h"
#include "os_mem.h"
#include "ucs2.h"

// ---- Start and report events ----
// MIDlet explorer and e-mail MIDlet options.
constexpr std::uint16_t JAVA_EXPLORER_START = 0x7000;
constexpr std::uint16_t JAVA_EXPLORER_REPORT = 0x7001;
// Java download delegate.
constexpr std::uint16_t JAVA_DOWNLOAD_START = 0x7003;
constexpr std::uint16_t JAVA_DOWNLOAD_REPORT = 0x7004;
// Java installer delegate.
constexpr std::uint16_t JAVA_INSTALLER_START = 0x7006;
constexpr std::uint16_t JAVA_INSTALLER_REPORT = 0x7007;
// Java launcher delegate.
constexpr std::uint16_t JAVA_LAUNCHER_START = 0x7009;
constexpr std::uint16_t JAVA_LAUNCHER_REPORT = 0x700A;
// MIDlet info delegate (two starts).
constexpr std::uint16_t JAVA_INFO_START = 0x700C;
constexpr std::uint16_t JAVA_INFO_START_2 = 0x700D;
constexpr std::uint16_t JAVA_INFO_REPORT = 0x700E;
// Java confirmation query (early end 0x7022).
constexpr std::uint16_t JAVA_QUERY_END = 0x7022;
constexpr std::uint16_t JAVA_QUERY_START = 0x7023;
constexpr std::uint16_t JAVA_QUERY_REPORT = 0x7024;
// Java wait note (early end 0x7025).
constexpr std::uint16_t JAVA_WAIT_NOTE_END = 0x7025;
constexpr std::uint16_t JAVA_WAIT_NOTE_START = 0x7026;
constexpr std::uint16_t JAVA_WAIT_NOTE_REPORT = 0x7027;
// MIDlet options list delegate.
constexpr std::uint16_t JAVA_OPTIONS_START = 0x7040;
constexpr std::uint16_t JAVA_OPTIONS_REPORT = 0x7041;
// Download links delegate (0x74D5 once it is deleted).
constexpr std::uint16_t JAVA_LINKS_START = 0x74D0;
constexpr std::uint16_t JAVA_LINKS_REPORT = 0x74D3;
constexpr std::uint16_t JAVA_LINKS_DELETED = 0x74D5;

// ---- Ending ----
// The kill event a delegate sends itself to end (the download delegate's
// own is 0x8462).
constexpr std::uint16_t JAVA_DELEG_KILL = 0x8460;
constexpr std::uint16_t JAVA_DOWNLOAD_KILL = 0x8462;

// ---- Activity outcomes of the state machines ----
enum JavaActivityEvent : std::uint8_t { AEV_OK = 0, AEV_FAIL = 1, AEV_EXIT = 2, AEV_BACK = 3 };

// ---- State trace ----
// Each state entry and exit, action result and event of a Java
// application's state machine is traced by name with the class's prefix
// ("java_launcher_deleg: %s"). The trace goes to the runtime's debug
// print, which discards it.
void java_sm_trace(const char* prefix, const char* name);

// A new delegate instance of type T in phone memory: zeroed, not yet
// registered with the communication manager, with its owner; null when no
// memory is left. T has its PanelApp part first and an `owner` field.
template <class T>
T* java_deleg_alloc(void* owner) {
    auto* d = static_cast<T*>(os_block_alloc(sizeof(T)));
    if (!d) return nullptr;
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    d->owner = owner;
    return d;
}

// A copy of TEXT in phone memory; null for no text or when memory is short.
inline ucs2_char* java_text_copy(const ucs2_char* text) {
    if (!text) return nullptr;
    const std::uint32_t n = ucs2_strlen(text);
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    std::memcpy(out, text, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

// Frees TEXT (a block of phone memory, or null) and forgets it.
inline void java_text_free(ucs2_char*& text) {
    if (text) os_block_dealloc(text);
    text = nullptr;
}
