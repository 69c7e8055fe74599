// RZ_MVC_ViewWidget: the widget of the browser panel that puts the browser
// view on the phone display. It owns the phone view, gives it to the
// browser application's shell, and turns the panel's drawing, the phone
// keys and the commands of the application and the shell into calls of the
// view: a box tree, a box to show, an activation, a key, a timer tick.
#pragma once

#include <cstdint>

#include "rz_mvc_ujxview.h"
#include "wgt_core.h"

struct RZ_MVC_ViewWidget {
    DrawableWidget base;
    RZ_MVC_UJXView_t* view;  // owned
};

extern const WidgetClass RZ_MVC_ViewWidget_Class;

// Its events (besides construct, finalise and draw).
enum : std::uint16_t {
    RZ_MVC_VIEWWIDGET_SET_BOX_TREE = 0x4230,      // (pointer to the box-tree pointer)
    RZ_MVC_VIEWWIDGET_SHOW_BOX = 0x4231,          // (box)
    RZ_MVC_VIEWWIDGET_ACTIVATE = 0x4232,
    RZ_MVC_VIEWWIDGET_SAVE_TO_PHONEBOOK = 0x4233,
    RZ_MVC_VIEWWIDGET_SELECT_TAB_ITEM = 0x4234,   // (options-list item id)
    RZ_MVC_VIEWWIDGET_KEY_PRESS = 0x4235,         // (phone key code)
    RZ_MVC_VIEWWIDGET_DIGIT_ACTIVATE = 0x4236,
    RZ_MVC_VIEWWIDGET_KEY_REPEAT = 0x4237,
    RZ_MVC_VIEWWIDGET_KEY_RELEASE = 0x4238,
    RZ_MVC_VIEWWIDGET_TIMER = 0x1A1A,             // (browser timer index)
    // Ours: the panel's label command (label id, value record) to the
    // sibling label of that id.
    RZ_MVC_VIEWWIDGET_SET_LABEL = 0x4239,
};

// The texts of the back key's query when there is no page to go back to.
constexpr std::uint16_t RZ_MVC_VIEWWIDGET_TEXT_QUERY = 0x0C1D;
constexpr std::uint16_t RZ_MVC_VIEWWIDGET_TEXT_YES = 0x0AEB;
constexpr std::uint16_t RZ_MVC_VIEWWIDGET_TEXT_NO = 0x0ACB;
// The keyboard server's resource.
constexpr std::uint8_t RZ_MVC_VIEWWIDGET_KEYBOARD_RESOURCE = 0x0C;

// The key value a digit activates with: the character code itself.
inline std::uint16_t RZ_MVC_ViewWidget_DigitKeyValue(std::uint16_t key) { return key; }
// The key a box let through (the digit that opened it) to the widget
// interface: the editor the box opened types it as its first key.
void RZ_MVC_ViewWidget_SendKey(std::uint16_t keyValue);
// Browser message 414 to the address of dispatcher key 1: 1, or 10 when no
// message can be made.
RZ_Status_t RZ_MVC_ViewWidget_ReportOutOfMemory();
