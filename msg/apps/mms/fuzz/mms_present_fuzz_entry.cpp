/*
 * Builds MMS parts from the input's fields, presents them as pages in both directions and checks
 * each page against its bounds, aborting on a breach. The same bytes first go through the DRM
 * header lookup on their own. MakePart turns five fields into one part, Page prepares and checks
 * one page, and Drain reads the content sources that the media blocks carry. The engine heap's
 * live block count is taken at the start and must be the same at the end, so whatever is made in
 * between has to be released first.
 */
#include "mms_present_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drm_header_field.h"
#include "engine_heap.h"
#include "mms_header_fields.h"
#include "mms_message.h"
#include "mms_message_interface.h"
#include "mms_part.h"
#include "mms_present.h"
#include "os_mem_ready.h"
#include "text.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t Units(const ucs2_char* t) {
    std::uint32_t n = 0;
    while (t && t[n]) ++n;
    return n;
}

// Takes the source the block was given and reads it to its end.
void Drain(const CM_SourceId& id) {
    if (id.category == CM_SOURCE_NONE) return;
    CM_Source* s = CM_Source_Create(&id);
    if (!s) return;
    std::uint8_t buffer[256];
    std::uint32_t total = 0;
    while (std::uint32_t n = CM_Source_Read(s, buffer, sizeof buffer)) total += n;
    // The bytes read must add up to the stated length, unless the source says that its length is
    // unknown.
    Check(total == CM_Source_GetLength(s) || CM_Source_GetLength(s) == CM_SOURCE_UNKNOWN);
    // Each header byte is touched so that a wrong length shows up as a bad read.
    if (auto* record = reinterpret_cast<const MmsHeaderBlockRecord*>(CM_Source_GetRequest(s, MMS_SOURCE_KEY_HEADERS)))
        for (std::uint32_t i = 0; i < record->length; ++i) (void)record->data[i];
    ooc_send0(s, OOC_DELETE);
}

// `at` is the index of the part's first field. Fields past the end read as empty, so a short input
// still makes a part.
MmsPart* MakePart(const std::vector<std::string>& f, std::size_t at) {
    auto field = [&](std::size_t i) -> const std::string& {
        static const std::string empty;
        return at + i < f.size() ? f[at + i] : empty;
    };
    auto* part = new MmsPart;
    if (!field(0).empty()) {
        auto* type = new MmsContentTypeField;
        const bool ok = type->SetType(field(0).c_str()) && type->SetSubtype(field(1).c_str(), true) &&
                        (field(2).empty() || type->Params().Set("charset", field(2).c_str(), true, true));
        // A type that failed to build was never handed to the part, so it is deleted here.
        if (!ok || !part->SetContentType(type)) {
            if (!ok) delete type;
        }
    }
    if (!field(3).empty()) {
        // Each byte becomes one unit; where char is signed, 0x80 becomes 0xFF80.
        std::u16string name(field(3).begin(), field(3).end());
        mms_part_name_set(part, reinterpret_cast<const ucs2_char*>(name.c_str()));
    }
    const std::string& body = field(4);
    part->SetBody(reinterpret_cast<const std::uint8_t*>(body.data()), static_cast<std::uint32_t>(body.size()),
                  MMS_BODY_COPY);
    return part;
}

