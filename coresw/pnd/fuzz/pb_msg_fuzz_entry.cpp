// The fuzz entry over phonebook payloads (pb_msg_fuzz_entry.h).
#include "pb_msg_fuzz_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "os_mem.h"
#include "pb_record.h"

namespace {

[[noreturn]] void fail(const char* what, unsigned type) {
    std::fprintf(stderr, "pb_msg_fuzz: %s (type %u)\n", what, type);
    std::abort();
}

// The buffer is sized from the node before writing. The writer gets the address of a separate
// pointer, so it may advance that without disturbing the vector.
std::vector<std::uint8_t> Wire(kmf_sb_node* sb) {
    const std::uint16_t length = kmf_sb_size_get(sb);
    std::vector<std::uint8_t> out(length);
    std::uint8_t* p = out.data();
    kmf_sb_write(&p, sb);
    return out;
}

// The field hands out its image as a block that the caller must release. Copying it into a vector
// lets callers compare images without owning blocks.
std::vector<std::uint8_t> Image(Field* f) {
    std::uint16_t length = 0;
    auto* image = reinterpret_cast<std::uint8_t*>(ooc_send1(f, FIELD_IMAGE_GET, ooc_ptr(&length)));
    if (!image) fail("no image", f->type);
    std::vector<std::uint8_t> out(image, image + length);
    os_block_dealloc(image);
    return out;
}

// A field from the sub-block must give a sub-block and an image that read
// back to the same forms.
void CheckField(kmf_sb_node* node, Record* record) {
    // The new field belongs to this function until the record accepts it at the end.
    Field* f = reinterpret_cast<Field*>(
        ooc_send1(const_cast<OocClass*>(&Field_Class), FIELD_FROM_SB, ooc_ptr(node)));
    if (!f) fail("no field from a parsed sub-block", kmf_sb_id(node));
    if (f->type != kmf_sb_id(node)) fail("field type is not the sub-block id", f->type);
    // A field may give no sub-block. The wire check is then skipped, but the image check below
    // still runs.
    if (kmf_sb_node* sb = reinterpret_cast<kmf_sb_node*>(ooc_send0(f, FIELD_TO_SB))) {
        const std::vector<std::uint8_t> first = Wire(sb);
        // The wire form must fit the table size for its type and fill whole 4-byte units: 8 bytes
        // can pass, 6 can't.
        if (first.size() > kmf_sb_table_size(f->type) || first.size() % 4 != 0)
            fail("sub-block length outside its node", f->type);
        Field* again = reinterpret_cast<Field*>(
            ooc_send1(const_cast<OocClass*>(&Field_Class), FIELD_FROM_SB, ooc_ptr(sb)));
        kmf_sb_node* sb2 = reinterpret_cast<kmf_sb_node*>(ooc_send0(again, FIELD_TO_SB));
        if (!sb2 || Wire(sb2) != first) fail("sub-block does not read back", f->type);
        // Both nodes and the second field are released here, otherwise the block count at the end
        // of the run would differ.
        kmf_sb_free(sb2);
        kmf_sb_free(sb);
        pb_field_delete(again);
    }
    const std::vector<std::uint8_t> image = Image(f);
    std::size_t used = 0;
    Field* back = pb_field_from_image(image.data(), image.size(), &used);
    // The reader must use up the whole image. Stopping early would mean that writer and reader
    // disagree about its length.
    if (!back || used != image.size()) fail("image does not read back", f->type);
    if (Image(back) != image) fail("image changes on reading", f->type);
    pb_field_delete(back);
    // A zero answer means the record did not take the field, so it is deleted here. An accepted
    // field is left to the record and goes with it; deleting it here too would free it twice.
    if (!ooc_send(record, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0)) pb_field_delete(f);
}

}  // namespace

int pb_msg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The length is passed as 16 bits. Without the cap an input of 65536 bytes would be announced
    // as 0; with it the largest is 65520.
    size = std::min<std::size_t>(size, 0xFFF0);
    const std::size_t live_before = os_live_blocks_for_test().size();
    {
        // The payload in a block of exactly its size, so that a read past
        // its end is caught.
        std::vector<std::uint8_t> block(KMF_HEADER_SIZE + size);
        if (size) std::memcpy(block.data() + KMF_HEADER_SIZE, data, size);
        std::uint8_t* payload = block.data() + KMF_HEADER_SIZE;
        // The parser receives only the payload pointer, so the length must be set before it runs.
        CM_KMFMes_SetLength(payload, static_cast<std::uint16_t>(size));
        kmf_msg_node* msg = nullptr;
        const int parsed = kmf_msg_parse(payload, &msg);
        Record* record = pb_record_new(PB_RECORD_SLOTS, 5);
        // The walk depends on there being a message, not on the parse result, so nodes from a
        // refused payload are checked too.
        for (kmf_sb_node* n = msg ? msg->first : nullptr; n; n = n->next) {
            CheckField(n, record);
            // A sequence is checked as a field itself, then its elements one by one. Sequences
            // inside those elements are not opened further.
            if (kmf_sb_id(n) == KMF_SB_SEQUENCE)
                for (kmf_sb_node* e = kmf_sb_seq_first(n); e; e = e->next) CheckField(e, record);
        }
        std::uint8_t image[PB_RECORD_IMAGE_MAX];
        std::uint16_t length = 0;
        // A record that can't be built into an image skips this step. Here only the field count is
        // compared, as each field's bytes were compared in CheckField.
        if (pb_record_image_build(record, image, &length)) {
            Record* back = pb_record_new(PB_RECORD_SLOTS, 5);
            if (!pb_record_image_read(image, length, back)) fail("record image does not read back", 0);
            if (back->count != record->count) fail("record image lost fields", back->count);
            pb_record_delete(back);
        }
        pb_record_delete(record);
        // Only a payload that parsed in full has to build again. The built message is a separate
        // allocation and is released before the blocks are counted.
        if (parsed) {
            std::uint8_t* out = nullptr;
            if (!kmf_msg_build(msg, &out)) fail("parsed message does not build", 0);
            CM_KMFMes_Free(out);
        }
        kmf_msg_node_free(msg);
    }
    // Record, message and built output are gone by now, so the count must be back at its starting
    // value.
    if (os_live_blocks_for_test().size() != live_before) fail("blocks left", 0);
    return 0;
}
