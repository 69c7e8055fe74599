// The contrast object.
#include "contrast.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kavo_lcd_color.h"
#include "kmf_msg.h"
#include "server_messages.h"

namespace {

constexpr std::uint8_t kPanelResource = 0x0E;
constexpr std::uint8_t kRequest = 0x05;

Contrast* C(void* o) { return static_cast<Contrast*>(o); }

// A read (length 2, offset 0) or a write request of item 218.
void SendItem(Contrast* c, std::uint8_t tid, bool write, std::uint16_t length, std::uint16_t offset,
              const std::uint8_t* data) {
    // A write block is 20 bytes whatever the length argument says; the callers here pass one or
    // two data bytes.
    const std::uint32_t size = write ? 20 : 16;
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    std::memset(m, 0, size);
    m[0] = tid;
    m[1] = write ? NVD_MSG_WRITE_REQ : NVD_MSG_READ_REQ;
    // The key, and the length and offset after it, go high byte first: 0x00DA0000 is laid out as
    // 00 DA 00 00, and a length of 2 as 00 02.
    m[NVD_OFFSET_KEY] = static_cast<std::uint8_t>(CONTRAST_NVD_KEY >> 24);
    m[NVD_OFFSET_KEY + 1] = static_cast<std::uint8_t>(CONTRAST_NVD_KEY >> 16);
    m[NVD_OFFSET_KEY + 2] = static_cast<std::uint8_t>(CONTRAST_NVD_KEY >> 8);
    m[NVD_OFFSET_KEY + 3] = static_cast<std::uint8_t>(CONTRAST_NVD_KEY);
    m[NVD_OFFSET_LENGTH] = static_cast<std::uint8_t>(length >> 8);
    m[NVD_OFFSET_LENGTH + 1] = static_cast<std::uint8_t>(length);
    m[NVD_OFFSET_OFFSET] = static_cast<std::uint8_t>(offset >> 8);
    m[NVD_OFFSET_OFFSET + 1] = static_cast<std::uint8_t>(offset);
    if (write) std::memcpy(m + NVD_OFFSET_DATA, data, length);
    // Without a sender nothing takes the message over, so it has to be freed here.
    if (!c->sender) {
        SimTraceWrite("contrast: no sender, request dropped\n");
        CM_KMFMes_Free(m);
        return;
    }
    CM_ComMgr_SendToResource(NVD_RESOURCE, c->sender, m);
}

// The answer {tid, 0x05, status, values...} through the requester's proxy.
void Answer(Contrast* c, void* requester, std::uint8_t tid, std::uint8_t status, std::initializer_list<std::uint8_t> values) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    std::memset(m, 0, 8);
    m[0] = tid;
    m[1] = kRequest;
    m[2] = status;
    // Three bytes precede the values, so the 8-byte block has room for five; the longest list
    // passed here has four.
    std::uint8_t* p = m + 3;
    for (std::uint8_t v : values) *p++ = v;
    ConnLayer_SendWithResource(requester, c->sender, kPanelResource, m);
}

// Gives back the reference that ClientRequest duplicated and marks the slot free. A slot that is
// already free passes through unharmed, which lets Finalize call this for the whole array.
void FreeSlot(CONTRAST_SLOT& slot) {
    if (slot.requester) ooc_send0(slot.requester, CL_RELEASE);
    slot = CONTRAST_SLOT{nullptr, 0, 0};
}

// The answer has to go first, since FreeSlot clears the requester and tid it is built from.
void Refuse(Contrast* c, CONTRAST_SLOT& slot) {
    Answer(c, slot.requester, slot.tid, 1, {0});
    FreeSlot(slot);
}

// Byte 0 of the item is the offset and byte 1 the level, the order in which ReadAnswer finds them
// at p[16] and p[17]. A negative offset is stored in two's complement, -5 as 0xFB.
void WriteOffsetAndLevel(Contrast* c, std::uint8_t tid) {
    const std::uint8_t data[2] = {static_cast<std::uint8_t>(c->offset), c->level};
    SendItem(c, tid, true, 2, 0, data);
}

// Operation 6: steps the driver; false when the step is refused.
bool Step(Contrast* c, std::int8_t step) {
    const int wanted = c->offset + step;
    // The total must fit the single signed byte in which it is stored: at offset 100 a step of 27
    // may pass, 28 is refused before the driver is touched.
    if (wanted < -127 || wanted > 127) return false;
    // A step of 0 means back to the start. The driver takes relative steps, so with a start of 60
    // and a current value of 72 it gets -12.
    if (step == 0) {
        const std::uint8_t current = kavo_lcd_driver_call(0);
        kavo_lcd_driver_call(static_cast<std::int8_t>(c->start - current));
        c->offset = 0;
        return true;
    }
    const std::uint8_t before = kavo_lcd_driver_call(0);
    const std::uint8_t after = kavo_lcd_driver_call(step);
    // The driver may stop short at its own limit, so the real movement is measured. If a step of
    // 20 moves it only 8, those 8 are taken back and the step fails, leaving c->offset in
    // agreement with the driver.
    const int moved = after - before;
    if (moved == step) {
        c->offset = static_cast<std::int16_t>(c->offset + step);
        return true;
    }
    if (moved != 0) kavo_lcd_driver_call(static_cast<std::int8_t>(-moved));
    return false;
}

