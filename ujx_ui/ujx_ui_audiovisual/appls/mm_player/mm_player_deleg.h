// mm_player_delegApplication: the shared media player of the phone's
// applications. An owner creates it with mm_player_delegApplication_Create
// (owner) and starts it with MMP_START_REQ and a request it fills; the
// player panel shows one media item (its media widget plays the media
// object), lets the user play, pause, stop and mute it, offers the owner's
// options for the item and reports back what the user chose.
//
// To the owner: MMP_END_IND (a1 MmPlayerResult*, the player's), then
// MMP_CLOSED_IND once the player has gone, always last. MMP_SELECT_IND (a1
// MmPlayerResult*, which passes to the owner) keeps the player: the owner
// answers with MMP_UPDATE_REQ or MMP_CANCEL_REQ.
//
// The player registers with the volume application (VVOL_LISTENER_ADD) for
// the shared mute flag while it runs, and stops playback on the call
// server's indications 0x05 and 0x53.
#pragma once

#include <cstdint>

#include "cm_source.h"
#include "fs.h"
#include "ooc.h"
#include "ucs2.h"

// Events from the owner.
constexpr std::uint16_t MMP_CANCEL_REQ = 0x96C0;  // no arguments
constexpr std::uint16_t MMP_UPDATE_REQ = 0x96C1;  // a1 MmPlayerRequest* (copied)
constexpr std::uint16_t MMP_START_REQ = 0x96C2;   // a1 MmPlayerRequest* (copied)
// Events to the owner.
constexpr std::uint16_t MMP_END_IND = 0x96C3;     // a1 MmPlayerResult* (the player's)
constexpr std::uint16_t MMP_SELECT_IND = 0x96C4;  // a1 MmPlayerResult* (the owner's)
constexpr std::uint16_t MMP_CLOSED_IND = 0x96C5;  // no arguments
constexpr std::uint16_t MMP_TERMINATE = 0x8460;

// Request flags.
constexpr std::uint16_t MMP_FLAG_RESULT_ON_ERROR = 0x01;  // errors end with a result, no notes
constexpr std::uint16_t MMP_FLAG_170_OFF = 0x02;
constexpr std::uint16_t MMP_FLAG_171_OFF = 0x04;
constexpr std::uint16_t MMP_FLAG_178_ON = 0x08;
constexpr std::uint16_t MMP_FLAG_ALT_LAYOUT = 0x10;
constexpr std::uint16_t MMP_FLAG_OPTION_1024 = 0x20;

// Preselections.
constexpr std::int8_t MMP_PRESELECT_NONE = -1;
constexpr std::int8_t MMP_PRESELECT_EXTRA = -2;

// What the owner fills (the player copies it). Exactly one of
// media_source and media_object is set. Texts are text references (TEXT_ID)
// or UCS-2 strings that live while the player does.
struct MmPlayerRequest {
    const CM_SourceId* media_source;  // handed to the panel's media widget, which makes the object
    void* media_object;             // an existing media object
    const ucs2_char* first_line;
    const ucs2_char* second_line;   // shown until the elapsed time replaces it
    const ucs2_char* extra_item;    // an optional first option
    const ucs2_char* title;         // null: text 2731
    const ucs2_char* const* items;  // item_count options
    std::uint16_t media_kind;       // panel command 165
    std::uint16_t interval;         // mode 1's interval
    std::uint16_t flags;            // MMP_FLAG_*
    std::int8_t preselection;       // MMP_PRESELECT_*, or an item index
    std::uint8_t mode;              // 0 to 4
    std::uint8_t options_byte;      // the options list's verb mode
    std::uint8_t item_count;        // with the extra item at most 30 in all
    std::uint8_t value_177;
    std::uint8_t value_176;
};

// Result types.
constexpr std::uint8_t MMP_RESULT_INVALID = 0;
constexpr std::uint8_t MMP_RESULT_OPTIONS_OTHER = 2;
constexpr std::uint8_t MMP_RESULT_EXTRA_ITEM = 3;
constexpr std::uint8_t MMP_RESULT_ERROR = 9;
constexpr std::uint8_t MMP_RESULT_ERROR_2 = 10;
constexpr std::uint8_t MMP_RESULT_ITEM = 11;

