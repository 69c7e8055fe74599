// The WML user agent's records: element handles, variable lists, the deck,
// its decoder and iterators, the interpreter record of one document and the
// display and timer tables through which it reaches the content handler that
// shows its cards.
#pragma once

#include <cstdint>

#include "rz_status.h"
#include "rz_types.h"

struct RZ_TinyTree_Node_t;
using RZ_DOM_Node_t = RZ_TinyTree_Node_t;
struct RZ_HED_DomTree_t;
struct RZ_HED_DomHelper_t;
struct RZ_HED_Context_t;
struct RZ_HED_Header_t;
struct RZ_Buffer;

// ---- Status values of the WML user agent ----
constexpr RZ_Status_t RZ_STAT_WML_NO_DIALOG_TABLE = 12;
constexpr RZ_Status_t RZ_STAT_WML_BAD_URL = 17;             // malformed URL, go without href
constexpr RZ_Status_t RZ_STAT_WML_SCRIPT_EXIT = 133;        // a script that ended through Lang.exit
constexpr RZ_Status_t RZ_STAT_WML_CARD_NOT_FOUND = 143;
constexpr RZ_Status_t RZ_STAT_WML_ACCESS_DENIED = 144;
constexpr RZ_Status_t RZ_STAT_WML_BAD_DECK = 145;           // also: bad name, broken nesting, >15 chained jumps
constexpr RZ_Status_t RZ_STAT_WML_ONPICK_STARTED = 149;
constexpr RZ_Status_t RZ_STAT_WML_CONVERSION_FAILED = 150;  // textual WML the converter refused
constexpr RZ_Status_t RZ_STAT_WML_SCRIPT_BUSY = 166;

// ---- Task types ----
enum : RZ_Uint32 {
    RZ_WML_TASK_NONE = 0,
    RZ_WML_TASK_GO = 1,
    RZ_WML_TASK_PREV = 2,
    RZ_WML_TASK_REFRESH = 3,
    RZ_WML_TASK_RESTORE = 4,
    RZ_WML_TASK_NOOP = 5,
};

// ---- Element tokens (code page in the high byte) ----
enum : RZ_Uint16 {
    RZ_WML_ELEM_TEXT = 0x01,
    RZ_WML_ELEM_END = 0x02,  // pseudo type: end of the current container
    RZ_WML_ELEM_PRE = 0x1B,
    RZ_WML_ELEM_A = 0x1C,
    RZ_WML_ELEM_TD = 0x1D,
    RZ_WML_ELEM_TR = 0x1E,
    RZ_WML_ELEM_TABLE = 0x1F,
    RZ_WML_ELEM_P = 0x20,
    RZ_WML_ELEM_POSTFIELD = 0x21,
    RZ_WML_ELEM_ANCHOR = 0x22,
    RZ_WML_ELEM_ACCESS = 0x23,
    RZ_WML_ELEM_B = 0x24,
    RZ_WML_ELEM_BIG = 0x25,
    RZ_WML_ELEM_BR = 0x26,
    RZ_WML_ELEM_CARD = 0x27,
    RZ_WML_ELEM_DO = 0x28,
    RZ_WML_ELEM_EM = 0x29,
    RZ_WML_ELEM_FIELDSET = 0x2A,
    RZ_WML_ELEM_GO = 0x2B,
    RZ_WML_ELEM_HEAD = 0x2C,
    RZ_WML_ELEM_I = 0x2D,
    RZ_WML_ELEM_IMG = 0x2E,
    RZ_WML_ELEM_INPUT = 0x2F,
    RZ_WML_ELEM_META = 0x30,
    RZ_WML_ELEM_NOOP = 0x31,
    RZ_WML_ELEM_PREV = 0x32,
    RZ_WML_ELEM_ONEVENT = 0x33,
    RZ_WML_ELEM_OPTGROUP = 0x34,
    RZ_WML_ELEM_OPTION = 0x35,
    RZ_WML_ELEM_REFRESH = 0x36,
    RZ_WML_ELEM_SELECT = 0x37,
    RZ_WML_ELEM_SMALL = 0x38,
    RZ_WML_ELEM_STRONG = 0x39,
    RZ_WML_ELEM_TEMPLATE = 0x3B,
    RZ_WML_ELEM_TIMER = 0x3C,
    RZ_WML_ELEM_U = 0x3D,
    RZ_WML_ELEM_SETVAR = 0x3E,
    RZ_WML_ELEM_WML = 0x3F,
    RZ_WML_ELEM_UNKNOWN = 0x118,  // "zzzunknown", token 0x18 of code page 1
};