// Takes a slot, then starts the operation. Reads, and writes that go ahead, are answered later by
// ReadAnswer or WriteAnswer; refusals are answered at once.
void ClientRequest(Contrast* c, void* sender, const std::uint8_t* p, std::uint32_t length) {
    if (length < 4) {
        SimTraceWrite("contrast: short request dropped\n");
        return;
    }
    const std::uint8_t tid = p[0];
    const std::uint8_t op = p[2];
    const auto arg = static_cast<std::int8_t>(p[3]);
    // The slot outlives this message, so it holds a reference of its own until FreeSlot.
    void* requester = reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE));
    unsigned s = 0;
    while (s < CONTRAST_SLOTS && c->slots[s].requester) ++s;
    if (s == CONTRAST_SLOTS) {
        // Every slot waits for an answer: the request is refused.
        Answer(c, requester, tid, 1, {0});
        if (requester) ooc_send0(requester, CL_RELEASE);
        return;
    }
    CONTRAST_SLOT& slot = c->slots[s];
    slot = CONTRAST_SLOT{requester, tid, op};
    // The data server gets the slot's index as tid, not the client's, so equal tids from two
    // clients cannot clash; the client's own tid waits in the slot for the answer.
    const auto id = static_cast<std::uint8_t>(s);
    switch (op) {
        case CONTRAST_OP_READ:
        case CONTRAST_OP_READ_LEVEL: SendItem(c, id, false, 2, 0, nullptr); break;
        case CONTRAST_OP_SET_LEVEL: {
            int level = arg;
            // Base plus level is kept within 0 to 100. With base 45 a request for 70 becomes 55,
            // and one for -50 becomes -45, held in the unsigned field as 211.
            if (c->base + level > 100) level = 100 - c->base;
            if (c->base + level < 0) level = -c->base;
            c->level = static_cast<std::uint8_t>(level);
            // One byte at offset 1 replaces the level alone; the stored offset before it stays as
            // it was.
            SendItem(c, id, true, 1, 1, &c->level);
            break;
        }
        case CONTRAST_OP_STEP:
            if (Step(c, arg)) {
                WriteOffsetAndLevel(c, id);
            } else {
                Refuse(c, slot);
            }
            break;
        default: Refuse(c, slot); break;
    }
}

// Finds the waiting request for a tid from an answer; null for an index out of range or a free
// slot, so late or repeated answers are ignored.
CONTRAST_SLOT* Taken(Contrast* c, std::uint8_t tid) {
    if (tid >= CONTRAST_SLOTS || !c->slots[tid].requester) return nullptr;
    return &c->slots[tid];
}

void ReadAnswer(Contrast* c, const std::uint8_t* p, std::uint32_t length) {
    const std::uint8_t tid = p[0];
    // The start-up tid 11 lies beyond the slot indices 0 to 9, so this answer cannot be mistaken
    // for a client's.
    if (tid == CONTRAST_STARTUP_TID) {
        // The two values are at p[16] and p[17], hence 18 bytes. After a shorter answer base,
        // offset and level keep their zeros from Construct.
        if (length < 18) return;
        c->base = CONTRAST_BASE;
        c->offset = static_cast<std::int8_t>(p[16]);
        kavo_lcd_driver_call(static_cast<std::int8_t>(c->offset));
        c->level = p[17];
        return;
    }
    CONTRAST_SLOT* slot = Taken(c, tid);
    if (!slot) return;
    if (length < 18) {
        Refuse(c, *slot);
        return;
    }
    if (slot->operation == CONTRAST_OP_READ_LEVEL) {
        Answer(c, slot->requester, slot->tid, 0, {p[17]});
    } else {
        const std::uint8_t upper = kavo_lcd_driver_call(127);
        const std::uint8_t lower = kavo_lcd_driver_call(-127);
        Answer(c, slot->requester, slot->tid, 0, {p[16], upper, lower, c->start});
    }
    FreeSlot(*slot);
}

void WriteAnswer(Contrast* c, const std::uint8_t* p) {
    CONTRAST_SLOT* slot = Taken(c, p[0]);
    if (!slot) return;
    // The value comes from the object, not the message, so only the tid byte of the answer is
    // read.
    const std::uint8_t value = slot->operation == CONTRAST_OP_SET_LEVEL ? c->level : static_cast<std::uint8_t>(c->offset);
    Answer(c, slot->requester, slot->tid, 0, {value});
    FreeSlot(*slot);
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    ooc_send_super(&Contrast_Class, o, OOC_CONSTRUCT, 0, 0, 0);
    Contrast* c = C(o);
    for (CONTRAST_SLOT& s : c->slots) s = CONTRAST_SLOT{nullptr, 0, 0};
    c->base = 0;
    c->level = 0;
    c->offset = 0;
    c->sender = reinterpret_cast<void*>(a2);
    // This must be read before the start-up answer adjusts the driver, because a step of 0 later
    // returns to it.
    c->start = kavo_lcd_driver_call(0);
    SendItem(c, CONTRAST_STARTUP_TID, false, 2, 0, nullptr);
    return ooc_ptr(o);
}

// Requests still waiting get no answer, but their proxy references are released before the base
// class finishes the object.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    for (CONTRAST_SLOT& s : C(o)->slots) FreeSlot(s);
    return ooc_send_super(&Contrast_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t length = p ? kmf_payload_available(p) : 0;
    // The handlers read p[0] unconditionally, so an empty payload must not reach them.
    if (length >= 1) {
        switch (a3 & 0xFFFF) {
            case 0x0E05: ClientRequest(C(o), reinterpret_cast<void*>(a1), p, length); break;
            case 0x4306: ReadAnswer(C(o), p, length); break;
            case 0x4308: WriteAnswer(C(o), p); break;
            default: break;
        }
    }
    // The payload is freed here for every key, so the handlers must neither free it nor keep a
    // pointer into it.
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

// The count of 3 leaves out the closing null entry of kEvents.
const OocClass Contrast_Class = {&Contrast_Class, &Object_Class, kEvents, 3, sizeof(Contrast), "Contrast"};
