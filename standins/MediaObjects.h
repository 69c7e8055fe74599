// Stand-in for the media objects of the audio and media services:
// MO_create_for_source makes a test media object that records every event
// it gets, keeps its parameters and properties, and sends a report 0x801F
// to its client when a test asks for it; and the media objects of
// "Zivov Ovuvud UVOD" that decode pictures with the image engine (below).
// Deleted when the media objects land.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi.h"
#include "ooc.h"

// What every media object starts with.
struct MediaObject {
    const OocClass* cls;
    void* client;                 // receives the reports (0x801F)
    GDI_DISPLAY* display;         // the object's display
    std::uint8_t own_context;     // 1: it draws into its client's drawing context
    std::uint8_t byte_c08c;
    std::uint8_t byte_c08b;
    std::uint32_t kind;
    OocWord params[8];
    OocWord properties[16];
    // What the last draw into the object's display was given.
    std::uint8_t drawn_area[6];   // the WIDGET_RECT bytes
    GDI_CONTEXT drawn_context;
};

// Media object events.
constexpr std::uint16_t MO_DRAW = 0x8010;
constexpr std::uint16_t MO_COMMAND_1 = 0x8011;
constexpr std::uint16_t MO_COMMAND_2 = 0x8012;
constexpr std::uint16_t MO_SET_PARAM = 0x8013;  // a1 index, a2 value
constexpr std::uint16_t MO_KEY = 0x8016;
constexpr std::uint16_t MO_ATTACH = 0x8017;
constexpr std::uint16_t MO_DETACH = 0x8018;
constexpr std::uint16_t MO_REPORT = 0x801F;     // to the client: (code, a, b)
constexpr std::uint16_t MO_DETAILS = 0x801A;
constexpr std::uint16_t MO_SET_PROPERTY = 0x8021;
constexpr std::uint16_t MO_GET_PROPERTY = 0x8022;
constexpr std::uint16_t MO_COMMAND_3 = 0x8023;
constexpr std::uint16_t MO_DRAW_IN_PLACE = 0x8026;

// The factory: an object of the kind for the source, its kind written back
// (the stand-in adds 0x100); null for a null source or after
// mo_standin_fail_next.
void* MO_create_for_source(std::uint32_t* kind, const void* source);

extern const OocClass TestMediaObject_Class;

// ---- Test view ----
struct MediaCall {
    const void* object;
    std::uint16_t event;
    OocWord a1, a2, a3;
};
std::vector<MediaCall> mo_standin_calls();
void mo_standin_reset();
void mo_standin_fail_next();
// Objects created from now on draw into their client's context.
void mo_standin_own_context(bool on);
// Makes the object report (code, a, b) to its client.
void mo_standin_report(void* object, OocWord code, OocWord a, OocWord b);
// Objects alive.
int mo_standin_live();

// ---- "Zivov Ovuvud UVOD": media objects over the image engine ----
//
// 0x8015 to the class (source): the format the image engine's signature
// detection finds (its source kind), 11 when it finds none. 0xC003 (no
// parent, source, format): the object takes the source and reads its data.
// 0x8013 (1, graphics context lock) sets the lock it draws into (attached
// with mode 1 until another one is set or the object goes); 0x8017
// (observer); 0x8011 starts it: the image engine
// reads the picture's size from its header; 0x8022 with 19 or 20 answers
// the width or the height (0 while unknown). 0x8010 (0, area) releases the
// lock's buffers and decodes the picture with ime_open and ime_process into
// a new buffer of the area's size, the lock's current one (released again
// when the picture is refused); a refused picture goes to the
// observer as 0x801F (44, 0, 1 when out of memory, else 0). 0xC005 deletes
// it with its source.
struct CM_Source;
struct LockGDIContext;

struct ImageMediaObject {
    const OocClass* cls;
    CM_Source* source;  // owned
    std::uint32_t format;
    std::uint8_t* data;  // the source's bytes, phone heap
    std::uint32_t length;
    LockGDIContext* context;  // attached
    std::uint8_t started;
    void* observer;
    std::uint16_t width;
    std::uint16_t height;
};

extern const OocClass ZivovOvuvudUVOD_Class;  // "Zivov Ovuvud UVOD"

constexpr std::uint16_t MO_GET_FORMAT = 0x8015;
constexpr std::uint16_t MO_NEW_CONTENT = 0xC01B;
constexpr OocWord MO_FORMAT_NONE = 11;
constexpr OocWord MO_PARAM_OUTPUT = 1;
constexpr OocWord MO_PROPERTY_WIDTH = 19;
constexpr OocWord MO_PROPERTY_HEIGHT = 20;
constexpr OocWord MO_REPORT_ERROR = 44;

// ---- Test view of the image media objects (their events are recorded
// with the others) ----
// Sends the event to the object's observer.
void mo_standin_notify(void* object, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3);
// Pictures decoded so far, and image media objects alive.
int mo_standin_decodes();
int mo_standin_image_objects_live();
// The next decode fails as out of memory.
void mo_standin_fail_next_decode();
