// The note sequence tone object: plays one ToneSequence through the tune
// player (object 0xD0 of this device), pauses it by having the player save
// its state and resumes it by sending that state back.
#include <cstring>

#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "SimTrace.h"
#include "srvtone.h"
#include "srvtone_toneobject.h"
#include "srvtone_tuneplayer.h"

namespace {

constexpr std::uint8_t kWaiting = SRVTONE_TONEOBJECT_STATE_WAITING;
// The usual path is waiting, play sent, playing, then saving, paused and restoring around a pause,
// and stopping before waiting again. Play sent, saving, restoring and stopping each wait for an
// answer of the tune player.
constexpr std::uint8_t kPlaySent = 1, kPlaying = 2, kSaving = 3, kPaused = 4, kRestoring = 5, kStopping = 6;
constexpr std::uint8_t kNone = 0xFF;

// One tone's dealings with the tune player. Requests from control start a step and the player's
// answers finish it; what comes too early is kept in the pending members until the answer. cl
// stays first, as the object is read as a ConnLayer.
struct Vrt {
    ConnLayer cl;
    void* control;
    void* player;
    std::uint8_t* saved;  // SRVTONE_TP_SAVE_RESP's payload while paused
    // Update values that came while the player was saving; SaveResp applies them to the state it
    // receives. 0xFF means no change.
    std::uint8_t pending_volume, pending_ceiling, pending_vibra;
    std::uint8_t state;
    // Sequences added to the playing tune whose play answer is still due.
    std::uint8_t queued;
    // 1 when the first sequence began with SRVTONE_SEQ_HEADER_WAIT; only such a tune takes further
    // sequences.
    std::uint8_t header12;
    // A stop or pause asked for before the player answered the play request is kept here and
    // below; PlayResp carries it out.
    std::uint8_t stop_pending;
    std::uint8_t pause_pending;
};

SrvtoneTpSavedState* Saved(std::uint8_t* payload) { return reinterpret_cast<SrvtoneTpSavedState*>(payload); }

// The saved state's blocks and the message itself.
void FreeSaved(std::uint8_t* payload) {
    if (!payload) return;
    SrvtoneTpSavedState* s = Saved(payload);
    os_block_dealloc(s->sequence);
    os_block_dealloc(s->note_queue);
    os_block_dealloc(s->custom_table);
    CM_KMFMes_Free(payload);
}

void Notify(Vrt* self, std::uint8_t code, std::uint8_t flag) {
    if (self->control) ooc_send(self->control, SRVTONE_TO_NOTIFY, ooc_ptr(self), code, flag);
}

// Sends a message to the tune player; false when it did not get there (no
// player, or the send failed). A play or restore request carries blocks of
// ours: they are freed with a message that went nowhere.
bool ToPlayer(Vrt* self, std::uint8_t* msg) {
    const std::uint8_t id = msg[KMF_MESSAGE_ID];
    if (!self->player) {
        SimTraceWritef("VRT Toneobject: no tune player, message 0x%02X dropped", id);
        // FreeSaved frees the message as well, so this branch must not reach the free below.
        if (id == SRVTONE_TP_RESTORE_REQ) {
            FreeSaved(msg);
            return false;
        }
        if (id == SRVTONE_TP_PLAY_REQ) {
            std::uint8_t* copy;
            // The pointer lies in the payload as raw bytes at an offset that need not be aligned,
            // hence the copy.
            std::memcpy(&copy, msg + SRVTONE_TP_PLAY_SEQUENCE, sizeof copy);
            os_block_dealloc(copy);
        }
        CM_KMFMes_Free(msg);
        return false;
    }
    // What the message carries, read before the send takes the message.
    void* carried[3] = {nullptr, nullptr, nullptr};
    if (id == SRVTONE_TP_PLAY_REQ) {
        std::memcpy(&carried[0], msg + SRVTONE_TP_PLAY_SEQUENCE, sizeof carried[0]);
    } else if (id == SRVTONE_TP_RESTORE_REQ) {
        const SrvtoneTpSavedState* s = Saved(msg);
        carried[0] = s->sequence;
        carried[1] = s->note_queue;
        carried[2] = s->custom_table;
    }
    if (ConnLayer_SendWithResource(self->player, self, SRVTONE_TP_RESOURCE, msg) == ZN_OK) return true;
    // The failed send freed the message itself.
    SimTraceWritef("VRT Toneobject: message 0x%02X not delivered to the tune player", id);
    for (void* b : carried) os_block_dealloc(b);
    return false;
}

void SendShort(Vrt* self, std::uint8_t id, std::uint32_t size = SRVTONE_TP_SHORT_SIZE) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    std::memset(m, 0, size);
    m[KMF_MESSAGE_ID] = id;
    ToPlayer(self, m);
}

