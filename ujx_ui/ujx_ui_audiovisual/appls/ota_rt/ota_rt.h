// ota_rtApplication: ringing tones received over the air. A tone comes as a
// WDP datagram on port 5505, as the PC link's ringing-tone message (0x000D)
// or as content the content dispatcher hands over for the ringing-tone and
// MIDI media types. The user is alerted (the default tone of tone type 3
// and a soft notification), then chooses from an options list: Play
// previews the tone through the tone server, Save hands it to the file save
// dialog, Discard drops it.
//
// One instance lives in the UI task from start-up (start table, object
// OTA_RT_OBJECT); it is never deleted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cm_source.h"
#include "gen_app.h"
#include "ota_rt_unpack.h"
#include "ooc.h"
#include "ucs2.h"
#include "ui_types.h"


constexpr std::uint16_t OTA_RT_OBJECT = 0xD2;

// The WDP port the tones arrive on, and the name registered once bound.
constexpr std::uint16_t OTA_RT_PORT = 5505;
constexpr std::uint32_t OTA_RT_NAME = 0xFF06E1;

// ---- States ----
enum : std::uint8_t {
    OTA_RT_STATE_CREATED = 0,
    OTA_RT_STATE_BINDING,
    OTA_RT_STATE_IDLE,
    OTA_RT_STATE_ACKNOWLEDGING,
    OTA_RT_STATE_NOTIFIED,
    OTA_RT_STATE_CONTENT_QUERY,
    OTA_RT_STATE_OPTIONS,
    OTA_RT_STATE_OPTIONS_INTERRUPTED,
    OTA_RT_STATE_OPTION_CHOSEN,
    OTA_RT_STATE_DISCARD_QUERY,
    OTA_RT_STATE_PREVIEW_STARTING,
    OTA_RT_STATE_PREVIEWING,
    OTA_RT_STATE_SAVE_STARTED,
    OTA_RT_STATE_SAVING,
    OTA_RT_STATE_RELEASING,
    OTA_RT_STATE_DISPATCHING,
};

// How the tone in hand arrived.
enum : std::uint8_t { OTA_RT_PATH_NONE = 0, OTA_RT_PATH_MESSAGE = 1, OTA_RT_PATH_CONTENT = 2 };

// ---- Texts ----
constexpr std::uint16_t OTA_RT_TXT_CALL_ACTIVE = 633;
constexpr std::uint16_t OTA_RT_TXT_PREVIEW_TITLE = 924;
constexpr std::uint16_t OTA_RT_TXT_SAVE_TITLE = 925;
constexpr std::uint16_t OTA_RT_TXT_NOT_PLAYED = 947;
constexpr std::uint16_t OTA_RT_TXT_NOT_SAVED = 2357;
constexpr std::uint16_t OTA_RT_TXT_DISCARD = 2358;
constexpr std::uint16_t OTA_RT_TXT_DISCARD_QUERY = 2359;
constexpr std::uint16_t OTA_RT_TXT_DISCARDED = 2360;
constexpr std::uint16_t OTA_RT_TXT_LIST_TITLE = 2361;
constexpr std::uint16_t OTA_RT_TXT_PLAY = 2364;
constexpr std::uint16_t OTA_RT_TXT_RINGING_TONE = 2365;
constexpr std::uint16_t OTA_RT_TXT_SAVE = 2367;
constexpr std::uint16_t OTA_RT_TXT_RECEIVED = 2369;
constexpr std::uint16_t OTA_RT_TXT_BACK = 2731;
constexpr std::uint16_t OTA_RT_TXT_EXIT = 2746;
constexpr std::uint16_t OTA_RT_TXT_QUERY = 2768;
constexpr std::uint16_t OTA_RT_TXT_SELECT = 2776;

// ---- Panel and soft notification codes ----
constexpr std::uint8_t OTA_RT_SOFT_NOTIF_PRIORITY = 25;
constexpr std::uint16_t OTA_RT_NTF_SHOWN = 58, OTA_RT_NTF_DROP = 60, OTA_RT_NTF_SHOW = 61, OTA_RT_NTF_DISCARD = 62;
constexpr std::uint16_t OTA_RT_NTF_END = 144, OTA_RT_NTF_STOP = 146, OTA_RT_NTF_LEAVE = 244, OTA_RT_NTF_BACK = 254,
                        OTA_RT_NTF_OK = 258;
constexpr std::uint16_t OTA_RT_CMD_CONTENT = 145, OTA_RT_CMD_TITLE = 148, OTA_RT_CMD_TEXT = 249,
                        OTA_RT_CMD_RIGHT = 252, OTA_RT_CMD_LEFT = 257;

// ---- The file save request (FILE_SAVE_DELEG_START) ----
constexpr std::uint32_t OTA_RT_SAVE_KIND = 0x00010002;
constexpr std::uint32_t OTA_RT_SAVE_RINGING_TONE = 0x00040006;
constexpr std::uint32_t OTA_RT_SAVE_OTHER = 0x00040005;
// 28 bytes in the phone's own layout; here the two references are
// pointer-sized.
struct OtaRtSaveRequest {
    const CM_SourceId* source;  // the id of the tone's data source
    std::uint32_t kind;         // OTA_RT_SAVE_KIND
    std::uint32_t reserved1;    // 0
    const ucs2_char* title;     // a copy of the title
    std::uint32_t reserved2;    // 0
    std::uint32_t media_type;   // OTA_RT_SAVE_RINGING_TONE or OTA_RT_SAVE_OTHER
    std::uint8_t bytes[4];      // 6, 0, 0, 1
};

// ---- The application ----

struct ota_rtApplication {
    GenApp g;
    SM_StateStackN<4> stack;
    std::uint16_t object;
    std::uint8_t state;  // OTA_RT_STATE_*
    std::uint8_t path;   // OTA_RT_PATH_*
    std::uint8_t wdp_handle;
    std::uint8_t another_waiting;
    std::uint8_t no_title;
    std::uint8_t title_copied;  // the title is a copy of a default text
    std::uint8_t ringtone;      // content of the ringing-tone media type
    std::uint8_t key;           // of the dispatch indication
    std::uint8_t selected;
    std::uint8_t last_stop;     // 3 the alert, 12 the list
    std::uint8_t notif_shown;
    std::uint8_t preview_open;
    std::uint8_t tune_type;
    std::uint16_t tune_handle;
    std::uint32_t save_status;
    std::uint8_t* data;  // received data (message path)
    std::uint32_t data_length;
    std::uint8_t* record;  // the codec's result block
    ucs2_char* title;
    CM_Source* content;  // the dispatched content
    CM_Source* preview;  // over the RAM source of a preview or save
    OtaRtSaveRequest* save;
    ucs2_char* note_text;
    ucs2_char* notif_text;
    void* list_dialog;
    void* save_dialog;
    AttrWord notif_attrs[4];
    AttrWord note_attrs[4];
};

extern const OocClass ota_rtApplication_Class;

// Creates the one instance under `object` (once) and returns it.
void* ota_rtApplication_create(std::uint16_t object);
// The UI task's start-table entry.
void ota_rtApplication_start_entry(std::uint16_t object);

// ---- What tests read (the UI task's) ----
ota_rtApplication* ota_rt_instance();
// Forgets the instance (the next create makes a new one).
void ota_rt_forget_for_test();
