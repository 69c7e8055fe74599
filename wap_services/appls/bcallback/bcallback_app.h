// bcallbackApplication: hands the text of the browser's current page to the
// text message editor. Started by the browser (0x9810), it first makes sure
// that no circuit-switched data call of the browser still runs: with such a
// bearer it asks the call server for its calls and ends an active data call
// before the editor opens. The editor asks for its content (0x6125); the
// page text comes from the browser application. When the editor closes,
// the browser application gets the screen back.
#pragma once

#include <cstdint>

#include "panel_app.h"

constexpr std::uint16_t BCALLBACK_APP_OBJECT = 0x68;
constexpr std::uint16_t BCALLBACK_APP_START = 0x9810;

// Bearer selectors of the active WAP settings set that are a
// circuit-switched data call.
constexpr std::uint8_t BCALLBACK_BEARER_CSD = 1;
constexpr std::uint8_t BCALLBACK_BEARER_CSD_2 = 240;

enum : std::uint8_t {
    BCALLBACK_IDLE = 0,
    BCALLBACK_CHECKING_CALLS = 1,
    BCALLBACK_ENDING_CALL = 2,
    BCALLBACK_EDITOR_OPEN = 3,
};

struct bcallbackApplication {
    PanelApp base;
    std::uint8_t state;
    void* editor;  // the message editor while it is open
};

extern const OocClass bcallbackApplication_Class;

void bcallbackApplication_create(std::uint16_t object);
bcallbackApplication* bcallbackApplication_get();