// Changes a saved tune in place. The ceiling is applied after the volume and so limits it too:
// volume 8 with ceiling 1 leaves both volumes at 1. Vibra 0 gives vibra_state 0, vibra 1 gives 2,
// and 0xFF leaves it.
void ApplyUpdate(std::uint8_t* payload, std::uint8_t volume, std::uint8_t ceiling, std::uint8_t vibra) {
    if (!payload) return;
    SrvtoneTpSavedState* s = Saved(payload);
    if (volume != kNone) {
        s->volume = volume;
        s->target_volume = volume;
    }
    if (ceiling != kNone) {
        if (s->volume > ceiling) s->volume = ceiling;
        if (s->target_volume > ceiling) s->target_volume = ceiling;
    }
    if (vibra == 0) {
        s->vibra_state = 0;
    } else if (vibra == 1) {
        s->vibra_state = 2;
    } else if (vibra != kNone) {
        host::assert_report("(vibra==0)||(vibra==1)||(vibra==0xFF)", __FILE__, __LINE__);
    }
}

// SRVTONE_TP_PLAY_REQ from a play block and the sequence copied from its
// source's first fragment; false when the source gives nothing to play or
// the request did not reach the player.
bool SendPlay(Vrt* self, const SrvtonePlayBlock* block, bool first) {
    SrvtoneSequenceCopy copy = srvtone_toneobject_copy_first_fragment(block->source);
    if (!copy.data) return false;
    if (first) self->header12 = copy.data[0] == SRVTONE_SEQ_HEADER_WAIT ? 1 : 0;
    std::uint8_t start = 0, target = 0;
    srvtone_toneobject_vrt_volumes(block->volume, block->rising, &start, &target);
    std::uint8_t* m = CM_KMFMes_Alloc(SRVTONE_TP_PLAY_REQ_SIZE);
    std::memset(m, 0, SRVTONE_TP_PLAY_REQ_SIZE);
    m[KMF_MESSAGE_ID] = SRVTONE_TP_PLAY_REQ;
    m[SRVTONE_TP_PLAY_START_VOLUME] = start;
    m[SRVTONE_TP_PLAY_TARGET_VOLUME] = target;
    m[SRVTONE_TP_PLAY_NOTE_VALUE] = block->note_value;
    // The signed value travels as its bit pattern: -2 goes out as 254.
    m[SRVTONE_TP_PLAY_TRANSPOSITION] = static_cast<std::uint8_t>(block->transposition);
    m[SRVTONE_TP_PLAY_SCALE_ROW] = block->scale_row;
    m[SRVTONE_TP_PLAY_REPEAT] = block->repeat;
    m[SRVTONE_TP_PLAY_INTRO] = 0;
    m[SRVTONE_TP_PLAY_VIBRA] = block->vibra;
    const std::uint16_t routing = block->routing, option = block->option;
    std::memcpy(m + SRVTONE_TP_PLAY_ROUTING, &routing, 2);
    std::memcpy(m + SRVTONE_TP_PLAY_OPTION, &option, 2);
    m[SRVTONE_TP_PLAY_TONE_TYPE] = block->tone_type;
    // The copy's pointer goes into the message, and from here ToPlayer answers for it: it is freed
    // there if the message is not delivered.
    std::memcpy(m + SRVTONE_TP_PLAY_SEQUENCE, &copy.data, sizeof copy.data);
    std::memcpy(m + SRVTONE_TP_PLAY_LENGTH, &copy.length, sizeof copy.length);
    return ToPlayer(self, m);
}

// Asks the player for its state and clears the pending values, so that only updates arriving from
// now on are applied to it.
void EnterSaving(Vrt* self) {
    SendShort(self, SRVTONE_TP_SAVE_REQ);
    self->state = kSaving;
    self->pending_volume = self->pending_ceiling = self->pending_vibra = kNone;
}

OocWord Play(Vrt* self, const SrvtonePlayBlock* block) {
    if (self->state != kWaiting) {
        host::assert_report("(p2==TO_ADD_BUFFER_REQ)||((this->State)==SRVTONE_TONEOBJECT_STATE_WAITING)", __FILE__,
                            __LINE__);
        return 0;
    }
    if (!block) return 0;
    const bool sent = SendPlay(self, block, true);
    // The sequence has been copied, so the source is dropped here whether or not the play was
    // sent; StartEntry of the tone server leaves it to this object.
    if (block->source) ooc_send0(block->source, OOC_DELETE);
    if (!sent) {
        // Nothing to play, or no player to play it: the object reports at
        // once that it could not start (else it would wait for an answer
        // that never comes, its queue place and blocks held).
        SimTraceWrite("VRT Toneobject: the tune did not start");
        // The tone server may finish the entry and delete this object inside this call; self is
        // not used after it.
        Notify(self, TO_STARTED_NTF, 0);
        return 1;
    }
    self->state = kPlaySent;
    return 1;
}

