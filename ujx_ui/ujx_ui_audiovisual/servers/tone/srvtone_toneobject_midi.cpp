// The MIDI tone object: plays a MIDI or RMF file through the MIDI server
// (object 0x30 of this device). It holds a client layer of the audio server
// while its sound is audible: each play or resume first creates the layer
// and sets its routing, then sends the waiting request to the MIDI server;
// a pause or the end releases the layer.
#include <cstring>

#include "aud_msg.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "midi_server.h"
#include "SimTrace.h"
#include "srvtone_toneobject.h"

namespace {

constexpr std::uint8_t kWaiting = SRVTONE_TONEOBJECT_STATE_WAITING;
// A sound runs from kPlayRequested to kPlaying; a pause goes through kPausing to kPaused and back
// by kResuming; kStopping leads to kWaiting. The in-between states record what is wanted while a
// server's reply is still due, and the reply handlers act on them.
constexpr std::uint8_t kPlayRequested = 1, kPlaying = 2, kPausing = 3, kPaused = 4, kResuming = 5, kStopping = 6;
constexpr std::uint8_t kLayerClientType = 1;

// The connection layer part comes first because the class derives from ConnLayer_Class and both
// work on the same object pointer.
struct Midi {
    ConnLayer cl;
    // The server that sent the latest request; notifications go to it and are dropped while it is
    // null.
    void* control;
    void* midi;
    void* audio;
    std::uint8_t* pending;  // MIDI_PLAY_REQ or MIDI_RESUME_REQ waiting for the layer
    std::uint16_t routing;
    std::uint8_t layer;
    std::uint8_t state;
    std::uint8_t play_id;
    std::uint8_t volume;
    std::uint8_t vibra;
    // 1 from the layer's create reply to its delete reply; the abort reply uses it to tell whether
    // there is still a layer to release.
    std::uint8_t layer_held;
};

void Notify(Midi* self, std::uint8_t code, std::uint8_t flag) {
    if (self->control) ooc_send(self->control, SRVTONE_TO_NOTIFY, ooc_ptr(self), code, flag);
}

// Takes the message over in either case: it is freed here without a partner and passed on
// otherwise, so the caller must not touch it again.
void Send(void* to, Midi* self, std::uint8_t resource, std::uint8_t* msg) {
    if (!to) {
        SimTraceWritef("MIDI Toneobject: no partner for resource 0x%02X, message 0x%02X dropped", resource,
                       msg[KMF_MESSAGE_ID]);
        CM_KMFMes_Free(msg);
        return;
    }
    ConnLayer_SendWithResource(to, self, resource, msg);
}

// Allocates the larger of the listed bytes and `size`, and zeroes what the list does not cover, so
// a play request starts with just its message id set.
std::uint8_t* Message(std::initializer_list<std::uint8_t> bytes, std::uint32_t size = 0) {
    const auto n = static_cast<std::uint32_t>(bytes.size() > size ? bytes.size() : size);
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    std::memset(m, 0, n);
    std::memcpy(m, bytes.begin(), bytes.size());
    return m;
}

void ToMidi(Midi* self, std::initializer_list<std::uint8_t> bytes) {
    Send(self->midi, self, MIDI_CLIENT_RESOURCE, Message(bytes));
}
void ToAudio(Midi* self, std::initializer_list<std::uint8_t> bytes) {
    Send(self->audio, self, AUD_RESOURCE, Message(bytes));
}

void LayerCreate(Midi* self) { ToAudio(self, {0, AUD_LAYER_CREATE_REQ, kLayerClientType, 0}); }
void LayerDelete(Midi* self) { ToAudio(self, {0, AUD_LAYER_DELETE_REQ, self->layer, 0}); }

// Frees the waiting request; a play request's parked source is taken back
// and deleted, as nobody else will take it.
void DropPending(Midi* self) {
    std::uint8_t* m = self->pending;
    self->pending = nullptr;
    if (!m) return;
    if (m[KMF_MESSAGE_ID] == MIDI_PLAY_REQ) {
        // Reads the source id back from where Play put it, high byte first: category in bytes 4
        // and 5, number in bytes 8 to 11.
        const CM_SourceId id{static_cast<std::uint32_t>(m[8] << 24 | m[9] << 16 | m[10] << 8 | m[11]),
                             static_cast<std::uint32_t>(m[4] << 8 | m[5])};
        if (id.category == CM_SOURCE_PARKED) {
            if (CM_Source* s = CM_Source_Create(&id)) ooc_send0(s, OOC_DELETE);
        }
    }
    CM_KMFMes_Free(m);
}

// A refusal comes before the source is parked, so the object has then not taken it over.
OocWord Play(Midi* self, const SrvtonePlayBlock* block) {
    if (self->state != kWaiting) {
        host::assert_report("(this->State)==SRVTONE_TONEOBJECT_STATE_WAITING", __FILE__, __LINE__);
        return 0;
    }
    if (!block) return 0;
    CM_SourceId id{0, CM_SOURCE_NONE};
    if (block->source) {
        // Parking turns the source into an id that fits in a message. Without a source, or if
        // parking fails, the request carries CM_SOURCE_NONE.
        if (const CM_SourceId* parked = CM_Source_Park(block->source)) id = *parked;
    }
    self->routing = block->tone_type == 16 ? 24 : 16;
    self->volume = block->volume;
    self->vibra = block->vibra;
    std::uint8_t repeat = block->repeat;
    // A count of 3 is sent as 2. 0 is left alone, as it would wrap to 0xFF, the endless value, and
    // 0xFF itself must stay endless.
    if (repeat != 0 && repeat != 0xFF) --repeat;
    std::uint8_t* m = Message({0, MIDI_PLAY_REQ}, MIDI_PLAY_REQ_SIZE);
    m[2] = block->format;
    m[3] = repeat;
    m[4] = static_cast<std::uint8_t>(id.category >> 8);
    m[5] = static_cast<std::uint8_t>(id.category);
    m[8] = static_cast<std::uint8_t>(id.number >> 24);
    m[9] = static_cast<std::uint8_t>(id.number >> 16);
    m[10] = static_cast<std::uint8_t>(id.number >> 8);
    m[11] = static_cast<std::uint8_t>(id.number);
    m[12] = block->volume;
    // Only a rising volume is passed on; falling (2) is sent as 0.
    m[13] = block->rising == 1 ? 1 : 0;
    m[14] = static_cast<std::uint8_t>(block->transposition);
    m[15] = 0;
    m[16] = block->vibra ? 1 : 2;
    DropPending(self);
    self->pending = m;
    // State and waiting request are in place before the layer is asked for, so the reply finds
    // both.
    self->state = kPlayRequested;
    LayerCreate(self);
    return 1;
}

// Answers 1 when the stop is taken and 0 when one is already under way. The finished notification
// follows once the servers have replied, except in the waiting state, where it is sent from inside
// this request.
OocWord Stop(Midi* self) {
    switch (self->state) {
    case kWaiting:
        Notify(self, TO_FINISHED_NTF, 0);
        break;
    case kPlayRequested:
        // The play id is known only from the play reply, so nothing can be sent yet; PlayResp
        // sends the stop when it sees this state.
        self->state = kStopping;
        break;
    case kPlaying:
        ToMidi(self, {0, MIDI_STOP_REQ, self->play_id});
        self->state = kStopping;
        break;
    case kPausing:
    case kPaused:
    case kResuming:
        ToMidi(self, {0, MIDI_ABORT_REQ, self->play_id});
        self->state = kStopping;
        break;
    default:
        return 0;
    }
    return 1;
}

// Answers 1 in every state. While a play or resume is still under way only the state changes, and
// the reply to it triggers the pause message.
OocWord Pause(Midi* self) {
    if (self->state == kPlayRequested || self->state == kResuming) {
        self->state = kPausing;
    } else if (self->state == kPlaying) {
        ToMidi(self, {0, MIDI_PAUSE_REQ, self->play_id});
        self->state = kPausing;
    }
    return 1;
}

// Refused unless paused, and for a sound started at volume 0. The pause gave the layer up, so the
// resume request waits in `pending` until a new one exists.
OocWord Resume(Midi* self) {
    if (self->volume == 0 || self->state != kPaused) return 0;
    DropPending(self);
    self->pending = Message({0, MIDI_RESUME_REQ, self->play_id});
    self->state = kResuming;
    LayerCreate(self);
    return 1;
}

OocWord Update(Midi* self, const SrvtoneToUpdate* u) {
    if (!u) return 0;
    // Just the volume byte is forwarded, as it stands; the ceiling and vibra bytes are not used
    // here.
    ToMidi(self, {0, MIDI_STEP_VOLUME_REQ, self->play_id, 0, u->volume});
    return 1;
}

OocWord Request(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<Midi*>(o);
    self->control = ooc_as<void>(a1);
    switch (static_cast<std::uint8_t>(a2)) {
    case TO_PLAY_REQ: return Play(self, ooc_as<const SrvtonePlayBlock>(a3));
    case TO_STOP_REQ: return Stop(self);
    case TO_PAUSE_REQ: return Pause(self);
    case TO_RESUME_REQ: return Resume(self);
    case TO_UPDATE_REQ: return Update(self, ooc_as<const SrvtoneToUpdate>(a3));
    // Answered 1 without looking at the data.
    case TO_DATA_VIBRA_REQ: return 1;
    default: return 0;  // add buffer, 7
    }
}

// Notification 8 after a play reply, from its vibra code.
void VibraNotify(Midi* self, std::uint8_t code) {
    // Nothing is reported unless the play block asked for vibra. Volume 0 outweighs the reply's
    // code: even MIDI_VIBRA_BY_SONG then gives flag 1.
    if (!self->vibra) return;
    if (code == MIDI_VIBRA_WANTED || self->volume == 0) {
        Notify(self, TO_VIBRA_NTF, 1);
    } else if (code == MIDI_VIBRA_BY_SONG) {
        Notify(self, TO_VIBRA_NTF, 0);
    }
}

void LayerCreated(Midi* self, const std::uint8_t* m, std::uint32_t n) {
    self->layer = n > 2 ? m[2] : 0;
    // Bit 0x40 is masked out of the routing. A value of 24 goes into the message's bytes 12 and 13
    // as 0x00, 0x18.
    const auto routing = static_cast<std::uint16_t>(self->routing & ~0x40u);
    std::uint8_t* set = Message({0, AUD_ATTRIBUTE_SET_REQ, self->layer, 5, 0, 0, 0, 1, 3, 8, 5, 0,
                                 static_cast<std::uint8_t>(routing >> 8), static_cast<std::uint8_t>(routing), 0, 0});
    Send(self->audio, self, AUD_RESOURCE, set);
    self->layer_held = 1;
    // Sent after the routing, so that the layer is set up before the sound starts. The state is
    // not consulted: a stop or pause requested meanwhile is dealt with when the MIDI server
    // replies.
    if (self->pending) {
        std::uint8_t* p = self->pending;
        // Cleared because Send takes the message over; DropPending would otherwise free it a
        // second time.
        self->pending = nullptr;
        Send(self->midi, self, MIDI_CLIENT_RESOURCE, p);
    }
}

// The audio server refused the layer: the waiting request never goes out
// and the sound ends as one that could not start.
void LayerRefused(Midi* self) {
    SimTraceWrite("MIDI Toneobject: the audio server refused the layer");
    DropPending(self);
    self->state = kWaiting;
    Notify(self, TO_STARTED_NTF, 0);
}

// The state tells why the layer was released, and so which notification is due.
void LayerDeleted(Midi* self) {
    self->layer_held = 0;
    switch (self->state) {
    case kPausing:
        self->state = kPaused;
        Notify(self, TO_PAUSED_NTF, 1);
        break;
    case kStopping:
        self->state = kWaiting;
        Notify(self, TO_FINISHED_NTF, 0);
        break;
    // Reached after a failed play reply: PlayResp has set kPlaying and released the layer without
    // reporting a start.
    case kPlaying:
        self->state = kWaiting;
        Notify(self, TO_STARTED_NTF, 0);
        break;
    default:
        break;
    }
}

void PlayResp(Midi* self, const std::uint8_t* m, std::uint32_t n) {
    // Bytes 2 to 4 are read below: the play id, the vibra code and the result.
    if (n < 5) {
        SimTraceWritef("MIDI Toneobject: play reply of %u bytes dropped", static_cast<unsigned>(n));
        return;
    }
    self->play_id = m[2];
    switch (self->state) {
    case kPlayRequested:
        // Set before the result is looked at, since LayerDeleted recognises a failed start by this
        // state.
        self->state = kPlaying;
        if (m[4] != 1) {
            LayerDelete(self);  // ends in "could not start"
        } else {
            VibraNotify(self, m[3]);
            Notify(self, TO_STARTED_NTF, 1);
        }
        break;
    // A pause was requested before the reply came. It can go out now that the play id is known;
    // the start itself is not notified.
    case kPausing:
        VibraNotify(self, m[3]);
        ToMidi(self, {0, MIDI_PAUSE_REQ, self->play_id});
        break;
    case kStopping:
        ToMidi(self, {0, MIDI_STOP_REQ, self->play_id});
        break;
    default:
        break;
    }
}

void MidiMessage(Midi* self, const std::uint8_t* m, std::uint32_t n) {
    switch (m[KMF_MESSAGE_ID]) {
    case MIDI_PLAY_RESP:
        PlayResp(self, m, n);
        break;
    case MIDI_STOP_RESP:
        // Forced whatever the state was, so that the layer's delete reply ends in the finished
        // notification.
        self->state = kStopping;
        LayerDelete(self);
        break;
    case MIDI_PAUSE_RESP:
        // If a stop came after the pause, the state is kStopping and this reply is ignored; the
        // abort reply then releases the layer.
        if (self->state == kPausing) LayerDelete(self);
        break;
    case MIDI_RESUME_RESP:
        if (self->state == kPausing) {
            // A pause arrived while the resume was under way, so it is sent now and the resume is
            // not notified.
            ToMidi(self, {0, MIDI_PAUSE_REQ, self->play_id});
        } else if (self->state == kResuming) {
            self->state = kPlaying;
            Notify(self, TO_RESUMED_NTF, 1);
        }
        break;
    case MIDI_ABORT_RESP:
        // Aborting a paused sound finds its layer already released, so no delete reply would come
        // and the end has to be notified here.
        if (self->layer_held) {
            LayerDelete(self);
        } else {
            self->state = kWaiting;
            Notify(self, TO_FINISHED_NTF, 0);
        }
        break;
    case MIDI_STEP_VOLUME_RESP:
        break;
    default:
        SimTraceWritef("MIDI Toneobject: MIDI message 0x%02X dropped", m[KMF_MESSAGE_ID]);
        break;
    }
}

void AudioMessage(Midi* self, const std::uint8_t* m, std::uint32_t n) {
    switch (m[KMF_MESSAGE_ID]) {
    case AUD_LAYER_CREATE_RESP:
        LayerCreated(self, m, n);
        break;
    case AUD_LAYER_DELETE_RESP:
        LayerDeleted(self);
        break;
    case AUD_LAYER_DELETE_FAIL_RESP:
        self->state = kWaiting;
        break;
    case AUD_LAYER_CREATE_FAIL_RESP:
        LayerRefused(self);
        break;
    case AUD_ATTRIBUTE_SET_FAIL_RESP:
        SimTraceWrite("MIDI Toneobject: the audio server refused the layer's routing; playing on");
        break;
    default:
        break;  // the attribute set's answer and the layer indications
    }
}

OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* self = static_cast<Midi*>(o);
    auto* m = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(m);
    const auto key = static_cast<std::uint16_t>(a3);
    // The message id is the second byte, so shorter messages cannot be dispatched.
    if (n < 2) {
        SimTraceWritef("MIDI Toneobject: message 0x%04X of %u bytes dropped", key, static_cast<unsigned>(n));
    } else if ((key >> 8) == MIDI_CLIENT_RESOURCE) {
        MidiMessage(self, m, n);
    } else if ((key >> 8) == AUD_RESOURCE) {
        AudioMessage(self, m, n);
    } else {
        SimTraceWritef("MIDI Toneobject: message 0x%04X dropped", key);
    }
    // The message is freed here for each path above, so the handlers must copy what they want to
    // keep.
    CM_KMFMes_Free(m);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SRVTONE_ToneObjectMidi_Class, o, id, a1, a2, a3);
    auto* self = static_cast<Midi*>(o);
    self->state = kWaiting;
    // Without an object number the object is returned neither marked ready nor given its partners.
    if (CM_ComMgr_Register(o, 0, 0) == 0) return ooc_ptr(o);
    CM_ComMgr_SetReady(o);
    self->midi = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, MIDI_SERVER_OBJECT));
    self->audio = CM_ComMgr_FindServer(AUD_RESOURCE);
    return ooc_ptr(o);
}

// Releases the partners found by Construct and drops a request still waiting, along with its
// parked source, before the base class tears down its own part.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<Midi*>(o);
    if (self->midi) ooc_send0(self->midi, CL_RELEASE);
    if (self->audio) ooc_send0(self->audio, CL_RELEASE);
    self->midi = self->audio = nullptr;
    DropPending(self);
    return ooc_send_super(&SRVTONE_ToneObjectMidi_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalize},
                            {SRVTONE_TO_REQUEST, Request},
                            {CL_MESSAGE_IN, MessageIn},
                            {0, nullptr}};

}  // namespace

// The 4 counts the handlers in kEvents without the closing null entry, so it has to change with
// the table.
const OocClass SRVTONE_ToneObjectMidi_Class = {&SRVTONE_ToneObjectMidi_Class, &ConnLayer_Class, kEvents, 4,
                                               sizeof(Midi), "MIDI Toneobject"};

void* srvtone_toneobject_midi_create() { return srvtone_toneobject_create(&SRVTONE_ToneObjectMidi_Class); }
