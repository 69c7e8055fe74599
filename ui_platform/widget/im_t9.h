// PT9IM: predictive text entry. One press per letter; the predictive engine
// (extlib/t9) turns the key sequence into candidate words of the writing
// language and the method shows the current one as the editor's marked
// range. Its key handler T9KEventHandler does the work of every key, its
// soft-key handler T9SOKEventHandler shows the soft keys of the state.
#pragma once

#include <cstdint>

#include "im_abstr.h"
#include "t9.h"

struct QueryParams;
struct txl_view;

struct PT9IM {
    AbstrIM base;               // sub[0]: active; sub[3]: delete-acceleration count
    void* key_handler;
    void* clear_handler;        // the soft-key handler
    void* spell_dialog;
    T9EngineField field;
    T9EngineRequest shutdown;
    QueryParams* spell_params;
    OptListDelegStart* match_list;
    std::uint32_t engine_state;
    std::uint32_t case_mode;    // 0 lower, 1 upper, 2 initial capital
    std::uint16_t stored_counter;
    std::uint8_t match_list_open;
    std::uint8_t case_stale;
    std::uint8_t options_computed;
    std::uint8_t* options;      // 22 bytes
    std::uint8_t second_shown;
    std::uint8_t cursor_phase;
    std::uint8_t indicator_shown;
    std::uint8_t spell_open;
    std::uint8_t rtl;
    txl_view* view;             // the editing view, made at the first draw
    WIDGET_RECT view_rect;
};
extern const WidgetClass PT9IM_Class;

struct T9KEventHandler {
    EventHandler base;          // owner: the PT9IM
    void* editor;
    char16_t display[T9_WORD_PLACES];
    T9EngineField* field;
    T9EngineRequest request;
    std::uint32_t saved_candidate;
    std::int32_t state;
    std::uint32_t timer;
    std::uint16_t last_released;
    std::uint16_t pressed;
    std::uint16_t saved_key;
    char16_t no_match_mark;
    char16_t* match_texts;
    const char16_t* digits;
    std::uint8_t word_phase;
    std::uint8_t list_phase;
    std::uint8_t pending;
    std::uint8_t composing;
    std::uint8_t punctuation;
    std::uint8_t editor_full;
    std::uint8_t second_hash;
    std::uint8_t key1_typed;
    std::uint8_t hash_seen;
    std::uint8_t rtl_correction;
    std::uint8_t no_delete_through_owner;
    std::uint8_t ready;
};
extern const OocClass T9KEventHandler_Class;

struct T9SOKEventHandler {
    EventHandler base;
    std::int32_t last_state;
    std::uint8_t present;       // soft keys added: bit 0 clear (4), 1 previous (6), 2 spell or symbols (7)
};
extern const OocClass T9SOKEventHandler_Class;

// Events of PT9IM.
constexpr std::uint16_t T9_IM_STATE = 0x73A0;       // (state)
constexpr std::uint16_t T9_IM_SOFT_KEY = 0x73A1;    // (key code, -, key event type)
constexpr std::uint16_t T9_IM_SOFT_UPDATE = 0x73A2;
constexpr std::uint16_t T9_IM_HANDLER_STATE = 0x73A3;
constexpr std::uint16_t T9_IM_ERROR_TONE = 0x73A4;
constexpr std::uint16_t T9_IM_SPELL = 0x73A6;       // (spell mode)

// Events of T9KEventHandler.
constexpr std::uint16_t T9K_RESET = 0x73C1;         // (1 to 4)
constexpr std::uint16_t T9K_END_WORD = 0x73C2;      // (1 or 2)
constexpr std::uint16_t T9K_MATCH_LIST = 0x73C3;    // (step, record or number)
constexpr std::uint16_t T9K_COMPOSING = 0x73C4;     // (byte pointer)
constexpr std::uint16_t T9K_SPELL_PARAMS = 0x73C5;  // (QueryParams*)
constexpr std::uint16_t T9K_SPELT = 0x73C6;         // (text or null)
constexpr std::uint16_t T9K_DIGIT = 0x73C7;
constexpr std::uint16_t T9K_ZERO = 0x73C8;
constexpr std::uint16_t T9K_BACK = 0x73C9;
constexpr std::uint16_t T9K_FORWARD = 0x73CA;
constexpr std::uint16_t T9K_HASH = 0x73CB;
constexpr std::uint16_t T9K_STAR = 0x73CC;
constexpr std::uint16_t T9K_LEFT_SOFT = 0x73CD;
constexpr std::uint16_t T9K_RIGHT_SOFT = 0x73CE;
constexpr std::uint16_t T9K_UP_DOWN = 0x73CF;

// Notifications and timers of the predictive input panel.
enum : std::uint16_t {
    T9_NOTE_KEY_TIMER_STOP = 209,
    T9_NOTE_KEY_TIMER_START = 210,
    T9_NOTE_HASH_TIMER_STOP = 211,
    T9_NOTE_HASH_TIMER_START = 212,
    T9_TIMER_HASH = 14,
    // The soft keys the method adds to its panel besides the clear key (4).
    T9_SOFT_PREVIOUS_ID = 6,
    T9_SOFT_SPELL_ID = 7,
};

// The permanent record of the learnt words.
constexpr std::uint8_t T9_LEARNT_GROUP = 91;
constexpr std::uint16_t T9_LEARNT_RECORD = 0;

// The engine's host callbacks: the reader of the writing language's
// database in the language pack, and the event sink.
std::uint32_t t9_host_read_database(T9EngineField* field, std::uint32_t offset, void* destination,
                                    std::uint32_t length);
std::uint16_t t9_host_event_default(const T9EngineEvent* event);
// The writing language whose database the reader looks up; a new language
// (or a new key handler) makes the next read look it up again.
void t9_host_set_language(std::uint8_t writing_language);
