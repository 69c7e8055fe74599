// The in-call application's instance and what its two halves (the calls and
// requests, the display) share inside the library.
#pragma once

#include <cstdint>

#include "incall_app.h"
#include "mfetch_deleg.h"
#include "panel.h"
#include "panel_app.h"
#include "text.h"
#include "note_panels.h"

constexpr unsigned INCALL_TYPED_MAX = 48;
constexpr unsigned INCALL_LINE_MAX = 50;
constexpr unsigned INCALL_NOTE_TEXT_MAX = 100;

struct InCallLine {
    AttrWord param[5];  // {5, graphic property, graphic id, text property, text}
    ucs2_char text[INCALL_LINE_MAX + 1];
    std::uint8_t kind;
    std::uint8_t mode;
};

struct InCallApp {
    PanelApp base;
    InCallCallList calls;
    std::uint32_t panel_state;  // 0 none, 0xFFFFFFFF opening, else the open panel's handle
    InCallLine lines[3];
    text_param note_param;
    ucs2_char note_text[INCALL_NOTE_TEXT_MAX + 1];  // the prepared result note; empty none
    ucs2_char shown_text[INCALL_NOTE_TEXT_MAX + 1];  // the result note shown last (the note reads it)
    std::uint8_t note_prepared;
    std::uint16_t prepared_text;  // its text id
    std::uint8_t note_call_number;
    std::uint8_t expected_response;
    std::uint8_t open_notes;
    std::uint8_t typed_allocated;
    ucs2_char typed[INCALL_TYPED_MAX + 1];
    std::uint8_t sim_line_flags[2][4];
    void* menu;
    void* hands_free;
    void* number_type;
    void* dtmf;
    void* member_list;
    ucs2_char member_texts[INCALL_SLOTS][INCALL_LINE_MAX + 1];
    DtmfRequest dtmf_request;
    char dtmf_digits[INCALL_TYPED_MAX + 1];
    std::uint32_t guard_timer;
    std::uint16_t end_tone;
    std::uint8_t progress_call;
    std::uint8_t connected_note_call;
    std::uint8_t view;
    std::uint8_t number_entry_view;
    std::uint8_t dtmf_view;
    std::uint8_t delegate_view;
    std::uint8_t setting_record0;
    std::uint8_t default_operation;
    std::uint16_t softkey_text;  // text id on the right soft key; 0 none
    std::uint8_t loudspeaker;
    std::uint8_t accessory_mode;
    std::uint8_t extra_flag;
    std::uint8_t muted;
    std::uint8_t accessory_link;
    std::uint8_t redraw_pending;
    std::uint8_t call_indicator;
    std::uint8_t audio_handle;
    std::uint8_t mute_toggle_waits;  // a toggle waits for the audio handle
    std::uint8_t unmute_waits;       // an unmute waits for the audio handle
    std::uint8_t call_setup_pending;
    std::uint8_t release_flags;
    std::uint8_t accessory_in_call;
    std::uint8_t accessory_attached;
    std::uint8_t menu_start_operation;
    std::uint8_t dtmf_display_allowed;
    std::uint8_t dtmf_pending_keys;
    std::uint8_t service_ready;
    std::uint8_t hook_bits;
    std::uint8_t hook_bits_valid;
    std::uint8_t end_key_suspended;
    std::uint8_t media_state;
    std::uint16_t last_note_text;
    // The connected note: its heading and body.
    text_param connected_heading;
    text_param connected_body;
    ucs2_char connected_text[INCALL_LINE_MAX + 1];
    // The number saved to the phonebook (operation 27) while it is saved.
    void* save_request;
    // The phonebook number fetch of the number entry and its request.
    void* fetch;
    MfetchStart fetch_request;
};

extern const OocClass InCallApp_Class;

// ---- The display (incall_display.cpp) ----
extern const PANEL_DEFINITION incall_panel;
extern const PANEL_DEFINITION incall_second_panel;
// Chooses the view from the call list and the modes.
void incall_view_recompute(InCallApp* a);
void incall_lines_build(InCallApp* a);
void incall_redraw(InCallApp* a);
void incall_panel_opened(InCallApp* a, std::uint32_t handle);
void incall_panel_closed(InCallApp* a);
// The soft indications of the call lines (all of them) and the muted mark
// taken away; the call indicator shown or taken away.
void incall_line_indicators_remove(InCallApp* a);
void incall_muted_indicator_remove(InCallApp* a);
void incall_call_indicator(InCallApp* a, bool shown);
// The text shown for a call: its own, or "Call N" with its number.
void incall_call_text(const std::uint8_t* record, ucs2_char* out, unsigned capacity);

// ---- The new number entry (incall_entry.cpp) ----
// The number entry panel of views 20 and 22, filled when it has opened.
extern const PANEL_DEFINITION incall_entry_panel;
void incall_entry_fill(InCallApp* a);
// Its notifications (code and the two values); false for a code it does
// not take.
bool incall_entry_notified(InCallApp* a, std::uint16_t code, OocWord argument, OocWord value);
// The phonebook number fetch closed (forgotten: it reports nothing then),
// and its result (the record and its
// contact data are freed).
void incall_fetch_close(InCallApp* a);
void incall_fetch_result(InCallApp* a, MfetchResult* result);

// ---- Back into the application (incall_app.cpp) ----
// A new call during the call: the number (and the phonebook's name and
// number type, or null and 0) to the dialler.
void incall_dial_number(InCallApp* a, const ucs2_char* number, const ucs2_char* name, std::uint8_t name_type);
void incall_warning(InCallApp* a, std::uint16_t text);
void incall_typed_from_editor(InCallApp* a);
void incall_end_key_service(InCallApp* a, std::uint8_t code);
void incall_menu_start(InCallApp* a, std::uint8_t operation);
// The panel of views 0 to 15 has opened: the menu start operation left by
// the last step opens the options menu at it (in views 0 to 14 only when
// the menu offers it), and is reset.
void incall_menu_start_pending(InCallApp* a);
