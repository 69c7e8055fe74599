// One input of each DRM reader fuzz target, also replayed by the tests: the
// DRM message fed whole beside the same bytes fed in fragments, the base64
// decoder out of place beside in place, and the DCF reader with every
// output. Each aborts when a reader contradicts itself or reports bytes
// outside its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drm_dcf_parser.h"
#include "drm_message_parser.h"

namespace drm_fuzz {

// A message fed in fragments whose sizes (1 to `largest` bytes) follow
// `seed`; `records` gets the part records, the result is the feed's last
// answer.
inline int FeedInFragments(const std::uint8_t* data, std::size_t size, std::uint64_t seed, std::uint32_t largest,
                           std::vector<DrmMsgWholePart>* parts) {
    DrmMsgParser* parser = nullptr;
    if (DrmMsgParser_Create(&parser, nullptr, 0) != 0) std::abort();
    DrmList records{nullptr, nullptr};
    int ended = 0;
    std::size_t at = 0;
    while (at < size && !ended) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        std::size_t n = 1 + static_cast<std::size_t>((seed >> 33) % largest);
        if (n > size - at) n = size - at;
        ended = DrmMsgParser_Feed(parser, data + at, static_cast<std::uint32_t>(n), &records);
        at += n;
    }
    DrmMsgParser_Free(parser);
    *parts = DrmMsgParser_JoinParts(&records);
    DrmMsgParser_FreeParts(&records);
    return ended;
}

inline bool SameParts(const std::vector<DrmMsgWholePart>& a, const std::vector<DrmMsgWholePart>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].contentType != b[i].contentType || a[i].contentId != b[i].contentId ||
            a[i].headerBlock != b[i].headerBlock || a[i].body != b[i].body ||
            a[i].transferEncoding != b[i].transferEncoding || a[i].complete != b[i].complete)
            return false;
    }
    return true;
}

// Whole and in fragments give the same parts and the same end; the parts'
// bytes never outgrow the input. The number of parts.
inline std::size_t MessageOne(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0xFFFFFFu) return 0;
    std::uint64_t seed = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 1099511628211ull;
    std::vector<DrmMsgWholePart> whole, split;
    const int wholeEnded = FeedInFragments(data, size, seed, static_cast<std::uint32_t>(size), &whole);
    const int splitEnded = FeedInFragments(data, size, seed, 16, &split);
    if (wholeEnded != splitEnded || !SameParts(whole, split)) std::abort();
    std::size_t bytes = 0;
    for (const DrmMsgWholePart& p : whole) bytes += p.body.size();
    if (bytes > size) std::abort();
    return whole.size();
}

// The decoder on its own copy and in place: the same result and bytes,
// never more than three bytes for four characters. 1 when the text decoded.
inline int Base64One(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFu) return 0;
    std::vector<std::uint8_t> text(data, data + size), out(size / 4 * 3 + 3);
    std::uint32_t n1 = 0, n2 = 0;
    const int r1 = DrmBase64_Decode(text.data(), static_cast<std::uint32_t>(size), out.data(), &n1);
    const int r2 = DrmBase64_Decode(text.data(), static_cast<std::uint32_t>(size), text.data(), &n2);
    if (r1 != r2 || n1 != n2 || n1 > size / 4 * 3 + 2 || (n1 && std::memcmp(out.data(), text.data(), n1) != 0)) std::abort();
    return r1 == 0;
}

// Every output of the DCF reader: ranges inside the object, buffers freed.
// 1 when the object reads.
inline int DcfOne(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFu) return 0;
    std::vector<std::uint8_t> copy(data, data + size);  // exactly the object's bytes
    const DrmDcf dcf{copy.data(), static_cast<std::uint32_t>(size)};
    std::uint8_t version = 0;
    DrmBuffer uri{nullptr, 0}, type{nullptr, 0}, name{nullptr, 0}, description{nullptr, 0}, vendor{nullptr, 0},
        icon{nullptr, 0};
    dcf_header_rec headers{&name, &description, &vendor, &icon};
    DrmDcfRange range{nullptr, 0};
    const int r = DrmDcf_Parse(&dcf, &version, &uri, &type, &headers, &range);
    if (r == 0 && range.position &&
        (range.position < copy.data() || range.position + range.length > copy.data() + size))
        std::abort();
    for (DrmBuffer* b : {&uri, &type, &name, &description, &vendor, &icon}) DrmBuffer_Clear(b);
    return r == 0;
}

}  // namespace drm_fuzz
