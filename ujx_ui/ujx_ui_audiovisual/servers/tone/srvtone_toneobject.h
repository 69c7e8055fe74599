// Tone objects: one renders one queued sound request of the tone server.
// The server drives it with the request event and it reports back with the
// notification event; both run in the tone server's task, and an object may
// notify from inside a request, so the server's queue can change while a
// request is being handled.
//
//   note sequence object  class VRT Toneobject   (srvtone_toneobject_vrt)
//                         a ToneSequence through the tune player (0xD0)
//   MIDI object           class MIDI Toneobject  (srvtone_toneobject_midi)
//                         a MIDI or RMF file through the MIDI server (0x30)
//                         on an audio layer of the audio server
//   vibra object          class Vibra Toneobject (srvtone_toneobject_vibra)
//                         pulses the vibra through the accessory server
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "cm_source.h"
#include "srvtone.h"

// Server to object: ooc_send(object, SRVTONE_TO_REQUEST, server, code,
// pointer) answers 1 or 0 as each class says.
constexpr std::uint16_t SRVTONE_TO_REQUEST = 0xC018;
// Object to server: ooc_send(server, SRVTONE_TO_NOTIFY, object, code, flag).
constexpr std::uint16_t SRVTONE_TO_NOTIFY = 0x80C0;

// Request codes.
constexpr std::uint8_t TO_ADD_BUFFER_REQ = 1;  // pointer: play block of a new request of the same priority
constexpr std::uint8_t TO_PLAY_REQ = 2;        // pointer: play block
constexpr std::uint8_t TO_STOP_REQ = 3;
constexpr std::uint8_t TO_PAUSE_REQ = 4;
constexpr std::uint8_t TO_RESUME_REQ = 5;      // pointer: null, or a play block (vibra object)
constexpr std::uint8_t TO_UPDATE_REQ = 6;      // pointer: SrvtoneToUpdate
constexpr std::uint8_t TO_RESERVED_REQ = 7;    // answered 0 by every class
constexpr std::uint8_t TO_DATA_VIBRA_REQ = 8;  // pointer: CM_Source*; 1 when the data switches the vibra itself

// Notification codes (flag in brackets).
constexpr std::uint8_t TO_STARTED_NTF = 1;   // (1) started, (0) could not start
constexpr std::uint8_t TO_FINISHED_NTF = 2;
constexpr std::uint8_t TO_PAUSED_NTF = 3;
constexpr std::uint8_t TO_RESUMED_NTF = 4;
constexpr std::uint8_t TO_VIBRA_NTF = 8;     // (1) vibra wanted, (0) the data drives the vibra

// TO_UPDATE_REQ's three bytes; 0xFF means no change. Vibra 0 off, 1 on.
struct SrvtoneToUpdate {
    std::uint8_t volume;
    std::uint8_t ceiling;
    std::uint8_t vibra;
};

constexpr std::uint8_t SRVTONE_REPEAT_SMS_SILENT = 0xF0;  // TONE_REPEAT_SMS_SILENT

// The play parameter block (a memory block of the server's, handed with
// TO_PLAY_REQ and TO_ADD_BUFFER_REQ and freed by the server afterwards).
struct SrvtonePlayBlock {
    CM_Source* source;          // the sound's data; the object takes it over on TO_PLAY_REQ
    std::uint16_t reserved;     // 0
    std::uint8_t repeat;        // 0xFF endless, SRVTONE_REPEAT_SMS_SILENT
    std::uint8_t volume;        // 0 to 10
    std::uint8_t rising;        // 1 rising volume, 2 falling, else 0
    std::int8_t transposition;
    std::uint8_t tone_type;
    std::uint8_t format;
    std::uint8_t option;        // byte 18 of the tone type settings record
    std::uint8_t routing;       // byte 19 of the tone type settings record
    std::uint8_t note_value;    // 0 for tunes; 0xFF continues a waiting sequence
    std::uint8_t scale_row;     // 0
    std::uint8_t vibra;         // 1 when the request asks for vibra
    std::uint8_t report_vibra;  // 1 for a vibra-only rendering of a MIDI or RMF sound
};

// The sound formats (SRVTONE_FORMAT_*) are the messages' own, in srvtone.h.

extern const OocClass SRVTONE_ToneObjectVrt_Class;
extern const OocClass SRVTONE_ToneObjectMidi_Class;
extern const OocClass SRVTONE_ToneObjectVibra_Class;

// Create one in the running task (new event, registered under a free
// object number without a resource); null when that fails. The server
// deletes it (OOC_DELETE) after its finished notification.
void* srvtone_toneobject_vrt_create();
void* srvtone_toneobject_midi_create();
void* srvtone_toneobject_vibra_create();

// ---- Shared by the three classes ----

// The state every class starts in and returns to when its sound has ended.
constexpr std::uint8_t SRVTONE_TONEOBJECT_STATE_WAITING = 0;

// The framework's new event on the class, in the running task; null (the
// object deleted again) when it got no free object number.
void* srvtone_toneobject_create(const OocClass* cls);

// A copy of the unread bytes of the source's first fragment in a memory
// block of its own (os_block_alloc; the caller owns it); {null, 0} when the
// source has no data. The source is peeked, not consumed.
struct SrvtoneSequenceCopy {
    std::uint8_t* data;
    std::uint32_t length;
};
SrvtoneSequenceCopy srvtone_toneobject_copy_first_fragment(CM_Source* source);

// Request 8 of the note object: whether the sequence, walked element by
// element from its first byte to code 11 and never past `length`, holds a
// control element (code 10) with the argument 8 or 1 (the data switches the
// vibra itself). The second form on the source's first fragment.
bool srvtone_toneobject_sequence_drives_vibra(const std::uint8_t* data, std::uint32_t length);
bool srvtone_toneobject_data_drives_vibra(CM_Source* source);

// The note object's start and target volumes for a play block's volume and
// rising-volume byte.
void srvtone_toneobject_vrt_volumes(std::uint8_t volume, std::uint8_t rising, std::uint8_t* start,
                                    std::uint8_t* target);

// The vibra object's pulse timer (tests bring its expiries forward).
std::uint32_t srvtone_toneobject_vibra_timer(const void* object);
