// The energy management's UI application: notes for charging and battery
// events, the charging panel with the battery bars and the charger tone. It
// runs in the UI task.
//
// EmUiMachine is the application's state machine; em_app_uiApplication is
// the PanelApp class around it that turns framework events and messages
// into its inputs and its outputs into requests, notes and panels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel_app.h"

constexpr std::uint8_t EM_UI_RESOURCE_CALL = 0x01;
constexpr std::uint8_t EM_UI_RESOURCE_MTC = 0x15;
constexpr std::uint8_t EM_UI_RESOURCE_EM = 0x17;
constexpr std::uint8_t EM_UI_RESOURCE_TONE = 0x1F;

constexpr std::uint8_t EM_UI_PANEL_A = 1;  // battery bars
constexpr std::uint8_t EM_UI_PANEL_B = 2;  // charging
constexpr std::uint8_t EM_UI_PANEL_C = 3;  // shown in terminal-control state 2

constexpr std::uint8_t EM_UI_NOTE_INFO = 1;
constexpr std::uint8_t EM_UI_NOTE_WARNING = 2;
constexpr std::uint16_t EM_UI_TEXT_CHARGING = 179;
constexpr std::uint16_t EM_UI_TEXT_EMPTY = 180;
constexpr std::uint16_t EM_UI_TEXT_FULL = 181;
constexpr std::uint16_t EM_UI_TEXT_LOW = 182;
constexpr std::uint16_t EM_UI_TEXT_NOT_POSSIBLE = 184;

constexpr std::uint16_t EM_UI_CMD_BARS = 144;
constexpr std::uint16_t EM_UI_CMD_CHARGING = 146;
constexpr std::uint16_t EM_UI_CMD_STOPPED = 147;
constexpr std::uint16_t EM_UI_NOTIFY_C_DONE = 244;

// What the machine does to the outside.
struct EmUiPort {
    virtual ~EmUiPort() = default;
    virtual void request(std::uint8_t resource, const std::uint8_t* bytes, std::size_t length) = 0;
    virtual void charger_tone() = 0;
    virtual void note(std::uint8_t style, std::uint16_t text) = 0;
    virtual void panel_request(std::uint8_t panel) = 0;
    virtual void panel_release() = 0;
    virtual void panel_command(std::uint16_t code, std::uint32_t value) = 0;
    virtual std::uint8_t startup_mode() = 0;
};

class EmUiMachine {
public:
    explicit EmUiMachine(EmUiPort* port) : port_(port) {}

    // 0xC012.
    void start();
    // A message in: key = resource << 8 | message id, the whole payload.
    void message(std::uint16_t key, const std::uint8_t* payload, std::size_t length);
    // The panel server's answers about the panel the machine asked for.
    void panel_opened(std::uint8_t panel);
    void panel_notified(std::uint16_t code);

    std::uint8_t state() const { return state_; }
    std::uint8_t call_flag() const { return call_flag_; }
    std::uint8_t bars() const { return bars_; }
    std::uint8_t terminal_state() const { return mtc_state_; }

private:
    void send(std::uint8_t resource, std::uint8_t id, std::uint8_t a = 0, std::uint8_t b = 0, bool two = false);
    void charger_query();
    void charging_query();
    void bars_query();
    void status_query();
    void call_query();
    void open(std::uint8_t panel);
    void close();
    void common_tail();
    void show();
    void call_event(std::uint8_t in_six, std::uint8_t in_nine);
    void step6(const std::uint8_t* p, std::size_t n);
    void step12(const std::uint8_t* p, std::size_t n);
    void step25();
    void step26();
    void step32(const std::uint8_t* p, std::size_t n);
    void step33();
    void step36(const std::uint8_t* p, std::size_t n);
    void step47(const std::uint8_t* p, std::size_t n);
    void code(std::uint8_t c);

    EmUiPort* port_;
    std::uint8_t state_ = 0;
    std::uint8_t panel_state_ = 0;
    std::uint16_t ch_ = 0;
    std::uint8_t mtc_state_ = 0;
    std::uint8_t startup_mode_ = 0;
    std::uint8_t call_flag_ = 12;
    bool first_query_ = false;
    bool note_flag_ = false;
    std::uint8_t bars_ = 0;
    std::uint8_t call_answer_ = 0;
    std::uint16_t mask_ = 0;
};

// The application class (a PanelApp) and its creation in the running UI
// task under an object number: registered, subscribed and started; the
// start-up mode is read through `startup_mode` (null: 1). Null when it could
// not be registered.
struct em_app_uiApplication;
extern const OocClass em_app_uiApplication_Class;
em_app_uiApplication* em_ui_create(std::uint16_t object, std::uint8_t (*startup_mode)());
EmUiMachine* em_ui_machine(em_app_uiApplication* app);
// The panel life-cycle state (sm_runtime.h) and the panel asked for last.
std::uint8_t em_ui_panel_state(const em_app_uiApplication* app);
std::uint8_t em_ui_wanted_panel(const em_app_uiApplication* app);
