// SelectList: the options of a form's select box as a list on its own panel
// (object 0x5A of the UI task), option groups as sub-lists, single or
// multiple choice. The widget interface fills the request fields (stream,
// start index, owner, multiple-choice flag) and sends SELECTLIST_SHOW; the
// choice goes back to the owner as 0x9826 (source, entry index): source 2
// a chosen option (entry index 0: back at the top of a single-choice list),
// 3 an option toggled in multiple choice, 4 the list left without choice.
#pragma once

#include "panel_app.h"
#include "rz_types.h"

constexpr std::uint16_t SELECTLIST_OBJECT = 0x5A;

// The select-list stream: the select box as a list of elements. Element 0 is
// the list head; a group's options follow its start and end with
// SELECTLIST_END, an option is followed by its own SELECTLIST_END; the
// stream ends with SELECTLIST_END.
enum : RZ_Uint8 {
    SELECTLIST_END = 2, SELECTLIST_GROUP = 52, SELECTLIST_OPTION = 53, SELECTLIST_HEAD = 55,
};
struct SelectListElement {
    RZ_Uint8 code;
    RZ_Uint8 selected;            // an option's state; the list changes it in multiple choice
    RZ_Word value;                // head: the title, group: its title, option: its text (RZ_Ucs2*, owned), or 0
};
// A growing list of elements on the browser heap.
struct SelectListStream {
    SelectListElement* elements;
    RZ_Uint16 count;
    RZ_Uint16 capacity;
};
// A new empty stream; none when out of memory.
SelectListStream* SelectListStream_New();
// Appends an element (growing by nine); false when out of memory.
bool SelectListStream_Add(SelectListStream* stream, RZ_Uint8 code, RZ_Uint8 selected, RZ_Word value);
// Frees the stream and the texts it holds.
void SelectListStream_Delete(SelectListStream* stream);

// Events.
constexpr std::uint16_t SELECTLIST_LEVEL_SIZE = 0x9821;     // (entry index) -> size
constexpr std::uint16_t SELECTLIST_PUSH_LEVEL = 0x9822;     // (entry index)
constexpr std::uint16_t SELECTLIST_OPEN_AT = 0x9823;        // (position)
constexpr std::uint16_t SELECTLIST_TOGGLE = 0x9824;         // (position, entry index)
constexpr std::uint16_t SELECTLIST_SOFT_KEY = 0x9825;       // (entry index)
constexpr std::uint16_t SELECTLIST_ANSWER = 0x9826;         // to the owner: (source, entry index)
constexpr std::uint16_t SELECTLIST_SHOW = 0x9827;
constexpr std::uint16_t SELECTLIST_CLOSE = 0x9828;
constexpr std::uint16_t SELECTLIST_NEXT_ITEM = 0x982B;      // (position)
constexpr std::uint16_t SELECTLIST_STEP_OVER = 0x982C;      // (0, entry index, 0) -> index after it

// Answer sources.
enum : RZ_Uint8 { SELECTLIST_SOURCE_CHOSEN = 2, SELECTLIST_SOURCE_TOGGLED = 3, SELECTLIST_SOURCE_NONE = 4 };

// One node of a level: a stream index and its code; index 0xFFFF ends the level.
struct SelectListNode {
    RZ_Uint16 index;
    RZ_Uint8 code;
};
struct SelectListLevel {
    SelectListNode* nodes;        // the head first, then the entries directly inside it
    RZ_Uint16 count;              // nodes before the end node
    SelectListLevel* below;
};

// Toggled items whose new marks wait for the entry record.
constexpr unsigned SELECTLIST_TOGGLED_QUEUE = 8;

struct SelectList {
    PanelApp base;
    void* owner;                  // the widget interface
    SelectListStream* stream;
    SelectListLevel* levels;      // the open levels, innermost first
    void* items;                  // item records handed to the list widget
    RZ_Uint16 startIndex;         // stream index of the level's first entry
    RZ_Uint16 highlighted;        // position in the level (0 the head line)
    RZ_Uint16 pending;            // items still to deliver
    RZ_Uint16 next;               // the next one
    RZ_Uint8 shown;
    RZ_Uint8 multiple;
    RZ_Uint8 reopen;
    RZ_Uint8 panelOpen;
    RZ_Uint8 filled;              // the list widget had its first items
    RZ_Uint8 delivering;          // an item is on its way to the list widget
    RZ_Uint32 listFlags;
    RZ_Word entry[3];             // the list widget's entry record: text, icon command, icon 32203
    RZ_Uint8 toggledCount;        // toggled items waiting for the entry record
    RZ_Uint16 toggled[SELECTLIST_TOGGLED_QUEUE];  // their positions, oldest first
};

extern const OocClass SelectList_Class;
void SelectList_Create(std::uint16_t object);
SelectList* SelectList_Instance();
