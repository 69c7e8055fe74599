// The cell broadcast application's reading flows: the read list of the
// topics with stored messages, the openings of the new-message and class-0
// notifications, the message reader with its options (use details, stop
// receiving the topic) and the topic index browser with the saving of
// topics from it. They run as the application's flow CB_FLOW_READ.
#pragma once

#include <cstdint>

#include "ooc.h"

struct cbApplication;

// Menu item 693: the read list (its end sends SM_MenuNotify 693).
void cb_read_list_start(cbApplication* a);
// Key 0x3D on the new-message soft notification (its flag already
// cleared by the application).
void cb_read_new_open(cbApplication* a);
// Key 0x3D on the class-0 soft notification.
void cb_read_class0_open(cbApplication* a);
// Menu item 691 while the mode is the topic index and a page of topic 0 is
// stored: the index browser or the reader over topic 0.
void cb_read_index_start(cbApplication* a);
// The events of a running reading flow: CB_EV_OPTIONS_DONE, 0x8848,
// 0x8845, 0x6126, 0x6127, 0x9085, CB_EV_ROUTING_DONE.
void cb_read_event(cbApplication* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3);
// 0x6125 in any wait state: the current message's text to the use details.
void cb_read_use_details_text(cbApplication* a);
// The reading state freed (the application's state set back).
void cb_read_free(cbApplication* a);

// The index browser (cb_read_index.cpp). Contexts: the topic index item,
// the read list, one topic.
enum : std::uint8_t { CB_INDEX_FROM_ITEM = 0, CB_INDEX_FROM_LIST = 1, CB_INDEX_FROM_TOPIC = 2 };
void cb_index_browse_start(cbApplication* a, std::uint8_t context);
// Its events while it runs; true when the browser took the event.
bool cb_index_browse_event(cbApplication* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3);
void cb_index_browse_free(cbApplication* a);
