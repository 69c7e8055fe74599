// JavaWidget: the place on a panel where a running MIDlet is shown. The
// Java display bridge owns the canvas and copies it to the screen; the
// widget starts the MIDlet on its first draw, sends it the user's keys,
// pauses and resumes it with its panel, asks it to exit and turns every
// message of the Java server about the run into a notification to its
// owner. JavaExec is the widget's endpoint towards the Java server for one
// run; it may outlive the widget until the run has ended.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "java_display.h"
#include "wgt_core.h"

// The launch record named by attribute 0x3023.
struct JAVA_LAUNCH {
    std::uint32_t suite;
    std::uint32_t display;  // the display argument: the soft key count of the display bridge
    std::uint16_t midlet;
};

struct JavaExec;

struct JavaWidget {
    DrawableWidget base;
    const JAVA_LAUNCH* launch;
    std::uint32_t state;
    JavaExec* exec;
    std::uint16_t display;
    std::uint16_t instance;
    std::uint16_t labels[3][17];
    std::uint16_t status[33];
    JAVA_ZONE zones[4];
};

using JavaExecCallback = void (*)(void* owner, std::uint8_t* message);

struct JavaExec {
    ConnLayer base;
    void* owner;
    JavaExecCallback callback;
    std::uint8_t run_ended;
    std::uint8_t released;
};

extern const WidgetClass JavaWidget_Class;
extern const OocClass JavaExec_Class;

// Widget states.
constexpr std::uint32_t JAVA_CREATED = 0;
constexpr std::uint32_t JAVA_START_SENT = 1;
constexpr std::uint32_t JAVA_DISPLAY_STARTED = 2;
constexpr std::uint32_t JAVA_RUNNING = 3;
constexpr std::uint32_t JAVA_SHOWN = 4;
constexpr std::uint32_t JAVA_EXITING = 5;
constexpr std::uint32_t JAVA_ENDED = 6;

// Events.
constexpr std::uint16_t JAVA_KEY = 0x8461;     // (kind 0 press, 1 repeat, else release; key record)
constexpr std::uint16_t JAVA_IGNORE = 0x8462;
constexpr std::uint16_t JAVA_EXIT = 0x8463;    // (close flag, value)

// Attributes.
constexpr std::uint16_t ATTR_JAVA_LAUNCH = 0x3023;

// The Java server's link address.
constexpr std::uint16_t JAVA_SERVER_ADDRESS = 0x0052;
constexpr std::uint8_t JAVA_RESOURCE = 0xE1;

// Notifications to the owner.
constexpr std::uint16_t JAVA_NOTE_START_SENT = 36;
constexpr std::uint16_t JAVA_NOTE_FAILED = 37;
constexpr std::uint16_t JAVA_NOTE_STARTED = 38;
constexpr std::uint16_t JAVA_NOTE_ZONE = 39;
constexpr std::uint16_t JAVA_NOTE_SOFT_KEY = 40;
constexpr std::uint16_t JAVA_NOTE_STATUS = 41;
constexpr std::uint16_t JAVA_NOTE_INDICATORS = 42;
constexpr std::uint16_t JAVA_NOTE_VALUE = 43;
constexpr std::uint16_t JAVA_NOTE_EXIT_CODE = 44;
constexpr std::uint16_t JAVA_NOTE_EXIT_TEXTS = 45;
constexpr std::uint16_t JAVA_NOTE_ENDED = 46;
constexpr std::uint16_t JAVA_NOTE_EXIT_REFUSED = 51;

// The MIDP key code of a phone key; false when the key has none.
bool JavaWidget_MapKey(std::uint16_t key, std::int32_t* midp);

// Whether a message from the Java server holds every field and text its id
// reads (n: the payload's length).
bool JavaWidget_MessageFits(const std::uint8_t* payload, std::uint32_t n);

// Handles one message of the Java server (frees it).
void JavaWidget_HandleMessage(void* widget, std::uint8_t* message);

JavaExec* JavaExec_Create(void* owner, JavaExecCallback callback);
void JavaExec_Release(JavaExec** exec);