// Answers 1 only when the sequence was copied and sent, which lets the tone server free the block
// and its source; with 0 they stay the caller's.
OocWord AddBuffer(Vrt* self, const SrvtonePlayBlock* block) {
    if (!block) return 0;
    // Note value 0xFF before the player has answered ends the tune: the stop is kept for PlayResp.
    if (self->state == kPlaySent && block->note_value == 0xFF) {
        self->stop_pending = 1;
        return 0;
    }
    if (self->state != kPlaying || !self->header12) return 0;
    std::uint8_t first = 0;
    if (!block->source || CM_Source_Peek(block->source, &first, 1) != 1 || first != SRVTONE_SEQ_HEADER_WAIT) return 0;
    if (!SendPlay(self, block, false)) return 0;
    // Counted so that the end of the current sequence is not taken for the end of the tone.
    ++self->queued;
    return 1;
}

// What a stop takes depends on where the tune is. Waiting and paused finish at once without the
// player; play sent keeps the stop for the answer; playing and restoring ask the player and finish
// on its answer.
OocWord Stop(Vrt* self) {
    switch (self->state) {
    case kWaiting:
        Notify(self, TO_FINISHED_NTF, 0);
        break;
    case kPlaySent:
        self->stop_pending = 1;
        break;
    case kSaving:
        // The saved state is already on its way: SaveResp finds this state, frees what arrives and
        // reports the finish.
        self->state = kStopping;
        Notify(self, TO_PAUSED_NTF, 0);
        break;
    case kPaused:
        FreeSaved(self->saved);
        self->saved = nullptr;
        self->state = kWaiting;
        Notify(self, TO_FINISHED_NTF, 0);
        break;
    case kStopping:
        return 0;
    default:  // playing, restoring
        SendShort(self, SRVTONE_TP_STOP_REQ);
        self->state = kStopping;
        break;
    }
    return 1;
}

OocWord Pause(Vrt* self) {
    if (self->state == kPlaying) {
        EnterSaving(self);
    } else if (self->state == kPlaySent) {
        self->pause_pending = 1;
    } else {
        Notify(self, TO_PAUSED_NTF, 0);
    }
    return 1;
}

OocWord Resume(Vrt* self) {
    if (self->state != kPaused || !self->saved) return 0;
    // The saved message itself becomes the restore request, with only its id changed. saved is
    // cleared first because ToPlayer takes the message over even when it fails, and Finalize would
    // free it again.
    std::uint8_t* m = self->saved;
    self->saved = nullptr;
    m[KMF_MESSAGE_ID] = SRVTONE_TP_RESTORE_REQ;
    if (!ToPlayer(self, m)) {
        // The saved state went with the request that could not be sent: the
        // tune cannot go on, and it ends here (else the object would wait in
        // the restoring state for an answer that never comes).
        SimTraceWrite("VRT Toneobject: the tune could not be resumed");
        self->state = kWaiting;
        Notify(self, TO_FINISHED_NTF, 0);
        return 1;
    }
    self->state = kRestoring;
    return 1;
}

OocWord Update(Vrt* self, const SrvtoneToUpdate* u) {
    if (!u) return 0;
    switch (self->state) {
    case kSaving:
        self->pending_volume = u->volume;
        self->pending_ceiling = u->ceiling;
        self->pending_vibra = u->vibra;
        break;
    case kPaused:
        // A paused tune is changed in the saved state, which the later restore takes to the
        // player.
        ApplyUpdate(self->saved, u->volume, u->ceiling, u->vibra);
        break;
    case kPlaySent:
    case kPlaying:
    case kRestoring: {
        std::uint8_t* m = CM_KMFMes_Alloc(SRVTONE_TP_VOLUME_REQ_SIZE);
        std::memset(m, 0, SRVTONE_TP_VOLUME_REQ_SIZE);
        m[KMF_MESSAGE_ID] = SRVTONE_TP_VOLUME_REQ;
        m[2] = u->volume;
        m[3] = u->ceiling;
        m[4] = u->vibra;
        ToPlayer(self, m);
        break;
    }
    default:
        break;
    }
    return 1;
}

