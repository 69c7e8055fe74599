// colour_ondApplication: what the idle screen shows of the network
// operator. The operator's names from the network server and the service
// provider name from the SIM become two lines of soft indications (ids 100
// and 106), or a stored operator logo (id 102) takes their place while the
// SIM's home network is the one it was stored for. It also serves the
// settings menu item 1632 with its choices 1633 (logo on) and 1634 (off).
#pragma once

#include <cstdint>

#include "panel_app.h"
#include "sm_runtime.h"

constexpr std::uint16_t COLOUR_OND_APP_OBJECT = 0xC4;

// Menu items of the logo setting.
constexpr std::uint16_t COLOUR_OND_ITEM = 1632;
constexpr std::uint16_t COLOUR_OND_ITEM_ON = 1633;
constexpr std::uint16_t COLOUR_OND_ITEM_OFF = 1634;

// Texts: the confirmation notes, the information notes and the item's
// subtitle.
constexpr std::uint16_t COLOUR_OND_TXT_SAVED_ON = 914;
constexpr std::uint16_t COLOUR_OND_TXT_SAVED_OFF = 915;
constexpr std::uint16_t COLOUR_OND_TXT_NO_LOGO = 916;
constexpr std::uint16_t COLOUR_OND_TXT_NETWORK_NAME = 917;
constexpr std::uint16_t COLOUR_OND_TXT_OFF = 918;
constexpr std::uint16_t COLOUR_OND_TXT_ON = 919;

// Soft indications.
constexpr std::uint16_t COLOUR_OND_IND_LINE_A = 100;
constexpr std::uint16_t COLOUR_OND_IND_LOGO = 102;
constexpr std::uint16_t COLOUR_OND_IND_LINE_B = 106;

// The non-volatile data server's option of the logo.
constexpr std::uint8_t COLOUR_OND_OPTION = 231;

// Wait states.
constexpr std::uint8_t COLOUR_OND_WAIT_HOME = 1;
constexpr std::uint8_t COLOUR_OND_WAIT_NAMES = 2;
constexpr std::uint8_t COLOUR_OND_WAIT_OPTION = 3;
constexpr std::uint8_t COLOUR_OND_WAIT_PROVIDER = 5;
constexpr std::uint8_t COLOUR_OND_WAIT_SERVICES = 6;
constexpr std::uint8_t COLOUR_OND_IDLE = 10;

constexpr unsigned COLOUR_OND_LINE_CHARS = 64;  // a line's characters, terminator included
constexpr unsigned COLOUR_OND_DISPLAY_BYTES = 52;

// The logo record that soft indication 102 shows.
struct ColourOndLogo {
    std::uint32_t value;
    std::uint16_t flag;  // 1 while the logo applies, else 0xFFFF
};

struct colour_ondApplication {
    PanelApp base;
    SM_StateStackN<3> stack;
    std::uint8_t home[3];
    std::uint32_t picture;      // option 231: 0 none
    std::uint8_t on_off;        // 0 on, 0xFF off
    std::uint8_t stored[3];     // the network code the logo was stored for
    std::uint8_t display[COLOUR_OND_DISPLAY_BYTES];
    std::uint16_t* long_name;   // allocated, zero-terminated
    std::uint16_t* short_name;  // at most 10 characters
    std::uint16_t* extra_name;  // from entries of type 10
    std::uint16_t* provider;    // the service provider name, at most 15 characters
    std::uint8_t condition;     // the provider name's display condition
    std::uint8_t names_valid;
    std::uint8_t name_status_1;  // the network-name status is 1
    std::uint8_t logo_on;
    std::uint8_t match;
    std::uint8_t line_b_shown;
    std::uint8_t line_a_shown;
    std::uint8_t logo_shown;
    std::uint8_t wait;
    std::uint8_t menu_idle;
};

extern const OocClass colour_ondApplication_Class;

// What the idle screen reads through the soft indications.
extern std::uint16_t colour_ond_line_a[COLOUR_OND_LINE_CHARS];
extern std::uint16_t colour_ond_line_b[COLOUR_OND_LINE_CHARS];
extern ColourOndLogo colour_ond_logo;

void colour_ondApplication_create(std::uint16_t object);
colour_ondApplication* colour_ondApplication_get();

// ---- The environment, replaceable for tests ----
struct ColourOndPorts {
    std::uint16_t (*register_object)(void* object, std::uint16_t number);
    void (*subscribe)(void* object);
    // The request to the resource's server (the message is handed over).
    void (*send)(std::uint8_t resource, void* sender, std::uint8_t* message);
    std::uint8_t (*language)();
};
extern const ColourOndPorts colour_ond_ports_phone;
void colour_ond_ports_use(const ColourOndPorts* ports);
