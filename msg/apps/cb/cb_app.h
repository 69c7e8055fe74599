// cbApplication: the phone's cell broadcast application (object 0xDB of
// the UI task's start table, one static instance, never terminated). It
// keeps the service mode (on, off, topic index), the user's topics and
// languages and the SIM's topic ids, tells the SMS server which pages to
// route (through the routing dialog cb_dlgApplication while the service is
// on), receives the pages and shows them: the idle-screen text of immediate
// pages, the new-page soft notification, the class-0 notification and note.
// The cell broadcast menu (items 688 to 701 and 720 of the menu server)
// reports its selections to it; it shows and hides those items.
//
// Everything runs in the UI task. The topic, settings and page records are
// the cell broadcast storage's (cb_mm.h).
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t CB_APP_OBJECT = 0xDB;

// The create function of the start table's entry: the static instance
// constructed with `object` (the owner is ignored: the application has
// none). A second call gives the same instance.
void* cbApplication_create(OocWord object, void* owner);

// Service modes (the settings record's 32-bit value).
constexpr std::uint32_t CB_MODE_ON = 0;
constexpr std::uint32_t CB_MODE_OFF = 1;
constexpr std::uint32_t CB_MODE_INDEX = 2;

// Menu items of the menu server the application drives.
enum : std::uint16_t {
    CB_ITEM_ENTRY = 688,
    CB_ITEM_ON = 689,
    CB_ITEM_OFF = 690,
    CB_ITEM_INDEX = 691,
    CB_ITEM_READ = 693,
    CB_ITEM_LANGUAGES = 694,
    CB_ITEM_TOPIC_LIST = 695,
    CB_ITEM_TOPIC_ADD = 696,
    CB_ITEM_TOPIC_EDIT = 697,
    CB_ITEM_TOPIC_DELETE = 698,
    CB_ITEM_SIM_TOPICS = 699,
    CB_ITEM_SIM_ADD = 700,
    CB_ITEM_SIM_REMOVE = 701,
    CB_ITEM_SERVICE = 720,
};

// The language list: 17 entries (0: all languages), their texts and the
// language codes sent to the SMS server; at most 4 of entries 1 to 16.
constexpr std::uint8_t CB_APP_LANGUAGES = 17;
constexpr std::uint8_t CB_APP_LANGUAGES_MAX = 4;
std::uint16_t cb_app_language_text(std::uint8_t entry);
std::uint8_t cb_app_language_code(std::uint8_t entry);

// Text ids the application shows.
enum : std::uint16_t {
    CB_TXT_ALL_LANGUAGES = 1706,
    CB_TXT_SERVICE_ON = 1709,
    CB_TXT_SERVICE_OFF = 1708,
    CB_TXT_SERVICE_INDEX = 1701,
    CB_TXT_ON_DONE = 1718,
    CB_TXT_INDEX_DONE = 1704,
    CB_TXT_OFF_DONE = 1717,
    CB_TXT_PACKET_INFO = 1059,
    CB_TXT_FAILED = 2317,
    CB_TXT_STOPPED = 1725,
    CB_TXT_NEW_MESSAGE = 1716,
    CB_TXT_CLASS0_NOTIF = 2578,
    CB_TXT_CLASS0_NOTE = 2577,
    CB_TXT_OTHER_NETWORK = 1707,
    CB_TXT_LANG_TITLE = 2063,
    CB_TXT_TOPIC_TITLE = 2033,
    CB_TXT_LIST_PROMPT = 1790,
    CB_TXT_LIST_CHANGED = 2740,
    CB_TXT_TOO_MANY_LANGUAGES = 1053,
    CB_TXT_SAVED_SETTINGS = 2467,
    CB_TXT_NUMBER_PROMPT = 1728,
    CB_TXT_NAME_PROMPT = 1714,
    CB_TXT_CLEAR = 2765,
    CB_TXT_REPLACE_TOPIC = 1064,
    CB_TXT_TOPIC_SAVED = 1724,
    CB_TXT_EDIT_TITLE = 1054,
    CB_TXT_DELETE_TITLE = 1055,
    CB_TXT_SELECT = 2776,
    CB_TXT_BACK = 2731,
    CB_TXT_TOPIC_EDITED = 1726,
    CB_TXT_DELETE_PROMPT = 1063,
    CB_TXT_TOPIC_DELETED = 1727,
    CB_TXT_SIM_PRESENT = 1060,
    CB_TXT_SIM_ADDED = 1721,
    CB_TXT_SIM_REMOVE_PROMPT = 1062,
    CB_TXT_SIM_REMOVED = 1722,
};

// ---- Tests ----

struct cbApplication;
// The static instance once created, else null.
cbApplication* cb_app_instance();
// The wait state, the service mode and the language selection.
std::uint8_t cb_app_state(const cbApplication* app);
std::uint32_t cb_app_mode(const cbApplication* app);
std::uint8_t cb_app_language_count(const cbApplication* app);
std::uint32_t cb_app_language_mask(const cbApplication* app);  // bit n: entry n
// The SIM's topic capacity (at most 15) and the soft notifications up.
std::uint8_t cb_app_sim_capacity(const cbApplication* app);
bool cb_app_class0_shown(const cbApplication* app);
bool cb_app_new_shown(const cbApplication* app);
// The idle-screen text shown now (null: none).
const ucs2_char* cb_app_indicator_text(const cbApplication* app);
// The varek data read from the SIM: the IMSI's last two bytes, the ids and
// the keys (at most 16 kept).
struct CbVarek {
    std::uint8_t imsi_tail[2];
    std::uint8_t loaded;
    std::uint8_t capacity;
    std::uint8_t id_count;
    std::uint8_t key_count;
    std::uint16_t ids[16];
    std::uint16_t keys[16];
};
const CbVarek* cb_app_varek();
// The application's state as at power-on (the instance deregistered and
// forgotten; the next cbApplication_create makes it again). Only between
// the runs of a test program, with nothing of the application running.
void cb_app_forget();