void Page(MmsPresentation& p, MmsPart* root, std::uint32_t kind, MmsPage& page, int direction) {
    mms_pres_prepare(&p, root, kind, MMS_PREPARE_STEP, direction, 10, &page);
    // Pages count from 1: the parts and the header lines share one numbering.
    Check(p.current_page >= 1 && p.current_page <= p.part_count + p.header_lines);
    // A text shown is cut at 5000 characters; a name with its note is bounded by the name's 1024.
    Check(!p.body_text || text_is_id(p.body_text) || Units(p.body_text) <= MMS_TEXT_SHOWN_MAX + 3 + 2048);
    if (!text_is_id(p.info_text)) (void)Units(p.info_text);
    if (page.kind == MMS_PART_IMAGE || page.kind == MMS_PART_SOUND || page.kind == MMS_PART_VIDEO) {
        static const ucs2_char* const kOptions[MMS_PLAYER_OPTION_SLOTS] = {};
        MmsPlayerBlock player{};
        mms_player_block_fill(&player, &p, &page, kOptions, 3, false);
        Drain(player.content);
        MmsFileSaveBlock save{};
        mms_file_save_block_fill(&save, &page);
        // A proposed file name must not hold a path separator.
        for (const ucs2_char* c = save.name; c && *c; ++c) Check(*c != '/' && *c != '\\');
        Drain(save.content);
        mms_file_save_block_clear(&save);
    }
}

}  // namespace

int mms_present_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    const auto live = engine_heap_figures_get().live_blocks;

    // The DRM header field lookup over the whole input.
    {
        std::size_t lf = 0;
        while (lf < size && data[lf] != '\n') ++lf;
        DrmHeaderSpan value{};
        const DrmHeaderSpan block{size ? data : nullptr, static_cast<std::uint32_t>(size)};
        // The name is the part before the first LF, or the whole input when there is none.
        const DrmHeaderSpan name{size ? data : nullptr, static_cast<std::uint32_t>(lf)};
        if (drm_header_field_get(block, name, &value)) {
            // A value found must be non-empty and lie wholly inside the input, since it points
            // into it.
            Check(value.length > 0 && value.data >= data && value.data + value.length <= data + size);
        } else {
            Check(value.data == nullptr && value.length == 0);
        }
    }

    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            fields.emplace_back();
        else
            fields.back() += static_cast<char>(data[i]);
    }
    const std::uint8_t control = fields[0].empty() ? 0 : static_cast<std::uint8_t>(fields[0][0]);
    // One byte gives both choices: 0x25 (37) gives folder kind 1 + 7 = 8 and, from bits 4 and 5,
    // two parts. An empty first field counts as 0: kind 1 and a single body.
    const std::uint32_t folder_kind = 1 + control % 10;
    const std::size_t parts = (control >> 4) % 4;

    MmsMessage* message = mms_msg_new();
    if (!message) return 0;
    MmsPart* single = nullptr;
    if (parts == 0) {
        single = MakePart(fields, 1);  // a single body
    } else {
        // Part i starts at field 1 + 5 * i, so at 1, 6 and 11; the message takes the parts over.
        for (std::size_t i = 0; i < parts; ++i) mms_msg_part_add(message, MakePart(fields, 1 + 5 * i), -1);
    }
    MmsPart* root = single ? single : mms_msg_root_part(message);

    static const ucs2_char kHeader[] = {'H', 0};
    MmsPresentation p{};
    mms_pres_build(&p, root, folder_kind, true);
    for (const ucs2_char*& h : p.header_texts) h = kHeader;
    MmsPage page{};
    page.kind = MMS_PART_NONE;
    mms_pres_prepare(&p, root, folder_kind, MMS_PREPARE_PLAIN, 1, 0, &page);
    const std::uint32_t pages = static_cast<std::uint32_t>(p.part_count) + p.header_lines;
    // One step more than there are pages, so that stepping past the last page is tried too; the
    // next loop does the same backward.
    for (std::uint32_t i = 0; i <= pages; ++i) Page(p, root, folder_kind, page, 1);
    for (std::uint32_t i = 0; i <= pages; ++i) Page(p, root, folder_kind, page, 255);
    p.show_header_texts = 0;
    mms_pres_prepare(&p, root, folder_kind, MMS_PREPARE_RECOUNT, 1, 3, &page);
    mms_pres_free(&p, &page);
    for (std::uint32_t i = 0; i < (root ? 1u : 0u); ++i) (void)mms_pres_part_lines(mms_pres_part_at(root, i), 2);

    // A single body was never added to the message, so it needs its own delete.
    delete single;
    mms_msg_delete(message);
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
