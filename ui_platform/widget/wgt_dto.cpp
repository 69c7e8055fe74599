// Data transfer objects and their text variant.
#include "wgt_dto.h"

#include <cstring>

#include "os_mem.h"

namespace {

DTO* O(void* o) { return static_cast<DTO*>(o); }

// Allocates at least one byte, so that null means a failed allocation and not empty data.
void* CopyOf(const void* data, std::uint16_t length) {
    void* block = os_block_alloc(length ? length : 1);
    if (block && data && length) std::memcpy(block, data, length);
    return block;
}

// A null record gives an empty object. Without DTO_FLAG_COPY the caller's pointer is kept as it is
// and must stay valid for as long as the ring uses it. Copying and freeing hang on separate flags:
// 0x03 asks for both.
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    ooc_send_super(&DTO_Class, o, OOC_CONSTRUCT, 0, 0, 0);
    DTO* d = O(o);
    const auto* rec = reinterpret_cast<const DTO_CONSTRUCT*>(a2);
    d->type = 0;
    d->subtype = 0xFF;
    d->flags = rec ? rec->flags : 0;
    d->owner = static_cast<std::uint16_t>(a3);
    d->header_size = sizeof(DTO);
    d->length = rec ? rec->length : 0;
    d->user = rec ? rec->user : 0;
    d->ring = d;
    const void* data = rec ? rec->data : nullptr;
    d->data = (d->flags & DTO_FLAG_COPY) ? CopyOf(data, d->length) : const_cast<void*>(data);
    return ooc_ptr(o);
}

// The base constructor runs first because it sets type and header_size for a plain DTO. Both are
// then replaced; header_size must cover the whole DTOText, since cloning and serialising copy that
// many bytes.
OocWord TextConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&DTOText_Class, o, id, a1, a2, a3);
    auto* t = static_cast<DTOText*>(o);
    const auto* rec = reinterpret_cast<const DTO_CONSTRUCT*>(a2);
    t->base.header_size = sizeof(DTOText);
    t->base.type = 1;
    t->kind = rec ? rec->kind : 0;
    t->chars = rec ? rec->length : 0;
    t->extra[0] = t->extra[1] = 0;
    return ooc_ptr(o);
}

bool Alone(const DTO* d) { return d->ring == d; }

// The last member frees owned data; any other only leaves the ring. The ring has one direction, so
// the walk looks for the predecessor: in A, B, C, removing B goes from C to A and then links A to
// C.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    DTO* d = O(o);
    if (Alone(d)) {
        if ((d->flags & DTO_FLAG_OWNS) && d->data) os_block_dealloc(d->data);
    } else {
        DTO* p = d->ring;
        while (p->ring != d) p = p->ring;
        p->ring = d->ring;
    }
    d->data = nullptr;
    d->ring = d;
    return ooc_send_super(&DTO_Class, o, id, a1, a2, a3);
}

OocWord SetUser(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    O(o)->user = static_cast<std::uint32_t>(a1);
    return 0;
}

// The data stays with the object. A null target asks for the length alone.
OocWord GetData(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1) *reinterpret_cast<void**>(a1) = O(o)->data;
    return O(o)->length;
}

// Gives the data to the caller and deletes the object, which must not be used afterwards. A sole
// owner hands over its block and clears the pointer, so that Finalize does not free it; otherwise
// the caller gets a copy. The caller frees the block with os_block_dealloc.
OocWord TakeData(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    DTO* d = O(o);
    const std::uint16_t length = d->length;
    void* out;
    if (Alone(d) && (d->flags & DTO_FLAG_OWNS)) {
        out = d->data;
        d->data = nullptr;
    } else {
        out = CopyOf(d->data, length);
    }
    if (a1) {
        *reinterpret_cast<void**>(a1) = out;
    } else if (out) {
        // Nobody takes the block, so it is freed here.
        os_block_dealloc(out);
    }
    ooc_send0(o, OOC_DELETE);
    return length;
}

// Copies the record without running a constructor and links the copy in right after the original.
// The data is shared, and the flags go along, so whichever member is last frees it. Returns 0 when
// the allocation fails.
OocWord Clone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    DTO* d = O(o);
    auto* c = static_cast<DTO*>(os_block_alloc(d->header_size));
    if (!c) return 0;
    std::memcpy(c, d, d->header_size);
    c->ring = d->ring;
    d->ring = c;
    return ooc_ptr(c);
}

// Rounds up to a multiple of 4: a record of 28 bytes with 5 bytes of data gives 33, rounded to 36.
// Serialise needs a buffer of this size.
std::uint32_t SerialSize(const DTO* d) { return (d->header_size + d->length + 3u) & ~3u; }

OocWord SerialSizeEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return SerialSize(O(o)); }

OocWord Serialise(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    DTO* d = O(o);
    auto* out = reinterpret_cast<std::uint8_t*>(a1);
    if (!out) return 0;
    std::memcpy(out, d, d->header_size);
    if (d->data && d->length) std::memcpy(out + d->header_size, d->data, d->length);
    return 0;
}

OocWord CanDeliver(void*, std::uint16_t, OocWord, OocWord, OocWord) { return DTO_UNSUPPORTED; }

OocWord TextCanDeliver(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    if (a1 != 1) return DTO_UNSUPPORTED;
    return (a3 & 0xFF) == static_cast<DTOText*>(o)->kind ? DTO_YES : DTO_NO_KIND;
}

// A subtype of 0xFF in the question matches every subtype of the type.
OocWord Match(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const DTO* d = O(o);
    if (a1 != d->type) return DTO_NO;
    if (a2 == 0xFF) return DTO_YES;
    return a2 != d->subtype ? DTO_NO : DTO_YES;
}

OocWord SetSubtype(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    O(o)->subtype = static_cast<std::uint8_t>(a1);
    return DTO_YES;
}

// The second argument is the room in characters, terminator included: 1 gives an empty string, 2
// gives one character, 3 or more the whole name.
OocWord TypeName(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* out = reinterpret_cast<std::uint16_t*>(a1);
    if (!out || a2 == 0) return 0;
    static const std::uint16_t kName[] = {'<', '}'};
    OocWord n = 0;
    for (; n < 2 && n + 1 < a2; ++n) out[n] = kName[n];
    out[n] = 0;
    return 0;
}

OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},       {DTO_SET_USER, SetUser},
    {DTO_GET_DATA, GetData},    {DTO_TAKE_DATA, TakeData},      {DTO_CLONE, Clone},
    {DTO_SERIAL_SIZE, SerialSizeEvent}, {DTO_SERIALISE, Serialise}, {DTO_CAN_DELIVER, CanDeliver},
    {DTO_MATCH, Match},         {DTO_SET_SUBTYPE, SetSubtype},  {DTO_TYPE_NAME, TypeName},
    {0x400C, Zero},             {0, nullptr},
};
const OocEvent kTextEvents[] = {{OOC_CONSTRUCT, TextConstruct}, {DTO_CAN_DELIVER, TextCanDeliver}, {0, nullptr}};

}  // namespace

// The event counts leave out the closing null entry. DTOText handles two events itself and
// inherits the rest.
const OocClass DTO_Class = {&DTO_Class, &Object_Class, kEvents, 13, sizeof(DTO), "DTO"};
const OocClass DTOText_Class = {&DTOText_Class, &DTO_Class, kTextEvents, 2, sizeof(DTOText), "DTOText"};
