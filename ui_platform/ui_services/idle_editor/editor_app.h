// The idle editor service (EditorApp, object 0x72): the idle screen's panel
// with the menu's soft key, and the editing panel that opens when the user
// types on the idle screen. It plays the key tones, tells its subscribers of
// keys and text changes and hands the text to the key-sequence checker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t EDITOR_APP_OBJECT = 0x72;
constexpr unsigned EDITOR_APP_MAX_SUBSCR = 20;
constexpr unsigned EDITOR_APP_MAX_LSKPSUBSCR = 5;
constexpr unsigned EDITOR_APP_TEXT_MAX = 48;

// Events of EditorApp.
constexpr std::uint16_t EDITOR_ADD_SUBSCRIBER = 0x6050;
constexpr std::uint16_t EDITOR_REMOVE_SUBSCRIBER = 0x6051;
constexpr std::uint16_t EDITOR_SET_TEXT = 0x6052;
constexpr std::uint16_t EDITOR_GET_TEXT = 0x6053;
constexpr std::uint16_t EDITOR_CLEAR_TEXT = 0x6054;
constexpr std::uint16_t EDITOR_START_EDITING = 0x6058;
constexpr std::uint16_t EDITOR_ADD_LONG_SUBSCRIBER = 0x6059;
constexpr std::uint16_t EDITOR_REMOVE_LONG_SUBSCRIBER = 0x605A;
constexpr std::uint16_t EDITOR_TEXT_CHANGED = 0x605B;  // to the key subscribers

extern const OocClass EditorApp_Class;

// Start-table creation (object 0x72).
void EditorApp_create(std::uint16_t object);
// The idle editor's object, or null before its creation.
void* EditorApp_object();

// The label (a text id) of the idle screen's soft key 0xE004.
void editor_set_soft_key_label(std::uint32_t text);

// ---- Test view ----
std::uint8_t EditorApp_panel_state();
std::u16string EditorApp_text();
unsigned EditorApp_subscriber_count();
unsigned EditorApp_long_subscriber_count();
std::uint16_t EditorApp_initial_key();

// The constant data of ours: the idle panel and the editing panel.
struct PANEL_DEFINITION;
extern const PANEL_DEFINITION editor_idle_panel;
extern const PANEL_DEFINITION editor_editing_panel;