// ---- Attribute tokens ----
enum : RZ_Uint16 {
    RZ_WML_ATTR_TEXT = 0x01,  // pseudo attribute: the element's text
    RZ_WML_ATTR_ACCEPT_CHARSET = 0x05,
    RZ_WML_ATTR_ALT = 0x0C,
    RZ_WML_ATTR_CONTENT = 0x0D,
    RZ_WML_ATTR_DOMAIN = 0x0F,
    RZ_WML_ATTR_FORMAT = 0x12,
    RZ_WML_ATTR_HSPACE = 0x14,
    RZ_WML_ATTR_IVALUE = 0x15,
    RZ_WML_ATTR_INAME = 0x16,
    RZ_WML_ATTR_LABEL = 0x18,
    RZ_WML_ATTR_LOCALSRC = 0x19,
    RZ_WML_ATTR_MAXLENGTH = 0x1A,
    RZ_WML_ATTR_NAME = 0x21,
    RZ_WML_ATTR_ONPICK = 0x24,
    RZ_WML_ATTR_ONENTERBACKWARD = 0x25,
    RZ_WML_ATTR_ONENTERFORWARD = 0x26,
    RZ_WML_ATTR_ONTIMER = 0x27,
    RZ_WML_ATTR_PATH = 0x2A,
    RZ_WML_ATTR_SCHEME = 0x2E,
    RZ_WML_ATTR_SIZE = 0x31,
    RZ_WML_ATTR_SRC = 0x32,
    RZ_WML_ATTR_TABINDEX = 0x35,
    RZ_WML_ATTR_TITLE = 0x36,
    RZ_WML_ATTR_TYPE = 0x37,
    RZ_WML_ATTR_HREF = 0x4A,
    RZ_WML_ATTR_VALUE = 0x4D,
    RZ_WML_ATTR_VSPACE = 0x4E,
    RZ_WML_ATTR_ALIGN = 0x52,
    RZ_WML_ATTR_COLUMNS = 0x53,
    RZ_WML_ATTR_ID = 0x55,
    RZ_WML_ATTR_HTTP_EQUIV = 0x5A,
    RZ_WML_ATTR_ACCESSKEY = 0x5E,
    RZ_WML_ATTR_ENCTYPE = 0x5F,
    RZ_WML_ATTR_CACHE_CONTROL = 0x65,
    RZ_WML_ATTR_EMPTYOK = 0x66,
    RZ_WML_ATTR_METHOD = 0x68,
    RZ_WML_ATTR_MODE = 0x69,
    RZ_WML_ATTR_MULTIPLE = 0x6A,
    RZ_WML_ATTR_NEWCONTEXT = 0x6C,
    RZ_WML_ATTR_SENDREFERER = 0x6E,
};

// Intrinsic events.
enum : RZ_Uint32 {
    RZ_WML_EVENT_ONENTERFORWARD = 0,
    RZ_WML_EVENT_ONENTERBACKWARD = 1,
    RZ_WML_EVENT_ONTIMER = 3,
};

// The WBXML public id of WML 1.3, the parser's default.
constexpr RZ_Uint32 RZ_WML_PUBLIC_ID_13 = 0x0A;
constexpr RZ_Uint32 RZ_WML_NO_SEGMENT = 0xFFFFFFFFu;

// ---- Element handle ----
// A value: {element id given by the display code, document node}. Handles
// in the element table are pointer-sized on this machine.
struct RZ_Wml_Element_t {
    RZ_Int16 id;
    RZ_DOM_Node_t* domElement;
};

// ---- Variable list ----
// Singly linked, beginning with a head entry without name and value; entries
// and strings live in a memory segment.
struct RZ_Wml_VarEntry_t {
    RZ_Wml_VarEntry_t* next;
    RZ_Ucs2* name;
    RZ_Ucs2* value;  // none or empty: unset
};
using RZ_Wml_VarList_t = RZ_Wml_VarEntry_t;  // the head entry

