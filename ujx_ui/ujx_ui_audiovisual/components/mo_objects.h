// The media objects of sound and picture content and their factory.
//
// MO_create_for_source opens the content source of a content id and makes
// the media object of the first class that takes it. Every class below
// derives from "Media Object" (MO_base.h) and answers MO_ACCEPT_SOURCE
// (source, type code) with one of the type codes here.
#pragma once

#include <cstdint>

#include "cm_source.h"
#include "ooc.h"

// Type codes: class query answers and the third construct argument.
enum : std::uint32_t {
    MO_TYPE_NONE = 0,            // the class does not take the source
    MO_TYPE_TONE_SEQUENCE = 1,
    MO_TYPE_MIDI_FORMAT0 = 2,
    MO_TYPE_MIDI_FORMAT1 = 3,
    MO_TYPE_NOT_YET = 11,        // too few bytes to recognise the content
    MO_TYPE_UNSUPPORTED = 12,
    MO_TYPE_FOLDER = 13,
    MO_TYPE_PICTURE = 14,        // + the image engine's format number (0 to 5)
};

// The new media object for the content, or null. The caller owns it and
// deletes it with OOC_DELETE.
void* MO_create_for_source(std::uint32_t type_code, const CM_SourceId* id);
// The second step of the factory for a source that is not a folder: asks
// the class table in order and creates the first class that takes the
// source (which it then owns), else an unrecognised or unsupported object.
void* MO_find_class_for_source(std::uint32_t type_code, CM_Source* source);

extern const OocClass SoundMediaObject_Class;   // "Sound Media Object"
extern const OocClass ZivovOvuvudUVOD_Class;    // "Zivov Ovuvud UVOD" (pictures)
extern const OocClass MediaObjectUnSup_Class;   // "Media Object UnSup"
extern const OocClass MediaObjectFolder_Class;  // "Media Object Folder"
extern const OocClass MediaObjectUnRec_Class;   // "Media Object UnRec"
