// Helpers every screen of the WIM's user side shares (the sign-text flow,
// the WIM manager and the PIN unblock application): UCS-2 / UTF-8 texts,
// the WIM indicator, certificate fingerprints, release helpers, and the
// 0x71 message and length-record helpers.
#pragma once

#include <cstdint>

#include "rz_types.h"

struct WimData;
struct WimListNode;

// Writes the first `count` characters of `text` as UTF-8 (1, 2 or 3 bytes
// each) and a NUL into `out`; returns the bytes written plus one. Size `out`
// with RZ_Ucs2_Utf8Length(text) + 1.
std::uint32_t wimui_ucs2_to_utf8(std::uint32_t count, const RZ_Ucs2* text, std::uint8_t* out);
// Decodes `count` bytes of UTF-8 (sequences of one to three bytes) into
// `out`, ended with a NUL; `out` has room for `count` characters and a NUL.
void wimui_utf8_to_ucs2(std::uint32_t count, const std::uint8_t* bytes, RZ_Ucs2* out);

// Kind 1: the WIM indicator on; kind 2: on with its second block; other
// kinds nothing. Off takes it away. `app` is a PanelApp.
void wimui_indicator_on(void* app, int kind);
void wimui_indicator_off(void* app);

// SHA-1 of `length` bytes into `out` (20 bytes).
void wimui_cert_fingerprint(const std::uint8_t* data, std::uint32_t length, std::uint8_t* out);

// A zeroed block; null when none can be had.
void* wimui_calloc(std::uint32_t size);
// Releases the block `*holder` points to, if any, and clears the holder
// (the address of any object pointer).
void wimui_free_ptr(void* holder);
// Releases a WIM node list (labels, references, nodes) and clears the holder.
void wimui_free_node_list(WimListNode** holder);

// An entry of a text list: a text and a value; the list ends with the first
// entry whose text and value are both zero.
struct WimuiTextEntry {
    RZ_Ucs2* text;
    std::uint32_t value;
};
// Releases every text up to and including the closing entry, then the
// array, and clears the holder.
void wimui_free_text_list(WimuiTextEntry** holder);

// A KMF message of `length` payload bytes, cleared, byte 1 (the message id)
// set to `id`; returns the payload (null when none can be had).
std::uint8_t* wim_msg_new(std::uint8_t id, std::uint32_t length);
// A zeroed length record; null when none can be had.
WimData* wim_data_new();
// Wipes and releases the record's bytes, then the record; null is accepted.
void wim_data_free(WimData* record);

// ---- Screens ----
struct PANEL_DEFINITION;

// The wait panel of a WIM operation: command 282 sets its text (a text id
// or a string); 301, 257 and 304 are taken without effect. The end key
// notifies WIMUI_WAIT_ENDED (the user ended the wait).
extern const PANEL_DEFINITION wimui_wait_panel;
constexpr std::uint16_t WIMUI_WAIT_ENDED = 244;
// The panel notification of a note that has ended.
constexpr std::uint16_t WIMUI_NOTE_ENDED = 65;
// Opens the wait panel on `app` (a PanelApp without an open panel) and,
// once it has opened (0x7226), fills it with `textId`.
void wimui_wait_open(void* app);
void wimui_wait_fill(void* app, std::uint16_t textId);
// A note of `textId` on `app`: the error note when `error`, else the
// information note. Its end reaches `app` as panel notification 65.
void wimui_note(void* app, bool error, std::uint16_t textId);
// Asks the browser application's menu interface to close its menu.
void wimui_close_browser_menu();
// Sends a request made by wim_msg_new to the WIM server (resource 0x71)
// from `sender`; the message is the framework's from then on.
void wimui_send(void* sender, std::uint8_t* payload);
