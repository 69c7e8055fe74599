/*
 * Decodes bytes into edit operations and sends them to a VEWidget whose parent is a small
 * stand-alone owner object. The first two bytes set the owner's answers, the next sizes a key text
 * that becomes a key sequence, and the remainder is read as three-byte operations. After each
 * operation the widget's length is compared with its buffer's, and a mismatch traps so that the
 * fuzzer reports it.
 */
#include "editor_fuzz.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "im_multitap.h"
#include "os_mem.h"
#include "panel.h"
#include "wgt_dto.h"
#include "wgt_editor.h"

namespace {

void PhoneMemoryOnce() {
    // The initialiser of the static runs on the first call only, so all inputs of one process
    // share the same block and heap setup.
    static const bool done = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)done;
}

// The editor's owner answers the store kind and the maximum.
struct Owner {
    const OocClass* cls;
    std::uint32_t kind;
    std::uint32_t maximum;
};
OocWord Attribute(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* owner = static_cast<Owner*>(o);
    if (a1 == ATTR_EDIT_STORE) return owner->kind;
    if (a1 == ATTR_EDIT_MAXIMUM) return owner->maximum;
    return ATTR_MISSING;
}
OocWord Ignore(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Transfer objects made by cut and copy are released at once.
    const auto* r = ooc_as<const UI_EVENT_REC>(a1);
    if (r && r->code == VE_NOTE_TRANSFER && r->a) ooc_send0(ooc_as<void>(r->a), OOC_DELETE);
    (void)o;
    return 0;
}
const OocEvent kEvents[] = {{WGT_GET_ATTRIBUTE, Attribute}, {PANEL_HANDLE_EVENT, Ignore}, {0, nullptr}};
// The count of 2 leaves out the closing {0, nullptr} row and has to follow kEvents when a handler
// is added.
const OocClass Owner_Class = {&Owner_Class, &Object_Class, kEvents, 2, sizeof(Owner), "EditorFuzzOwner"};

// The word pattern of the predictive input, ended.
const std::uint8_t kPattern[] = {0, 1, 0, 0, 16, 1, 1, 0, 8, 4, 1, 0, 9, 0, 0x20, 0x10, 4, 1, 0, 0,
                                 16, 0, 159, 0, 9, 9, 0x20, 0x10, 4, 1, 0, 0, 16, 0, 0, 0};

}  // namespace

unsigned editor_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 1 << 14) return 0;
    PhoneMemoryOnce();
    // The kind is 0 or 2, and the added 1 makes the maximum 1 to 256, so it is not 0.
    Owner owner{&Owner_Class, data[0] & 2u, 1u + data[1]};
    const PANEL_CHILD_ENTRY entry{7, 0, &VEWidget_Class.base, 0, 0, nullptr, nullptr, 0};
    auto* w = static_cast<VEWidget*>(ooc_new(&VEWidget_Class.base, nullptr, ooc_ptr(&entry), 0));
    // The parent is set before the attributes are loaded, because Owner is what answers the store
    // kind and the maximum.
    w->core.parent = &owner;
    ooc_send0(w, VE_LOAD_ATTRIBUTES);
    // The rest: a key text (UCS-2, not terminated within its bytes) and a
    // list of operations {op, argument byte, character}.
    const std::size_t text_bytes = size > 2 ? std::min<std::size_t>(data[2] * 2u, size - 3) : 0;
    // One unit more than the text needs, kept 0 as the terminator: 6 text bytes give 4 units, and
    // no text gives just the 0.
    std::vector<std::uint16_t> text(text_bytes / 2 + 1, 0);
    // When the input ends early the text may have an odd byte count; 5 bytes copy as 4, and the
    // operations still start after the fifth.
    std::memcpy(text.data(), data + 3, text_bytes & ~std::size_t{1});
    text.back() = 0;
    const KeyTextRow table[] = {{'2', text.data(), text.data()}, {0, nullptr, nullptr}};
    std::uint16_t sequence[32];
    // The text can have up to 255 units, far more than the 32 of the sequence, so the limit passed
    // here matters.
    key_sequence(table, '2', true, sequence, 32, 1);
    unsigned ops = 0;
    // One or two bytes left at the end do not make an operation and are ignored.
    for (std::size_t i = 3 + text_bytes; i + 3 <= size; i += 3, ++ops) {
        const std::uint8_t op = data[i];
        const std::uint8_t arg = data[i + 1];
        // The high half of the op byte supplies the top four bits of the character: op 0x40 with
        // 0x16 is operation 0 with character 0x4016.
        const txl_char ch = static_cast<txl_char>(data[i + 2] | (op & 0xF0) << 8);
        switch (op & 0x0F) {
        case 0: ooc_send2(w, VE_EDIT, VE_OP_INSERT, ooc_ptr(&ch)); break;
        case 1: ooc_send2(w, VE_EDIT, VE_OP_DELETE, 0); break;
        case 2: ooc_send2(w, VE_EDIT, VE_OP_REPLACE, ooc_ptr(&ch)); break;
        // Bit 0 of the argument picks the direction and its top three bits the distance, 1 to 8:
        // 0xFF moves forward by 8.
        case 3: ooc_send2(w, VE_MOVE_CURSOR, arg & 1 ? VE_OP_FORWARD : VE_OP_BACK, 1 + (arg >> 5)); break;
        case 4: ooc_send2(w, VE_MOVE_CURSOR, VE_OP_SET, arg); break;
        case 5: ooc_send2(w, VE_MARK, VE_OP_SET, arg); break;
        case 6: ooc_send2(w, VE_MARK, 21 + arg % 3, ooc_ptr(kPattern)); break;
        case 7: ooc_send2(w, VE_EXCHANGE, arg % 2, 0); break;
        case 8: ooc_send2(w, VE_MARK, VE_OP_DELETE_RANGE, 0); break;
        case 9: ooc_send2(w, VE_SET_TEXT, ooc_ptr(sequence), 0); break;
        case 10: ooc_send0(w, VE_CLEAR); break;
        case 11: ooc_send2(w, VE_MOVE_CURSOR, arg & 1 ? VE_OP_WRAP_ON : VE_OP_WRAP_OFF, 0); break;
        default: ooc_send0(w, VE_SIZE); break;
        }
        // The model's count of characters follows the store's.
        if (w->length != static_cast<std::int16_t>(w->buffer->length)) __builtin_trap();
    }
    ooc_send0(w, OOC_DELETE);
    return ops;
}
