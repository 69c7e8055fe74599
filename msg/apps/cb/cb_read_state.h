// The reading flows' state of the cell broadcast application: a block
// allocated when a reading flow starts and freed when it ends.
#pragma once

#include <cstdint>

#include "cb_lib.h"
#include "smsread.h"
#include "sms_ui_params.h"
#include "ucs2.h"

// Kinds of list.
enum : std::uint8_t { CB_LIST_UNREAD = 0, CB_LIST_CLASS0 = 1, CB_LIST_ALL = 2 };
// Where the reader was started from: it decides where the reader's end
// goes.
enum : std::uint8_t { CB_READ_FROM_LIST = 0, CB_READ_FROM_CLASS0 = 1, CB_READ_FROM_OTHER = 2 };
// What the options list shown is.
enum : std::uint8_t { CB_OPTS_READ_LIST = 1, CB_OPTS_READER = 2, CB_OPTS_INDEX = 3 };

constexpr std::uint8_t CB_INDEX_DEPTH_MAX = 3;
constexpr std::uint16_t CB_READ_MARKS = 255;

// One level of the index path: the topic whose index message holds the
// level, the item chosen at the level, the leading letters of the line that
// opened it (empty at the root and for a level of its own message).
struct CbIndexNode {
    std::uint16_t topic;
    std::uint16_t chosen;
    ucs2_char* name;
    CbIndexNode* parent;
};

struct CbBrowseState {
    CbTopicList topics;
    CbTopicList messages;
    std::uint16_t current_topic;
    std::uint16_t current_message;
    std::uint8_t current_page;
    std::uint8_t list_kind;    // CB_LIST_*
    std::uint8_t page_present;
    ucs2_char* title;
    CbIndexNode* path;         // the top node
    std::uint8_t depth;        // nodes below the root
    CbIndexList* items;        // the shown index level's lines
    // ---- the flows' own ----
    std::uint8_t read_from;      // CB_READ_FROM_*
    std::uint8_t from_menu;      // the read list came from item 693
    std::uint8_t options_kind;   // CB_OPTS_*
    std::uint8_t udd_from_options;  // use details started from the reader options
    std::uint8_t index_running;
    std::uint8_t index_context;  // CB_INDEX_FROM_*
    std::uint8_t index_again;    // the level is shown again after back
    std::uint8_t reader_position;
    std::uint8_t item_count;                      // messages in the reader
    std::uint8_t item_message[CB_TOPIC_LIST_MAX];  // reader item -> message list index
    std::uint8_t waiting_routing;  // a routing update runs for the flow
    ItemList* item_list;
    SmsreadListParams request;
    ucs2_char* list_texts[CB_TOPIC_LIST_MAX];  // read list and index list item texts
    std::uint8_t list_count;
};

// The read marks of the reader shown: entry i is message i of the reader.
struct CbReadMark {
    std::int16_t code;  // -1 none
    std::uint8_t shown;
};
CbReadMark* cb_read_marks();
