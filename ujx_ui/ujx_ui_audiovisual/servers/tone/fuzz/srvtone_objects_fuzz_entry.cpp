/*
 * Turns one input into either a single sequence walk or a scripted life of one tone object. For an
 * object, Drive builds it by hand, feeds it a mix of partner messages and control requests whose
 * codes and fields come from a shrinking byte cursor, then deletes it. Requests carry g_control as
 * their sender, so notifications land in a handler that ignores them. Ownership of a play
 * request's source depends on the object's answer, so Drive reads that before deciding who deletes
 * it.
 */
#include "srvtone_objects_fuzz_entry.h"

#include <cstring>
#include <vector>

#include "aud_msg.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srvtone_toneobject.h"
#include "srvtone_tuneplayer.h"

namespace {

// The control object: takes the notifications and forgets them.
OocWord Notified(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// The null entry ends the table and is not part of the count of 1 in the class below.
const OocEvent kControlEvents[] = {{SRVTONE_TO_NOTIFY, Notified}, {0, nullptr}};
const OocClass kControlClass = {&kControlClass, &Object_Class, kControlEvents, 1, sizeof(OocObject), "FuzzControl"};
OocObject g_control{&kControlClass};

struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    bool more() const { return n > 0; }
    std::uint8_t byte() {
        // An exhausted reader yields zeros, so a step begun near the end of the input still
        // completes with defined bytes.
        if (!n) return 0;
        --n;
        return *p++;
    }
};

CM_Source* SourceOf(Reader& r) {
    const std::uint32_t n = r.byte() % 24;
    const CM_SourceId id{1, 5};
    CM_Source* s = CM_Source_New(nullptr, 0, &id);
    if (n == 0) return s;
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(n));
    for (std::uint32_t i = 0; i < n; ++i) data[i] = r.byte();
    CM_Source_Write(s, CM_Fragment_Init(nullptr, data, n, 0, nullptr));
    return s;
}

// The reader comes by value, so the caller's cursor stays put. The midi flag has to match cls: it
// selects the partner resource and leaves play blocks without a source.
void Drive(const OocClass* cls, Reader r, bool midi) {
    // The object as its construct leaves it, less the registration and the
    // partners.
    void* o = os_block_alloc(cls->size);
    std::memset(o, 0, cls->size);
    static_cast<OocObject*>(o)->cls = cls;
    static_cast<ConnLayer*>(o)->app_index = COMMMGR_NOT_REGISTERED_INDEX;
    for (int steps = 0; r.more() && steps < 64; ++steps) {
        const std::uint8_t op = r.byte();
        if (op & 0x80) {
            // A partner's message: up to 128 bytes from the id on.
            const std::uint8_t resource = (op & 0x40) ? (midi ? AUD_RESOURCE : SRVTONE_TP_RESOURCE) : 0xE1;
            // Always even, from 2 (low bits 0) to 128 (low bits 63), so m[1] exists for the key
            // below.
            const std::uint32_t n = (op & 0x3F) * 2u + 2u;
            std::uint8_t* m = CM_KMFMes_Alloc(n);
            for (std::uint32_t i = 0; i < n; ++i) m[i] = r.byte();
            // A saved state must hold null or real blocks: the player owns them.
            if (!midi && m[1] == SRVTONE_TP_SAVE_RESP && n >= sizeof(SrvtoneTpSavedState)) {
                auto* s = reinterpret_cast<SrvtoneTpSavedState*>(m);
                s->custom_table = nullptr;
                s->note_queue = nullptr;
                s->sequence = static_cast<std::uint8_t*>(os_block_alloc(1));
            }
            const auto key = static_cast<std::uint16_t>(resource << 8 | m[1]);
            ooc_send(o, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
            continue;
        }
        const std::uint8_t code = op & 7;
        if (code == TO_PLAY_REQ || code == TO_ADD_BUFFER_REQ) {
            SrvtonePlayBlock b{};
            b.source = midi ? nullptr : SourceOf(r);
            b.repeat = r.byte();
            b.volume = r.byte() % 12;
            b.rising = r.byte() % 3;
            b.note_value = r.byte();
            b.vibra = r.byte() & 1;
            b.tone_type = r.byte();
            const OocWord taken = ooc_send(o, SRVTONE_TO_REQUEST, ooc_ptr(&g_control), code, ooc_ptr(&b));
            // The play request's source is the object's; any other the server's.
            if (b.source && !(code == TO_PLAY_REQ && taken)) ooc_send0(b.source, OOC_DELETE);
        } else if (code == TO_UPDATE_REQ) {
            // Braced initializers run left to right, so the byte order is fixed. The last field
            // takes one byte when that is odd (0xFF), otherwise a second one: 02 03 gives 1.
            SrvtoneToUpdate u{r.byte(), r.byte(), static_cast<std::uint8_t>(r.byte() % 2 ? 0xFF : r.byte() & 1)};
            ooc_send(o, SRVTONE_TO_REQUEST, ooc_ptr(&g_control), code, ooc_ptr(&u));
        } else {
            ooc_send(o, SRVTONE_TO_REQUEST, ooc_ptr(&g_control), code, 0);
        }
    }
    ooc_send0(o, OOC_DELETE);
}

}  // namespace

int srvtone_objects_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Reader r{data + 1, size - 1};
    switch (data[0] % 3) {
    case 0: {
        // An exact heap copy puts the first byte past the sequence outside the allocation, where a
        // sanitizer reports a read.
        const std::vector<std::uint8_t> exact(data + 1, data + size);
        srvtone_toneobject_sequence_drives_vibra(exact.data(), static_cast<std::uint32_t>(exact.size()));
        break;
    }
    case 1:
        Drive(&SRVTONE_ToneObjectVrt_Class, r, false);
        break;
    default:
        Drive(&SRVTONE_ToneObjectMidi_Class, r, true);
        break;
    }
    return 0;
}
