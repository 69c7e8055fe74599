// VViewer: takes a vCard or vCalendar object that the browser loaded or
// the content dispatcher delivered. A vCard goes to the versit server to be
// parsed; its cards are shown one at a time and one can be saved into the
// phonebook, asking before an entry of the same name is replaced. A
// vCalendar is handed to the versit server, which handles it itself; the
// viewer only reports a failure. One explicit state machine (states 0 to
// 12), one object at a time.
#pragma once

#include <cstdint>

#include "confq_deleg.h"
#include "pb_entry.h"
#include "pb_entry_data.h"
#include "opt_app.h"
#include "panel_app.h"

constexpr std::uint16_t VVIEWER_OBJECT = 0x69;
// From the browser's vCard and vCalendar content handler: (data in the
// browser heap, taken over; length; binary type 6 or 7).
constexpr std::uint16_t VVIEWER_SHOW = 0x43D1;

// The types it subscribes, with their binary types.
constexpr const char* VVIEWER_VCARD_TYPE = "text/x-vCard";
constexpr const char* VVIEWER_VCALENDAR_TYPE = "text/x-vCalendar";
constexpr std::uint8_t VVIEWER_BINARY_VCARD = 0x07;
constexpr std::uint8_t VVIEWER_BINARY_VCALENDAR = 0x06;
constexpr std::uint8_t VVIEWER_TID_VCARD = 1;
constexpr std::uint8_t VVIEWER_TID_VCALENDAR = 2;

// Texts.
enum : std::uint16_t {
    VVIEWER_TXT_NO_NAME = 0x03A1,
    VVIEWER_TXT_VCALENDAR_FAILED = 0x0512,
    VVIEWER_TXT_VCARD_FAILED = 0x0513,
    VVIEWER_TXT_NEXT = 0x05E6,
    VVIEWER_TXT_PREVIOUS = 0x05E7,
    VVIEWER_TXT_SAVE = 0x05E8,
    VVIEWER_TXT_SAVED = 0x05EA,
    VVIEWER_TXT_EMPTY_CARD = 0x07A7,
    VVIEWER_TXT_NOT_SAVED = 0x08B8,
    VVIEWER_TXT_NAME_EXISTS = 0x08E6,
    VVIEWER_TXT_MEMORY_FULL = 0x0935,
    VVIEWER_TXT_REPLACE_QUESTION = 0x09B7,
    VVIEWER_TXT_REPLACED = 0x09B8,
    VVIEWER_TXT_BACK = 0x0AAB,
    VVIEWER_TXT_YES = 0x0ACB,
    VVIEWER_TXT_OPTIONS = 0x0ACF,
    VVIEWER_TXT_SAVE_KEY = 0x0AD6,
    VVIEWER_TXT_SELECT = 0x0AD8,
    VVIEWER_TXT_NO = 0x0AEB,
};

// The notification of a closed note.
constexpr std::uint16_t VVIEWER_NTF_NOTE_CLOSED = 65;
// The answers of the replace question.
// The query's answers: its "Yes" key (key A), its "No" key (key B).
constexpr OocWord VVIEWER_REPLACE_YES = 2;
constexpr OocWord VVIEWER_REPLACE_BACK = 1;

// States.
enum : std::uint8_t {
    VVIEWER_IDLE = 0,
    VVIEWER_PARSE = 1,
    VVIEWER_CARD = 2,
    VVIEWER_OPTIONS = 3,
    VVIEWER_WRITE = 4,
    VVIEWER_FIND = 5,
    VVIEWER_CARD_FAILED = 6,
    VVIEWER_ASK_REPLACE = 7,
    VVIEWER_NAME_NOTE = 8,
    VVIEWER_VCALENDAR = 9,
    VVIEWER_CLOSE = 10,
    VVIEWER_VCALENDAR_FAILED = 11,
    VVIEWER_SAVED_NOTE = 12,
};

// The icons of the card list's items by field type.
std::uint32_t VViewer_NumberIcon(std::uint8_t type);
std::uint32_t VViewer_TextIcon(std::uint8_t type);

struct VViewer {
    PanelApp base;
    std::uint8_t* object;  // zero-terminated copy of the object's bytes
    std::uint32_t objectLength;
    OptListDelegStart* list;   // the list on screen
    void* listDialog;          // its dialog while it is up
    ucs2_char* replaceText;    // the question of the replace query
    ConfqDelegStart* confirm;  // while the replace question is up
    PbEntryData* cards;  // the parsed run (0x5D07) while its cards are shown
    PbCard* entry;
    void* blankScreen;
    std::int32_t location;  // -1 a new entry
    std::uint8_t cardCount;
    std::uint8_t current;
    std::uint8_t state;
};

extern const OocClass VViewer_Class;

// Start-table creation under object number 0x69.
void VViewer_Create(std::uint16_t object);
VViewer* VViewer_Instance();
// Enters a state and runs its action.
void VViewer_Go(VViewer* a, std::uint8_t state);
