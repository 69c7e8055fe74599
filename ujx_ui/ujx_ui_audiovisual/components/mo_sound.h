// "Sound Media Object" (SoundMediaObject_Class, mo_objects.h): the media
// object of note sequences and standard MIDI files of format 0 and 1. It
// plays, pauses, resumes and stops its content through the tone server's
// tune requests (resource 0x1F), sets a file as the active profile's ringing
// tone through the profile server (resource 0x39) and confirms that with a
// note through the panel server (resource 0x0E). It lives in its client's
// task and registers there, so that the servers' answers reach it as
// messages (CL_MESSAGE_IN).
#pragma once

#include <cstdint>

#include "MO_base.h"
#include "cm_source.h"
#include "ucs2.h"

// Play states.
enum : std::uint8_t {
    MO_SOUND_IDLE = 0,
    MO_SOUND_STARTING = 1,  // TunePlayReq sent
    MO_SOUND_PLAYING = 2,
    MO_SOUND_STOPPING = 3,
    MO_SOUND_DELETING = 4,
    MO_SOUND_PAUSING = 5,
    MO_SOUND_PAUSED = 6,
    MO_SOUND_RESUMING = 7,
};

// Sound kinds: the type code less one.
enum : std::uint8_t {
    MO_SOUND_SEQUENCE = 0,
    MO_SOUND_MIDI0 = 1,
    MO_SOUND_MIDI1 = 2,
};

// Verbs (MO_GET_VERBS, MO_DO_VERB) beside the base's details verb (1).
constexpr std::uint32_t MO_SOUND_VERB_DEFAULT = 0;
constexpr std::uint32_t MO_SOUND_VERB_PLAY = 2;
constexpr std::uint32_t MO_SOUND_VERB_STOP = 3;
constexpr std::uint32_t MO_SOUND_VERB_RINGING_TONE = 4;
constexpr std::uint32_t MO_SOUND_VERB_PAUSE = 5;
constexpr std::uint32_t MO_SOUND_VERB_TOGGLE_4 = 6;
constexpr std::uint32_t MO_SOUND_VERB_NONE = 0xFFFFFFFFu;  // a list's empty first entry

// Text ids.
constexpr std::uint16_t MO_SOUND_TEXT_STATUS = 2769;     // the status text while not playing
constexpr std::uint16_t MO_SOUND_TEXT_PLAY = 950;
constexpr std::uint16_t MO_SOUND_TEXT_STOP = 2783;
constexpr std::uint16_t MO_SOUND_TEXT_RINGING_TONE = 604;
constexpr std::uint16_t MO_SOUND_TEXT_SET_NORMAL = 2458;  // the tone set for the first profile
constexpr std::uint16_t MO_SOUND_TEXT_SET_NAMED = 896;    // ... for a named profile ("%U")
constexpr std::uint16_t MO_SOUND_TEXT_DURATION = 586;
constexpr std::uint16_t MO_SOUND_TEXT_FORMAT = 589;

// Icons: the small one, and the large one for an area at least its size.
constexpr std::uint32_t MO_SOUND_ICON_SMALL = 0x800000A2u;
constexpr std::uint32_t MO_SOUND_ICON_LARGE = 0x8000008Bu;

// Client notifications (MO_NOTIFY) of this class.
constexpr OocWord MO_NOTE_VERB_DONE = 41;     // with 4
constexpr OocWord MO_NOTE_COMPLETE = 43;
constexpr OocWord MO_NOTE_SOUND_ATTACHED = 45;
constexpr OocWord MO_NOTE_CALL_ACTIVE = 46;

// What the tone server is asked for.
constexpr std::uint8_t MO_SOUND_TONE_TYPE = 12;
constexpr std::uint8_t MO_SOUND_VOLUME = 7;
constexpr std::uint16_t MO_SOUND_TUNE_FLAGS = 0xF4F4;
constexpr std::uint8_t MO_SOUND_REPEAT_MAX = 254;

// The player indicator's picture file, a child of the gallery folder.
constexpr const char* MO_SOUND_INDICATOR_NAME = "ikx_indi_mm_player";

struct SoundMediaObject {
    MediaObject base;             // widget_word: the play length; subclass_word: the indicator's content id
    void* tone_server;            // resource 0x1F, or null
    void* profile_server;         // resource 0x39, or null
    void* panel_server;           // resource 0x0E, or null
    ucs2_char* profile_name;      // owned, or null
    CM_SourceId tune_source;      // the last play's copy of the content
    std::uint16_t handle;         // from TunePlayResp
    std::uint8_t kind;
    std::uint8_t state;
    std::uint8_t tone_type;
    std::uint8_t outstanding;     // requests whose answer has not arrived
    std::uint8_t volume;
    std::uint8_t pause_id;        // from TunePauseResp
    std::uint8_t stop_pending;    // a stop counted while starting, its request not yet sent
    std::uint8_t started;         // the tune of the last play has started
    std::uint8_t handle_known;    // its TunePlayResp has come
};

// The note the ringing-tone confirmation shows (a PANEL_DEFINITION of the
// UI's notes, set at the UI's start); without one no note is shown.
void mo_sound_note_set(const void* definition);
// The shared text of that confirmation.
const ucs2_char* mo_sound_note_text();
