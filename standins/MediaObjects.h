// Stand-in for the media objects of the audio and media services, built on
// the real media object base: MO_create_for_source makes a test media
// object that records every event it gets, keeps its attributes and
// properties, and sends MO_NOTIFY to its client when a test asks for it;
// and the media objects of "Zivov Ovuvud UVOD" that decode pictures with
// the image engine (below). Deleted when the media objects and their
// factory land.
#pragma once

#include <cstdint>
#include <vector>

#include "MO_base.h"
#include "gdi.h"
#include "ooc.h"

// The test media object: a "Media Object" that records every event it
// gets and keeps its attributes and properties as given.
struct TestMediaObject {
    MediaObject base;
    std::uint32_t kind;
    OocWord params[8];
    OocWord properties[16];
    // What the last draw into the object's surface was given.
    std::uint8_t drawn_area[6];   // the WIDGET_RECT bytes
    GDI_CONTEXT drawn_context;
};

// The factory: an object of the kind for the source, its kind written back
// (the stand-in adds 0x100); null for a null source or after
// mo_standin_fail_next. After mo_standin_image_factory(true) the source is
// a content id {number, category}: the factory opens it, and when the
// picture class accepts the source (below) makes an object of that class,
// which takes the source, with the type code written back; otherwise it
// deletes the source and answers null.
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
// MO_ACCEPT_SOURCE to the class (source): the type code of
// mo_image_type_probe (the image engine's format + 14; 11 when more data is
// wanted, 0 when none is found). 0xC003 (no parent, source, type code): the
// object takes the source and reads its data. MO_SET_ATTRIBUTE (1, graphics
// context lock) and MO_ADD_CLIENT are the base's; MO_START: the image
// engine reads the picture's size from its header; MO_GET_PROPERTY with 19
// or 20 answers the width or the height (0 while unknown). MO_DRAW (0,
// area) releases the lock's buffers and decodes the picture with ime_open
// and ime_process into a new buffer of the area's size, the lock's current
// one (released again when the picture is refused); a refused picture goes
// to the client as MO_NOTIFY (44, 0, 1 when out of memory, else 0).
// 0xC005 deletes it with its source.
struct ImageMediaObject {
    MediaObject base;
    std::uint32_t format;  // the image engine's
    std::uint8_t* data;    // the source's bytes, phone heap
    std::uint32_t length;
    std::uint8_t started;
    std::uint16_t width;
    std::uint16_t height;
};

extern const OocClass StandinPicture_Class;  // "Zivov Ovuvud UVOD"

constexpr OocWord MO_FORMAT_NONE = 11;
constexpr OocWord MO_TYPE_FORMAT_BASE = 14;
constexpr OocWord MO_PROPERTY_WIDTH = 19;
constexpr OocWord MO_PROPERTY_HEIGHT = 20;
constexpr OocWord MO_REPORT_ERROR = 44;

// ---- Test view of the image media objects (their events are recorded
// with the others) ----
// Sends the event to the object's client.
void mo_standin_notify(void* object, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3);
// Pictures decoded so far, and image media objects alive.
int mo_standin_decodes();
int mo_standin_image_objects_live();
// The next decode fails as out of memory.
void mo_standin_fail_next_decode();
// From now on the factory makes picture objects of the content ids it gets
// (false: test objects again).
void mo_standin_image_factory(bool on);