OocWord Request(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<Vrt*>(o);
    self->control = ooc_as<void>(a1);
    switch (static_cast<std::uint8_t>(a2)) {
    case TO_PLAY_REQ: return Play(self, ooc_as<const SrvtonePlayBlock>(a3));
    case TO_ADD_BUFFER_REQ: return AddBuffer(self, ooc_as<const SrvtonePlayBlock>(a3));
    case TO_STOP_REQ: return Stop(self);
    case TO_PAUSE_REQ: return Pause(self);
    case TO_RESUME_REQ: return Resume(self);
    case TO_UPDATE_REQ: return Update(self, ooc_as<const SrvtoneToUpdate>(a3));
    // 1 when the notes themselves switch the vibra, so no companion object is made.
    case TO_DATA_VIBRA_REQ: return srvtone_toneobject_data_drives_vibra(ooc_as<CM_Source>(a3)) ? 1 : 0;
    default: return 0;
    }
}

void PlayResp(Vrt* self, const std::uint8_t* m, std::uint32_t n) {
    // An answer too short to hold a status counts as accepted.
    const std::uint8_t status = n > 2 ? m[2] : SRVTONE_TP_STATUS_OK;
    switch (self->state) {
    case kPlaySent:
        if (status != SRVTONE_TP_STATUS_OK) {
            // The player refused the tune: it never started.
            self->state = kWaiting;
            self->stop_pending = self->pause_pending = 0;
            Notify(self, TO_STARTED_NTF, 0);
            return;
        }
        self->state = kPlaying;
        // The kept request is carried out before the start is reported, so a request made from
        // inside that notification already meets the new state.
        if (self->pause_pending) {
            EnterSaving(self);
            self->pause_pending = 0;
        } else if (self->stop_pending) {
            SendShort(self, SRVTONE_TP_STOP_REQ);
            self->state = kStopping;
            self->stop_pending = 0;
        }
        Notify(self, TO_STARTED_NTF, 1);
        break;
    case kPlaying:
        // While playing, a play answer belongs to an added sequence.
        if (self->queued > 0) --self->queued;
        break;
    case kRestoring:
        // The player answers a restore with the same message as a play.
        self->state = kPlaying;
        Notify(self, TO_RESUMED_NTF, 0);
        break;
    default:
        break;
    }
}

void SaveResp(Vrt* self, std::uint8_t* m, std::uint32_t n) {
    // Too short to hold the pointers, so none can be read from it; only the message is freed.
    if (n < sizeof(SrvtoneTpSavedState)) {
        SimTraceWritef("VRT Toneobject: saved state of %u bytes dropped", static_cast<unsigned>(n));
        CM_KMFMes_Free(m);
        return;
    }
    if (self->state == kSaving) {
        FreeSaved(self->saved);
        // The message is kept whole as the saved state; Resume sends it back.
        self->saved = m;
        self->state = kPaused;
        // Before the notification, which may already bring a resume that gives the message away.
        ApplyUpdate(m, self->pending_volume, self->pending_ceiling, self->pending_vibra);
        Notify(self, TO_PAUSED_NTF, 1);
    } else if (self->state == kStopping) {
        FreeSaved(m);
        self->state = kWaiting;
        Notify(self, TO_FINISHED_NTF, 0);
    } else {
        FreeSaved(m);
    }
}

OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* self = static_cast<Vrt*>(o);
    auto* m = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(m);
    const auto key = static_cast<std::uint16_t>(a3);
    if ((key >> 8) != SRVTONE_TP_RESOURCE) {
        SimTraceWritef("VRT Toneobject: message 0x%04X dropped", key);
        CM_KMFMes_Free(m);
        return 0;
    }
    switch (static_cast<std::uint8_t>(key)) {
    case SRVTONE_TP_PLAY_RESP:
        // A notification sent in there may delete this object; after it only the message is
        // touched, not self.
        PlayResp(self, m, n);
        break;
    case SRVTONE_TP_SAVE_RESP:
        SaveResp(self, m, n);
        return 0;  // kept or freed there
    case SRVTONE_TP_STOP_RESP:
        self->state = kWaiting;
        Notify(self, TO_FINISHED_NTF, 0);
        break;
    case SRVTONE_TP_END_IND:
        // An end is ignored during a stop, whose own answer reports the finish, and while an added
        // sequence is still unanswered: with queued at 1 the tone goes on.
        if (self->state != kStopping && self->queued == 0) {
            self->state = kWaiting;
            Notify(self, TO_FINISHED_NTF, 0);
        }
        break;
    default:
        SimTraceWritef("VRT Toneobject: message 0x%04X dropped", key);
        break;
    }
    CM_KMFMes_Free(m);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SRVTONE_ToneObjectVrt_Class, o, id, a1, a2, a3);
    auto* self = static_cast<Vrt*>(o);
    self->pending_volume = self->pending_ceiling = self->pending_vibra = kNone;
    self->state = kWaiting;
    if (CM_ComMgr_Register(o, 0, 0) == 0) return ooc_ptr(o);
    CM_ComMgr_SetReady(o);
    self->player = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, SRVTONE_TP_OBJECT));
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<Vrt*>(o);
    if (self->player) ooc_send0(self->player, CL_RELEASE);
    self->player = nullptr;
    // A tune deleted while paused still owns its state and blocks.
    FreeSaved(self->saved);
    self->saved = nullptr;
    return ooc_send_super(&SRVTONE_ToneObjectVrt_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalize},
                            {SRVTONE_TO_REQUEST, Request},
                            {CL_MESSAGE_IN, MessageIn},
                            {0, nullptr}};

}  // namespace

