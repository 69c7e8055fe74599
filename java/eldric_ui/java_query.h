// java_confquery_delegApplication: the Java applications' confirmation
// query. It shows a question with a second text below it and two soft keys,
// optionally paged with a page number, and reports which key ended it.
//
// The owner creates it, sends JAVA_QUERY_START (0x7023) with a pointer to a
// JavaQueryRequest (the owner's; the query copies it) and hears one
// JAVA_QUERY_REPORT (0x7024) with a pointer to the 32-bit exit value, sent
// after the panel has been released. JAVA_QUERY_END (0x7022) ends an open
// query with exit value 2 after two ticks (never during the call). Any
// number of queries may exist.
#pragma once

#include <cstdint>

#include "java_deleg.h"
#include "ooc.h"
#include "ucs2.h"

// The query request. Each text is a UI text id or a UCS-2 string.
struct JavaQueryRequest {
    const ucs2_char* question;   // the question
    const ucs2_char* second;     // the text below the question
    const ucs2_char* left;       // the left soft key's text
    const ucs2_char* right;      // the right soft key's text
    std::uint8_t notPaged;       // 0: paged with a page number; other: not paged
    std::uint8_t absorbNumbers;  // 1: number keys are absorbed; other: a number key ends the query
};

// Exit values reported with JAVA_QUERY_REPORT.
constexpr std::uint32_t JAVA_QUERY_EXIT_LEFT = 0;   // left soft key
constexpr std::uint32_t JAVA_QUERY_EXIT_RIGHT = 1;  // right soft key
constexpr std::uint32_t JAVA_QUERY_EXIT_END = 2;    // End, a number key not absorbed, or JAVA_QUERY_END

// Panel commands of the query panels.
enum : std::uint16_t {
    JQ_CMD_QUESTION = 0x93,
    JQ_CMD_LEFT_KEY = 0x94,
    JQ_CMD_RIGHT_KEY = 0x95,
    JQ_CMD_ABSORB = 0x96,
    JQ_CMD_CONTENT = 0x97,
    JQ_CMD_SET_SCROLLBAR_INDEX = 0x98,
    JQ_CMD_DISABLE_SCROLLBAR = 0x9E,
    JQ_CMD_MASK_SCROLLBAR = 0x9F,
    JQ_CMD_SET_SCROLLBAR_MAX_INDEX = 0xA0,
};
// Panel notifications of the query panels.
enum : std::uint16_t {
    PNL_MSG_RSK = 0x90,
    PNL_MSG_OTHER_SKEY = 0x91,
    PNL_MSG_NUMBER_KEY = 0x99,
    PNL_MSG_EXIT = 0x9A,
    PNL_MSG_PREV_PAGE = 0x9B,
    PNL_MSG_NEXT_PAGE = 0x9C,
    PNL_MSG_NUM_PAGES = 0xA1,
};
// The most pages a paged query counts.
constexpr std::uint16_t JAVA_QUERY_MAX_PAGES = 99;

// States of the query's machine.
enum : std::uint8_t {
    JQ_STATE_EXIT = 0,
    JQ_STATE_NOT_SCROLLABLE = 1,
    JQ_STATE_SIGNAL_SEPARATOR = 2,
    JQ_STATE_SCROLLABLE = 3,
    JQ_STATE_SECOND_SEPARATOR = 4,
    JQ_STATE_IDLE = 5,
};

extern const OocClass java_confquery_delegApplication_Class;

// A new query for `owner` (`unused` is not read); null without memory.
void* java_confquery_delegApplication_Create(OocWord unused, void* owner);

// ---- The text widget of the query and wait-note panels ----
// A text of its own (copied from a text id or a string), cut into the pages
// that its zone shows; it pages forwards and backwards with wrapping.
// JAVA_TEXT_SET (text, report): takes a text and, with `report`, tells its
// panel's owner the page count (PNL_MSG_NUM_PAGES, second value).
// JAVA_TEXT_CONTENT (content, report): the same with the text of a content
// record ({count, 0x30040002, text, ...}). JAVA_TEXT_NEXT, JAVA_TEXT_PREV.
constexpr std::uint16_t JAVA_TEXT_SET = 0x7390;
constexpr std::uint16_t JAVA_TEXT_CONTENT = 0x7391;
constexpr std::uint16_t JAVA_TEXT_NEXT = 0x7392;
constexpr std::uint16_t JAVA_TEXT_PREV = 0x7393;
struct WidgetClass;
extern const WidgetClass java_text_widget_class;
// The shown page (1-based) and the page count of such a widget.
std::uint16_t java_text_widget_page(const void* widget);
std::uint16_t java_text_widget_pages(const void* widget);
// The widget's whole text.
const ucs2_char* java_text_widget_text(const void* widget);

// Child widget ids of the query panels.
enum : std::uint16_t { JQ_CHILD_QUESTION = 1, JQ_CHILD_INDEX = 2, JQ_CHILD_TEXT = 3, JQ_CHILD_LEFT = 4, JQ_CHILD_RIGHT = 5 };
// The query panels (paged and unpaged).
struct PANEL_DEFINITION;
extern const PANEL_DEFINITION java_query_panel;
extern const PANEL_DEFINITION java_query_paged_panel;

// ---- Views for tests (the UI task's) ----
// The query's state, current page and page count.
std::uint8_t java_confquery_state(const void* query);
std::uint16_t java_confquery_page(const void* query);
std::uint16_t java_confquery_page_count(const void* query);