struct MmPlayerResult {
    std::uint32_t zero;
    std::uint8_t type;   // MMP_RESULT_* or an exit code of the panel
    std::uint8_t index;  // the chosen item for MMP_RESULT_ITEM, else 0
    std::uint8_t reserved[2];
};
static_assert(sizeof(MmPlayerResult) == 8);

// Creates the player for owner; null without memory.
void* mm_player_delegApplication_Create(void* owner);
// For an owner that goes before the player has closed (then with
// MMP_CANCEL_REQ): the player sends it nothing more and lets go of the
// texts and the content of its request (its panel shows its own title).
void mm_player_delegApplication_Disown(void* player);

extern const OocClass mm_player_delegApplication_Class;

// The number of media entries among a folder's children (not recursive).
std::uint32_t media_folder_count_get(fs_id folder);

// ---- The player panel ----

// Panel commands the player sends and notifications it takes.
enum : std::uint16_t {
    MMP_NTF_NOTE_DONE = 65,
    MMP_NTF_RESYNC = 144,
    MMP_CMD_OPTIONS_DONE = 145,
    MMP_CMD_OPTIONS_OPEN = 146,
    MMP_CMD_LAYOUT_147 = 147,
    MMP_CMD_LAYOUT_148 = 148,
    MMP_CMD_EXTRA_TEXT = 149,
    MMP_CMD_SELECT_150 = 150,
    MMP_CMD_SELECT_151 = 151,
    MMP_CMD_FIRST_LINE = 152,
    MMP_CMD_SECOND_LINE = 153,
    MMP_CMD_LAYOUT_154 = 154,
    MMP_CMD_LAYOUT_155 = 155,
    MMP_CMD_LAYOUT_156 = 156,
    MMP_CMD_LAYOUT_157 = 157,
    MMP_CMD_SETUP_DONE = 158,
    MMP_CMD_KEEP_ALIVE = 159,
    MMP_CMD_PLAY = 160,       // (0, ..) stops playback; (1, 1) lets it start
    MMP_CMD_161 = 161,
    MMP_CMD_ASK_OBJECT = 162,
    MMP_CMD_SETUP_END = 163,
    MMP_CMD_SOURCE = 164,
    MMP_CMD_MEDIA_KIND = 165,
    MMP_CMD_OBJECT = 166,
    MMP_CMD_MUTE_SYNC = 167,
    MMP_CMD_MUTE_ON = 168,
    MMP_CMD_MUTE_OFF = 169,
    MMP_CMD_170 = 170,
    MMP_CMD_171 = 171,
    MMP_CMD_TITLE = 172,
    MMP_CMD_173 = 173,
    MMP_CMD_PROGRESS_ON = 174,
    MMP_CMD_PROGRESS_OFF = 175,
    MMP_CMD_PROGRESS_MAX = 176,
    MMP_CMD_PROGRESS_177 = 177,
    MMP_CMD_178 = 178,
    MMP_CMD_INTERVAL = 179,
    MMP_CMD_180 = 180,
    MMP_CMD_181 = 181,
    MMP_NTF_EXIT = 182,
    MMP_NTF_OPTIONS = 183,
    MMP_NTF_OBJECT = 184,
    MMP_NTF_MUTE = 185,
    MMP_NTF_ERROR = 186,
    MMP_NTF_STOP = 188,
    MMP_NTF_PLAY = 189,
    MMP_NTF_POSITION = 190,
    MMP_NTF_EXIT_2 = 191,
};
// The panel: the title in the strip, the media widget, the first line, a
// progress bar and the time line, over the shared soft keys.
constexpr std::uint16_t MMP_LAYOUT = 0x1D9;
constexpr std::uint16_t MMP_CHILD_TITLE = 1;
constexpr std::uint16_t MMP_CHILD_MEDIA = 2;
constexpr std::uint16_t MMP_CHILD_FIRST_LINE = 3;
constexpr std::uint16_t MMP_CHILD_PROGRESS = 4;
constexpr std::uint16_t MMP_CHILD_TIME = 5;
constexpr std::uint16_t MMP_CHILD_FEED = 6;

struct PANEL_DEFINITION;
extern const PANEL_DEFINITION mm_player_panel;
