// Stand-in for the text message editor of the SMS applications
// (smsmoApplication; the real one comes later). One editor lives at a time
// (a second create answers null). It is used in two ways:
// - smsmoApplication_new (owner), then 0x6124: the editor asks its owner
//   for its content with 0x6125; the owner answers with 0x6121 (a content
//   mark), 0x6122 (the text, converted with sms_msg_editor_text; the editor
//   copies it) and 0x6120 (the content is complete). It ends with 0x6126
//   (sent) or 0x6127 (closed) to the owner.
// - smsmoApplication_create (object number, owner), then 0x8883 with the
//   text (copied): it ends with 0x8887 (sent), 0x8888 (cancelled) or 0x8889
//   (closed) to the owner.
// The editor records what it is given; it ends when the test ends it
// (smsmo_standin_end) or, when the test scripted an end, at once after its
// content (0x6120) or its text (0x8883). After the end event it is gone:
// the owner forgets it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

constexpr std::uint16_t SMSMO_START = 0x6124;
constexpr std::uint16_t SMSMO_ASK_CONTENT = 0x6125;    // editor to owner
constexpr std::uint16_t SMSMO_CONTENT_MARK = 0x6121;   // owner to editor
constexpr std::uint16_t SMSMO_CONTENT_TEXT = 0x6122;   // (text)
constexpr std::uint16_t SMSMO_CONTENT_DONE = 0x6120;
constexpr std::uint16_t SMSMO_ENDED_SENT = 0x6126;     // editor to owner
constexpr std::uint16_t SMSMO_ENDED_CLOSED = 0x6127;

constexpr std::uint16_t SMSMO_TEXT = 0x8883;           // (text)
constexpr std::uint16_t SMSMO_SENT = 0x8887;           // editor to owner
constexpr std::uint16_t SMSMO_CANCELLED = 0x8888;
constexpr std::uint16_t SMSMO_CLOSED = 0x8889;

// The editor for an owner, started with 0x6124; null while one exists.
void* smsmoApplication_new(void* owner);
// The editor registered under `object` for an owner, given its text with
// 0x8883; null while one exists.
void* smsmoApplication_create(std::uint16_t object, void* owner);

// ---- Test view (the UI task's) ----
struct SmsMoSeen {
    unsigned created = 0;
    unsigned ended = 0;
    bool open = false;
    std::uint16_t object = 0;          // the object number it was created with (0 none)
    std::vector<std::uint16_t> events;  // the events it was sent, in order
    std::u16string text;               // the last text it was given
};
SmsMoSeen smsmo_standin_seen();
// Ends the open editor with one of its end events; false when none is open.
bool smsmo_standin_end(std::uint16_t event);
// With a non-zero end event (one of the form's own) the editor ends with it
// as soon as it has its content (0x6120) or its text (0x8883); 0 (the
// default) waits for smsmo_standin_end.
void smsmo_standin_script(std::uint16_t endEvent);
// Forgets the editor (unregistering it) and what was seen.
void smsmo_standin_reset();
