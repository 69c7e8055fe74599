// PictureViewer: shows the images of the current browser page one at a
// time, full screen, with previous and next. The browser's application
// services hand it every image of a page while the page is built; the
// browser application starts it when the user asks to view the images.
// One explicit state machine (states 0 to 5, internal events 0 to 9).
#pragma once

#include <cstdint>

#include "wap_companions.h"
#include "opt_app.h"
#include "panel.h"
#include "panel_app.h"

constexpr std::uint16_t PICTURE_VIEWER_OBJECT = 0x66;

// Events it takes from the browser.
constexpr std::uint16_t PICTURE_VIEWER_OPEN = 0x7220;   // a new page (value, value)
constexpr std::uint16_t PICTURE_VIEWER_VALUE = 0x7237;  // an image of the page (const PicviewImage*)
constexpr std::uint16_t PICTURE_VIEWER_OWNER = 0x4360;  // start (1, browser application)

// Texts.
enum : std::uint16_t {
    PICVIEW_TXT_TITLE = 0x0505,
    PICVIEW_TXT_LABEL = 0x0506,
    PICVIEW_TXT_NEXT = 0x051C,
    PICVIEW_TXT_PREVIOUS = 0x0520,
    PICVIEW_TXT_BACK = 0x0AAB,
    PICVIEW_TXT_SELECT = 0x0AD8,
};

// Commands of its panel and the notifications the panel sends.
constexpr std::uint16_t PICVIEW_CMD_IMAGE = 149;   // (image record, panel value)
constexpr std::uint16_t PICVIEW_CMD_LABEL = 150;   // (label parameters)
constexpr std::uint16_t PICVIEW_CMD_SINGLE = 154;  // one image only: no navigation
constexpr std::uint16_t PICVIEW_NTF_PREVIOUS = 152;
constexpr std::uint16_t PICVIEW_NTF_NEXT = 153;
constexpr std::uint16_t PICVIEW_NTF_OPTIONS = 144;
constexpr std::uint16_t PICVIEW_NTF_BACK = 145;
constexpr std::uint16_t PICVIEW_NTF_END = 148;

// The options list's flags.
constexpr std::uint32_t PICVIEW_OPTIONS_FLAGS = 0xC408;

// States.
enum : std::uint16_t {
    PICVIEW_IDLE = 0,
    PICVIEW_OPENING = 1,
    PICVIEW_SHOWING = 2,
    PICVIEW_OPTIONS = 3,
    PICVIEW_CLOSING_TO_END = 4,
    PICVIEW_CLOSING_TO_TURN = 5,
};

// Internal events.
enum : std::uint8_t {
    PICVIEW_EV_PREVIOUS = 0,
    PICVIEW_EV_NEXT = 1,
    PICVIEW_EV_OPTIONS_KEY = 2,
    PICVIEW_EV_START = 3,
    PICVIEW_EV_OPENED = 4,
    PICVIEW_EV_BACK = 5,
    PICVIEW_EV_END = 6,
    PICVIEW_EV_OPTIONS = 7,
    PICVIEW_EV_OPTIONS_LEFT = 8,
    PICVIEW_EV_CLOSED = 9,
};

// The record the image command hands the panel.
struct PicviewImageRecord {
    std::uint32_t count;      // 5
    std::uint32_t attribute;  // 0x30190002
    PicviewBlockHeader* image;
    std::uint32_t first;      // 0xC0310001
    std::uint32_t second;     // 0xC0120001
};

struct PictureViewer {
    PanelApp base;
    void* requester;
    PicviewImageList list;
    PicviewImageTable* table;
    std::uint16_t index;
    std::uint16_t count;
    PicviewImageRecord* record;
    OptListDelegStart* options;
    void* listDialog;  // the options list while it is up
    std::uint16_t optionItems[2];  // the text ids of the items offered
    std::uint32_t panelValue;
    std::uint16_t state;
};

extern const OocClass PictureViewer_Class;
extern const PANEL_DEFINITION picview_panel;

// Start-table creation under object number 0x66.
void PictureViewer_Create(std::uint16_t object);
PictureViewer* PictureViewer_Instance();
// Runs the machine on an internal event.
void PictureViewer_Event(PictureViewer* a, std::uint8_t event);

// Called with every panel command the viewer sends (tests watch it).
extern void (*picview_command_observer)(std::uint16_t code, OocWord a1, OocWord a2);
