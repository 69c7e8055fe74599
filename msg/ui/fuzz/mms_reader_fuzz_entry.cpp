/*
 * Decodes one input as an MMS PDU and walks the message through the public getters, freeing the
 * texts and lists they return. The message is read as decoded, again if it expands, and once more
 * as a forward copy. The engine heap's live block count is taken before the decode and compared at
 * the end, so whatever the readers return must be released on the way.
 */
#include "mms_reader_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "engine_heap.h"
#include "mms_header_fields.h"
#include "mms_message.h"
#include "mms_message_interface.h"
#include "mms_part.h"
#include "mms_pdu.h"
#include "msg_engine_interface.h"
#include "os.h"
#include "os_mem_ready.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Reads the text to its end and frees it.
void Text(ucs2_char* text) {
    if (!text) return;
    std::uint32_t n = 0;
    while (text[n] != 0) ++n;
    // A text of 65536 units passes, one of 65537 aborts.
    Check(n <= 0x10000);
    msgeng_wstr_free(&text);
    Check(text == nullptr);
}

// Each text is read to its terminator before the list and its texts are freed together.
void List(ucs2_char** list) {
    if (!list) return;
    for (ucs2_char** t = list; *t; ++t) {
        std::uint32_t n = 0;
        while ((*t)[n] != 0) ++n;
    }
    mms_text_list_free(list);
}

// The root is depth 0, so nine levels are read and deeper parts are left alone.
void Part(MmsPart* part, int depth) {
    if (!part || depth > 8) return;
    Text(mms_part_location_get(part));
    Text(mms_part_name_get(part));
    // Starts at 1 so that a getter which reports no duration but forgets to write 0 is caught.
    std::uint32_t duration = 1;
    if (!mms_part_duration_get(part, &duration)) Check(duration == 0);
    const std::uint8_t* body = mms_part_body_get(part);
    const std::uint32_t length = mms_part_body_length_get(part);
    if (body && length > 0) {
        // Both ends of the body lie in memory the part may read.
        volatile std::uint8_t ends = body[0] ^ body[length - 1];
        (void)ends;
    }
    if (MmsContentTypeField* type = mms_part_content_type_get(part)) {
        mms_content_type_type(type);
        mms_content_type_subtype(type);
        mms_content_type_param(type, "charset");
        mms_content_type_is_multipart(type);
    }
    mms_part_disposition_get(part);
    MmsPartList* parts = mms_part_multipart(part);
    for (std::uint32_t i = 0; i < mms_multipart_count(parts); ++i) {
        MmsPart* child = mms_multipart_part(parts, i);
        // Each index below the count must yield a part.
        Check(child != nullptr);
        // A list that holds its own owner would otherwise be read again down to the depth limit.
        if (child != part) Part(child, depth + 1);
    }
}

void Read(MmsMessage* message) {
    Text(mms_msg_text_get(message));
    Text(mms_msg_image_name_get(message));
    Text(mms_msg_audio_name_get(message));
    Text(mms_msg_video_name_get(message));
    Text(mms_msg_subject_get(message));
    Text(mms_msg_class_get(message));
    Text(mms_msg_from_get(message));
    List(mms_msg_to_get(message));
    List(mms_msg_cc_get(message));
    std::uint32_t date = 1;
    if (!mms_msg_date_get(message, &date)) Check(date == 0);
    mms_msg_status_get(message);
    mms_msg_has_text(message);
    mms_msg_has_image(message);
    mms_msg_has_audio(message);
    mms_msg_has_video(message);
    mms_msg_encoded_size(message);
    Part(mms_msg_root_part(message), 0);
}

}  // namespace

int mms_reader_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    if (size > 0x100000) return 0;
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    // An empty input still gets a block of one byte, while the decoder is told the length is 0.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size == 0 ? 1 : size)));
    Check(block != nullptr);
    if (size > 0) std::memcpy(block, data, size);
    MmsMessage* message = nullptr;
    mms_pdu_decode(block, static_cast<std::uint32_t>(size), message);
    if (message) {
        Read(message);
        // Expansion changes the message in place, so the same readers run over it again. The
        // forward copy below is made whether or not it succeeded.
        if (mms_msg_expand(message) == 1) Read(message);
        MmsMessage* copy = mms_msg_forward_copy(message);
        if (copy) Read(copy);
        mms_msg_delete(copy);
        mms_msg_delete(message);
    }
    // Also holds when the decoder returned no message: a rejected input must leave no engine block
    // behind.
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