// ---- Deck ----
// {document tree (owns the WBXML buffer), DOM helper, current card}. The
// helper's record is the document layer's; the deck owns its variable
// context while it has one.
struct RZ_Wml_Deck_t {
    RZ_HED_DomTree_t* tree;
    RZ_HED_DomHelper_t* helper;  // owned
    RZ_DOM_Node_t* currentCard;
};

struct RZ_Wml_DeckIter_t {
    RZ_DOM_Node_t* container;
    RZ_DOM_Node_t* current;
    RZ_Uint32 mode;  // 1: children only
};

// ---- Decoder ----
struct RZ_Wml_Decoder_t {
    RZ_Wml_Element_t card;  // cached current card
    RZ_Wml_Deck_t* deck;    // owned
};

struct RZ_Wml_ChildIter_t {
    RZ_Wml_Decoder_t* decoder;
    RZ_Wml_DeckIter_t iter;
};

// ---- Display and timer tables ----
// Every operation takes the content handler that owns the interpreter
// (`browser_app`) first.
struct RZ_Wml_DisplayApi_t {
    RZ_Status_t (*startCard)(void* ch);                                               // 0
    RZ_Status_t (*endCard)(void* ch);                                                 // 1
    RZ_Status_t (*clearCard)(void* ch);                                               // 2
    RZ_Status_t (*addElement)(void* ch, RZ_Uint16 type, RZ_Wml_Element_t* element);  // 3
    RZ_Status_t (*intrinsicEventHook)(void* ch);                                     // 4
    RZ_Status_t (*getOptionState)(void* ch, RZ_Int16 id, RZ_Uint8* state);           // 5
    RZ_Status_t (*setOptionState)(void* ch, RZ_Int16 id, RZ_Uint8 state);            // 6
    RZ_Status_t (*cardEnteredHook)(void* ch);                                        // 7
};
struct RZ_Wml_TimerApi_t {
    RZ_Status_t (*create)(void* ch, RZ_Uint16 tenths);      // 0
    RZ_Status_t (*read)(void* ch, RZ_Uint16* tenths);       // 1
    RZ_Status_t (*destroy)(void* ch);                       // 2
    RZ_Status_t (*resume)(void* ch);                        // 3
    RZ_Status_t (*pause)(void* ch);                         // 4
    RZ_Status_t (*isRunning)(void* ch, RZ_Uint8* running);  // 5
};
struct RZ_Wml_Api_t {
    const RZ_Wml_DisplayApi_t* display;
    const RZ_Wml_TimerApi_t* timer;
};

// ---- Interpreter record ----
struct RZ_Wml_Interp_t {
    void* browser_app;               // the owning content handler
    RZ_Wml_VarList_t* var_list;      // the variables
    RZ_Wml_VarList_t* param_list;    // the pending assignments
    RZ_Uint32 taskType;              // RZ_WML_TASK_*
    RZ_Ucs2* responseUrl;            // owned
    RZ_Wml_Decoder_t* decoder;       // owned
    RZ_Wml_Element_t** elementTable; // NULL-terminated; in the card segment
    RZ_Int16 prevMarker;             // -1 none, -2 several
    RZ_Ucs2* pendingGoUrl;           // owned
    RZ_Ucs2* pendingGoParams;        // owned
    RZ_HED_Header_t* pendingGoHeader;  // owned
    RZ_Uint8 pendingPrev;
    RZ_Uint8 timerStarted;
    RZ_Uint8 displayFlag;
    RZ_Int16 pendingImageLoads;
    RZ_Uint16 pendingTimerValue;     // tenths kept by a navigation's timer suspension
    RZ_Uint32 mem_segment_general;   // RZ_WML_NO_SEGMENT when none
    RZ_Uint32 mem_segment_card;      // RZ_WML_NO_SEGMENT when none
    const RZ_Wml_Api_t* wml_api;
    RZ_Uint16 entryEventCount;       // 145 once a chain was stopped
};

// String list {head, tail, cursor, memory segment}; nodes {next, text}. The
// record, its nodes and its texts live in one memory segment. The rendering
// walk keeps element handles in it (the item is then a handle).
struct RZ_Wml_ListNode_t {
    RZ_Wml_ListNode_t* next;
    void* text;
};
struct RZ_Wml_List_t {
    RZ_Wml_ListNode_t* head;
    RZ_Wml_ListNode_t* tail;
    RZ_Wml_ListNode_t* cursor;
    RZ_Uint32 segment;
};