const OocClass SRVTONE_ToneObjectVrt_Class = {&SRVTONE_ToneObjectVrt_Class, &ConnLayer_Class, kEvents, 4,
                                              sizeof(Vrt), "VRT Toneobject"};

// Chooses where the volume starts and where it ends. Rising 1 climbs from 1 to the volume, rising
// 2 falls from the volume to 1. Otherwise a volume of 10 or more starts two lower, so 10 goes from
// 8 to 10, and a smaller one starts at its own value, so 5 stays at 5.
void srvtone_toneobject_vrt_volumes(std::uint8_t volume, std::uint8_t rising, std::uint8_t* start,
                                    std::uint8_t* target) {
    if (volume == 0) {
        *start = *target = 0;
    } else if (rising == 1) {
        *start = 1;
        *target = volume;
    } else if (rising == 2) {
        *start = volume;
        *target = 1;
    } else {
        *start = volume < 10 ? volume : static_cast<std::uint8_t>(volume - 2);
        *target = volume;
    }
}

void* srvtone_toneobject_vrt_create() { return srvtone_toneobject_create(&SRVTONE_ToneObjectVrt_Class); }

void* srvtone_toneobject_create(const OocClass* cls) {
    void* o = ooc_new(cls, nullptr, 0, 0);
    // The constructor does not report failure by its result, so a missing object number is read
    // from app_index; the object is then deleted and the caller gets null.
    if (o && static_cast<ConnLayer*>(o)->app_index == COMMMGR_NOT_REGISTERED_INDEX) {
        SimTraceWritef("%s: no free object number", cls->name);
        ooc_send0(o, OOC_DELETE);
        return nullptr;
    }
    return o;
}

// Copies the unread rest of the first fragment without consuming it: length 20 with 4 read gives
// 16 bytes. No source, an empty fragment or no memory gives null data and length 0. The caller
// owns the block.
SrvtoneSequenceCopy srvtone_toneobject_copy_first_fragment(CM_Source* source) {
    SrvtoneSequenceCopy copy{nullptr, 0};
    CM_Fragment* f = source ? CM_Source_PeekFragment(source) : nullptr;
    if (!f || f->read >= f->length) return copy;
    const std::uint32_t n = f->length - f->read;
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(n));
    if (!data) return copy;
    std::memcpy(data, f->data + f->offset + f->read, n);
    copy.data = data;
    copy.length = n;
    return copy;
}

// Walks the sequence element by element until the end mark or a control element whose next byte is
// 8 or 1. Stepping by elements keeps a data byte that happens to equal SRVTONE_SEQ_CONTROL from
// being taken for one.
bool srvtone_toneobject_sequence_drives_vibra(const std::uint8_t* data, std::uint32_t length) {
    const ToneSequence seq{data, length};
    std::uint32_t at = 0;
    while (at < length && data[at] != SRVTONE_SEQ_END) {
        const long next = srvtone_seq_next_in(seq, at);
        if (next < 0) return false;  // the element runs past the data
        if (data[at] == SRVTONE_SEQ_CONTROL && (data[at + 1] == 8 || data[at + 1] == 1)) return true;
        at = static_cast<std::uint32_t>(next);
    }
    return false;
}

// Looks only at the first fragment, the same bytes that are copied for playing.
bool srvtone_toneobject_data_drives_vibra(CM_Source* source) {
    CM_Fragment* f = source ? CM_Source_PeekFragment(source) : nullptr;
    if (!f || f->read >= f->length) return false;
    return srvtone_toneobject_sequence_drives_vibra(f->data + f->offset + f->read, f->length - f->read);
}
