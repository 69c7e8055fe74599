#include "drm_message_parser.h"

#include <cstring>

#include "SimTrace.h"
#include "os_mem.h"

namespace {

constexpr std::uint32_t kHeaderStep = 400;
// A delimiter line: the boundary (when the first line defines it, at most
// kMaxBoundary bytes) and at most kMaxPadding bytes after it before its CR LF.
constexpr std::uint32_t kMaxBoundary = 1000, kMaxPadding = 1000;

// Events of the steps.
constexpr int kNoEvent = 0, kHeaderLine = 1, kDelimiter = 2, kClosing = 3, kEmptyLine = 4;

// Header kinds.
constexpr int kOther = 0, kContentType = 1, kTransferEncoding = 2, kContentId = 3;

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t'; }

bool CrLfAt(const std::uint8_t* p, const std::uint8_t* from, const std::uint8_t* end) {
    return p >= from && end - p >= 2 && p[0] == '\r' && p[1] == '\n';
}

bool Caseless(const std::uint8_t* a, std::uint32_t n, const char* b) {
    return std::strlen(b) == n && DrmParser_CaselessCompare(a, reinterpret_cast<const std::uint8_t*>(b), n) == 0;
}

// Where the line that starts at `p` ends (past its CR LF; a CR LF followed
// by SP or HT goes on): null when no CR LF ends it within the data. A CR LF
// at the very end of the data does not end it either, since the next bytes
// could continue it; `atEnd` then tells so.
const std::uint8_t* LineEnd(const std::uint8_t* p, const std::uint8_t* end, bool* atEnd) {
    *atEnd = false;
    for (const std::uint8_t* q = p; end - q >= 2; ++q) {
        if (q[0] != '\r' || q[1] != '\n') continue;
        if (end - q == 2) {
            *atEnd = true;
            return nullptr;
        }
        if (!IsSpace(q[2])) return q + 2;
    }
    return nullptr;
}

const std::uint8_t* FindDashes(const std::uint8_t* p, const std::uint8_t* end) {
    for (; end - p >= 2; ++p)
        if (p[0] == '-' && p[1] == '-') return p;
    return nullptr;
}

// The end of the line that starts at `p` when it ends within `limit` bytes
// (its CR LF included), decided on the bytes up to one past the limit;
// `undecided` tells that the data ends before that could be decided.
const std::uint8_t* LineWithin(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t limit, bool* undecided) {
    const std::uint8_t* window = end - p > static_cast<std::ptrdiff_t>(limit) + 1 ? p + limit + 1 : end;
    bool atEnd = false;
    const std::uint8_t* e = LineEnd(p, window, &atEnd);
    if (e && e - p <= static_cast<std::ptrdiff_t>(limit)) {
        *undecided = false;
        return e;
    }
    *undecided = !e && end - p <= static_cast<std::ptrdiff_t>(limit);
    return nullptr;
}

DrmMsgPart* NewPart(DrmMsgParser* ps, std::uint8_t continued) {
    auto* part = static_cast<DrmMsgPart*>(os_block_alloc(sizeof(DrmMsgPart)));
    if (!part) return nullptr;
    std::memset(part, 0, sizeof *part);
    part->continued = continued;
    DrmList_Append(ps->interfaceData, part);
    ps->part = part;
    return part;
}

void AppendChunk(DrmMsgParser* ps, const std::uint8_t* bytes, std::uint32_t length) {
    if (length == 0 || !ps->part) return;
    if (DrmBuffer* chunk = DrmBuffer_NewLong(bytes, length)) DrmList_Append(&ps->part->bodyChunks, chunk);
}

void AppendContent(DrmMsgParser* ps) {
    AppendChunk(ps, ps->contentStart, ps->contentLength);
    ps->contentLength = 0;
}

// The rest of the data from `from` on is kept for the next fragment.
void HoldBack(DrmMsgParser* ps, const std::uint8_t* from) {
    const std::uint8_t* end = ps->data.bytes + ps->data.length;
    const auto n = static_cast<std::uint32_t>(end - from);
    if (ps->heldBack) os_block_dealloc(ps->heldBack);
    ps->heldBack = nullptr;
    ps->heldBackLength = 0;
    if (n) {
        ps->heldBack = static_cast<std::uint8_t*>(os_block_alloc(n));
        if (ps->heldBack) {
            std::memcpy(ps->heldBack, from, n);
            ps->heldBackLength = n;
        }
    }
    ps->data.bytes = end;
    ps->data.length = 0;
}

void Consume(DrmMsgParser* ps, const std::uint8_t* to) {
    const std::uint8_t* end = ps->data.bytes + ps->data.length;
    ps->data.bytes = to;
    ps->data.length = static_cast<std::uint32_t>(end - to);
}

// The collected header lines go to the current part record.
void StoreHeaderBlock(DrmMsgParser* ps) {
    if (ps->headerLength && ps->part) {
        DrmBuffer_Free(&ps->part->headerBlock);
        ps->part->headerBlock = DrmBuffer_NewLong(ps->headerBlock, ps->headerLength);
    }
    ps->headerLength = 0;
}

bool CollectLine(DrmMsgParser* ps, const std::uint8_t* bytes, std::uint32_t length) {
    const std::uint32_t needed = ps->headerLength + length;
    if (needed > ps->headerSteps * kHeaderStep) {
        std::uint32_t steps = ps->headerSteps;
        while (needed > steps * kHeaderStep) ++steps;
        auto* grown = static_cast<std::uint8_t*>(os_block_alloc(steps * kHeaderStep));
        if (!grown) return false;
        if (ps->headerBlock) {
            std::memcpy(grown, ps->headerBlock, ps->headerLength);
            os_block_dealloc(ps->headerBlock);
        }
        ps->headerBlock = grown;
        ps->headerSteps = steps;
    }
    std::memcpy(ps->headerBlock + ps->headerLength, bytes, length);
    ps->headerLength = needed;
    return true;
}

void Replace(DrmBuffer** field, const DrmBuffer& value) {
    DrmBuffer_Free(field);
    *field = DrmBuffer_NewLong(value.bytes, value.length);
}

// One header line of a part: kept in the header block, the three known
// fields read into the part record.
void InterpretLine(DrmMsgParser* ps) {
    DrmCursor at{ps->line->bytes, ps->line->length};
    if (!CollectLine(ps, at.bytes, at.length)) {
        ps->status = DRM_MSG_BAD_HEADER;
        return;
    }
    DrmCursor name;
    std::uint8_t separator = 0;
    if (DrmParser_GetToken(&at, &name, &separator) != 0 || separator != ':') return;
    int kind = kOther;
    if (Caseless(name.bytes, name.length, "content-type")) kind = kContentType;
    if (Caseless(name.bytes, name.length, "content-transfer-encoding")) kind = kTransferEncoding;
    if (Caseless(name.bytes, name.length, "content-id")) kind = kContentId;
    if (kind == kOther) return;
    at.bytes += 1;
    at.length -= 1;
    DrmBuffer value{nullptr, 0};
    if (DrmParser_GetValue(&at, &value, &separator) != 0) {
        ps->status = DRM_MSG_BAD_HEADER;
        return;
    }
    DrmMsgPart* part = ps->part;
    switch (kind) {
    case kContentType:
        if (value.length == 0) {
            ps->status = DRM_MSG_EMPTY_TYPE;
        } else if (Caseless(value.bytes, value.length, "multipart/mixed")) {
            ps->status = DRM_MSG_BAD_HEADER;  // nested containers are not read
        } else {
            Replace(&part->contentType, value);
        }
        break;
    case kTransferEncoding:
        if (Caseless(value.bytes, value.length, "binary") || Caseless(value.bytes, value.length, "7bit") ||
            Caseless(value.bytes, value.length, "8bit")) {
            part->transferEncoding = DRM_ENCODING_PLAIN;
        } else if (Caseless(value.bytes, value.length, "base64")) {
            part->transferEncoding = DRM_ENCODING_BASE64;
        } else {
            ps->status = DRM_MSG_BAD_HEADER;
        }
        break;
    case kContentId:
        if (value.length == 0) {
            ps->status = DRM_MSG_BAD_HEADER;
        } else {
            Replace(&part->contentId, value);
        }
        break;
    }
    DrmBuffer_Clear(&value);
    if (ps->status != DRM_MSG_RUNNING) SimTrace("DRM: part header refused (status %u)", ps->status);
}

// A delimiter: a new part, whose headers come next; without memory for it
// the message is bad.
void BeginPart(DrmMsgParser* ps) {
    if (!NewPart(ps, 0)) {
        ps->status = DRM_MSG_BAD_HEADER;
        return;
    }
    ps->mode = DRM_MSG_MODE_HEADERS;
    ps->state = DRM_MSG_IN_HEADERS;
}

void HandleEvent(DrmMsgParser* ps, int event) {
    switch (ps->state) {
    case DRM_MSG_BEFORE_FIRST:
        if (event == kDelimiter) {
            BeginPart(ps);
        } else if (event == kClosing) {
            ps->status = DRM_MSG_NO_PARTS;
        }
        break;
    case DRM_MSG_IN_HEADERS:
        if (event == kHeaderLine) {
            InterpretLine(ps);
        } else if (event == kEmptyLine) {
            StoreHeaderBlock(ps);
            ps->mode = DRM_MSG_MODE_BOUNDARY;
            ps->state = DRM_MSG_IN_BODY;
        }
        break;
    case DRM_MSG_IN_BODY:
        if (event == kDelimiter) {
            AppendContent(ps);
            BeginPart(ps);
        } else if (event == kClosing) {
            AppendContent(ps);
            if (ps->part) ps->part->complete = 1;
            ps->data.bytes += ps->data.length;
            ps->data.length = 0;
            ps->state = 0;  // ended: later fragments are ignored
        }
        break;
    }
}

// Whether the bytes after the "--" at `p` can still be, or are, the
// boundary (as far as the data goes).
bool MayCarryBoundary(const DrmMsgParser* ps, const std::uint8_t* p, const std::uint8_t* end) {
    const auto after = static_cast<std::uint32_t>(end - p - 2);
    const std::uint32_t n = after < ps->boundaryLength ? after : ps->boundaryLength;
    return std::memcmp(p + 2, ps->boundary, n) == 0;
}

// Defines the boundary from the line "--boundary[--]" CR LF at `p`.
int DefineBoundary(DrmMsgParser* ps, const std::uint8_t* p, const std::uint8_t* lineEnd) {
    const std::uint8_t* from = p + 2;
    const std::uint8_t* to = lineEnd - 2;
    int event = kDelimiter;
    if (to - from >= 2 && to[-1] == '-' && to[-2] == '-') {
        to -= 2;
        event = kClosing;
    }
    const auto n = static_cast<std::uint32_t>(to - from);
    ps->boundary = static_cast<std::uint8_t*>(os_block_alloc(n ? n : 1));
    if (!ps->boundary) {
        ps->status = DRM_MSG_BAD_HEADER;
        return kNoEvent;
    }
    std::memcpy(ps->boundary, from, n);
    ps->boundaryLength = n;
    return event;
}

// Mode 2: the next delimiter, and in a body the content before it.
void BoundaryStep(DrmMsgParser* ps) {
    const std::uint8_t* const start = ps->data.bytes;
    const std::uint8_t* const end = start + ps->data.length;
    const bool inBody = ps->state == DRM_MSG_IN_BODY;
    ps->contentStart = start;
    ps->contentLength = 0;
    // Content runs up to `to`, without the CR LF that precedes a delimiter.
    auto contentTo = [&](const std::uint8_t* to) {
        if (CrLfAt(to - 2, start, end)) to -= 2;
        ps->contentLength = static_cast<std::uint32_t>(to - start);
    };
    const std::uint8_t* hold = nullptr;
    int event = kNoEvent;
    const std::uint8_t* lineEnd = nullptr;
    auto badDelimiter = [ps] {
        ps->status = DRM_MSG_BAD_DELIMITER;
        SimTrace("DRM: a \"--\" line without the boundary before the first part");
    };
    for (const std::uint8_t* q = start;;) {
        const std::uint8_t* p = FindDashes(q, end);
        if (!p) break;
        bool undecided = false;
        if (!ps->boundary) {
            // Before the first part without a boundary: the line defines it.
            // A line "--" boundary "--" closes at its first CR LF, whatever follows.
            const std::uint32_t limit = 2 + kMaxBoundary + kMaxPadding + 2;
            const std::uint8_t* window = end - p > limit + 1 ? p + limit + 1 : end;
            const std::uint8_t* crlf = p + 2;
            while (window - crlf >= 2 && !(crlf[0] == '\r' && crlf[1] == '\n')) ++crlf;
            const std::uint8_t* e = nullptr;
            if (window - crlf >= 2 && crlf - p >= 4 && crlf[-1] == '-' && crlf[-2] == '-') {
                e = crlf + 2;
            } else {
                e = LineWithin(p, end, limit, &undecided);
            }
            if (!e) {
                if (undecided) {
                    hold = p;
                    break;
                }
                return badDelimiter();
            }
            event = DefineBoundary(ps, p, e);
            lineEnd = e;
            break;
        }
        const std::uint32_t b = ps->boundaryLength;
        const std::uint32_t limit = 2 + b + kMaxPadding + 2;
        const auto left = static_cast<std::uint32_t>(end - p);
        if (!MayCarryBoundary(ps, p, end)) {
            if (!inBody) {
                if (!LineWithin(p, end, limit, &undecided) && undecided) {
                    hold = p;
                    break;
                }
                return badDelimiter();
            }
            // A body line that begins with "--" but is not a delimiter is content.
            q = p + 2;
            continue;
        }
        const std::uint8_t* e = nullptr;
        if (left >= 2 + b + 2 && p[2 + b] == '-' && p[3 + b] == '-') {
            // The closing delimiter: nothing after it counts.
            event = kClosing;
            lineEnd = end;
        } else if (left >= 2 + b && (e = LineWithin(p, end, limit, &undecided)) != nullptr) {
            event = kDelimiter;
            lineEnd = e;
        } else if (left < 2 + b || undecided) {
            hold = (inBody && CrLfAt(p - 2, start, end)) ? p - 2 : p;
            break;
        } else {
            // The boundary followed by a line too long for a delimiter.
            if (!inBody) return badDelimiter();
            q = p + 2;
            continue;
        }
        if (inBody) contentTo(p);
        break;
    }
    if (ps->status != DRM_MSG_RUNNING) return;
    if (event != kNoEvent) {
        Consume(ps, lineEnd);
        HandleEvent(ps, event);
        return;
    }
    if (!hold) {
        // No delimiter begun: keep a final CR, CR LF, CR LF "-" or "-".
        hold = end;
        if (end - start >= 3 && end[-3] == '\r' && end[-2] == '\n' && end[-1] == '-') {
            hold = end - 3;
        } else if (end - start >= 2 && end[-2] == '\r' && end[-1] == '\n') {
            hold = end - 2;
        } else if (end - start >= 1 && (end[-1] == '\r' || end[-1] == '-')) {
            hold = end - 1;
        }
    }
    if (inBody) {
        ps->contentLength = static_cast<std::uint32_t>(hold - start);
        AppendContent(ps);
    }
    if (ps->part) ps->part->complete = 0;
    HoldBack(ps, hold);
}

// Mode 1: the next header line of a part.
void HeaderStep(DrmMsgParser* ps) {
    const std::uint8_t* const start = ps->data.bytes;
    const std::uint8_t* const end = start + ps->data.length;
    if (CrLfAt(start, start, end)) {
        Consume(ps, start + 2);
        HandleEvent(ps, kEmptyLine);
        return;
    }
    bool atEnd = false;
    const std::uint8_t* e = LineEnd(start, end, &atEnd);
    if (!e) {
        StoreHeaderBlock(ps);
        if (ps->part) ps->part->complete = 0;
        HoldBack(ps, start);
        return;
    }
    DrmBuffer_Free(&ps->line);
    ps->line = DrmBuffer_NewLong(start, static_cast<std::uint32_t>(e - start));
    if (!ps->line) {
        ps->status = DRM_MSG_BAD_HEADER;
        return;
    }
    Consume(ps, e);
    HandleEvent(ps, kHeaderLine);
}

int Sextet(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

int DrmMsgParser_Create(DrmMsgParser** parser, const std::uint8_t* boundary, std::uint32_t boundaryLength) {
    if (!parser) return 1;
    *parser = nullptr;
    auto* ps = static_cast<DrmMsgParser*>(os_block_alloc(sizeof(DrmMsgParser)));
    if (!ps) return 1;
    std::memset(ps, 0, sizeof *ps);
    if (boundary) {
        ps->boundary = static_cast<std::uint8_t*>(os_block_alloc(boundaryLength ? boundaryLength : 1));
        if (!ps->boundary) {
            os_block_dealloc(ps);
            return 1;
        }
        std::memcpy(ps->boundary, boundary, boundaryLength);
        ps->boundaryLength = boundaryLength;
    }
    ps->state = DRM_MSG_BEFORE_FIRST;
    ps->mode = DRM_MSG_MODE_BOUNDARY;
    ps->status = DRM_MSG_RUNNING;
    *parser = ps;
    return 0;
}

int DrmMsgParser_Feed(DrmMsgParser* ps, const std::uint8_t* pInFragment, std::uint32_t length,
                      DrmList* interfaceData) {
    if (!ps || !pInFragment || length == 0 || !interfaceData) return 1;
    if (ps->status != DRM_MSG_RUNNING) return 1;
    if (ps->state == 0) return 0;  // after the closing delimiter
    ps->interfaceData = interfaceData;
    ps->part = nullptr;
    // A part in progress goes on in a record of its own.
    if (ps->state != DRM_MSG_BEFORE_FIRST && !NewPart(ps, 1)) return 1;
    std::uint8_t* joined = nullptr;
    if (ps->heldBack) {
        joined = static_cast<std::uint8_t*>(os_block_alloc(ps->heldBackLength + length));
        if (!joined) return 1;
        std::memcpy(joined, ps->heldBack, ps->heldBackLength);
        std::memcpy(joined + ps->heldBackLength, pInFragment, length);
        ps->data = {joined, ps->heldBackLength + length};
        os_block_dealloc(ps->heldBack);
        ps->heldBack = nullptr;
        ps->heldBackLength = 0;
        ps->joined = 1;
    } else {
        ps->data = {pInFragment, length};
    }
    while (ps->status == DRM_MSG_RUNNING && ps->data.length > 0 && ps->state != 0) {
        if (ps->mode == DRM_MSG_MODE_BOUNDARY) {
            BoundaryStep(ps);
        } else {
            HeaderStep(ps);
        }
    }
    // A part header that ended the parse: the part keeps the lines read so far.
    if (ps->status != DRM_MSG_RUNNING && ps->state == DRM_MSG_IN_HEADERS) StoreHeaderBlock(ps);
    if (joined) os_block_dealloc(joined);
    ps->joined = 0;
    ps->data = {nullptr, 0};
    ps->contentStart = nullptr;
    ps->contentLength = 0;
    return ps->status != DRM_MSG_RUNNING;
}

void DrmMsgParser_Free(DrmMsgParser* ps) {
    if (!ps) return;
    if (ps->boundary) os_block_dealloc(ps->boundary);
    if (ps->headerBlock) os_block_dealloc(ps->headerBlock);
    if (ps->heldBack) os_block_dealloc(ps->heldBack);
    DrmBuffer_Free(&ps->line);
    os_block_dealloc(ps);
}

void DrmMsgParser_FreeParts(DrmList* interfaceData) {
    if (!interfaceData) return;
    void* element = nullptr;
    while (DrmList_TakeFirst(interfaceData, &element)) {
        auto* part = static_cast<DrmMsgPart*>(element);
        DrmList_Free(&part->bodyChunks, 1);
        DrmBuffer_Free(&part->contentType);
        DrmBuffer_Free(&part->contentId);
        DrmBuffer_Free(&part->headerBlock);
        os_block_dealloc(part);
    }
}

int DrmBase64_Decode(const std::uint8_t* source, std::uint32_t length, std::uint8_t* destination,
                     std::uint32_t* destination_length) {
    if (destination_length) *destination_length = 0;
    if (!source || !destination || !destination_length || length < 4) return 1;
    std::uint32_t padding = 0;
    while (padding < length && source[length - 1 - padding] == '=') ++padding;
    if (padding > 3) return 1;
    std::uint32_t bits = 0, count = 0, out = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = source[i];
        if (c == '\r' || c == '\n' || c == '\t') continue;
        if (c == '=') break;
        const int v = Sextet(c);
        if (v < 0) {
            *destination_length = out;
            return 1;
        }
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            destination[out++] = static_cast<std::uint8_t>(bits >> 16);
            destination[out++] = static_cast<std::uint8_t>(bits >> 8);
            destination[out++] = static_cast<std::uint8_t>(bits);
            bits = count = 0;
        }
    }
    if (count >= 2) destination[out++] = static_cast<std::uint8_t>(bits >> (count == 2 ? 4 : 10));
    if (count == 3) destination[out++] = static_cast<std::uint8_t>(bits >> 2);
    *destination_length = out;
    return 0;
}

std::vector<DrmMsgWholePart> DrmMsgParser_JoinParts(const DrmList* interfaceData) {
    std::vector<DrmMsgWholePart> parts;
    if (!interfaceData) return parts;
    auto text = [](const DrmBuffer* b) {
        return b && b->bytes ? std::string(reinterpret_cast<const char*>(b->bytes), b->length) : std::string();
    };
    for (const DrmListNode* n = interfaceData->first; n; n = n->next) {
        const auto* record = static_cast<const DrmMsgPart*>(n->element);
        if (!record->continued || parts.empty()) parts.emplace_back();
        DrmMsgWholePart& part = parts.back();
        if (record->contentType) part.contentType = text(record->contentType);
        if (record->contentId) part.contentId = text(record->contentId);
        part.headerBlock += text(record->headerBlock);
        if (record->transferEncoding != DRM_ENCODING_NONE) part.transferEncoding = record->transferEncoding;
        for (const DrmListNode* c = record->bodyChunks.first; c; c = c->next)
            part.body += text(static_cast<const DrmBuffer*>(c->element));
        part.complete = record->complete != 0;
    }
    return parts;
}

bool DrmMsgParser_PlainPart(const std::uint8_t* bytes, std::uint32_t length, DrmMsgWholePart* part) {
    if (!bytes || length == 0 || !part) return false;
    DrmMsgParser* parser = nullptr;
    if (DrmMsgParser_Create(&parser, nullptr, 0) != 0) return false;
    DrmList records{nullptr, nullptr};
    const int ended = DrmMsgParser_Feed(parser, bytes, length, &records);
    DrmMsgParser_Free(parser);
    std::vector<DrmMsgWholePart> parts = DrmMsgParser_JoinParts(&records);
    DrmMsgParser_FreeParts(&records);
    if (ended || parts.empty() || !parts.back().complete) {
        SimTrace("DRM: message of %u bytes not read whole", length);
        return false;
    }
    for (DrmMsgWholePart& p : parts) {
        if (p.contentType.empty()) continue;
        const std::string& t = p.contentType;
        if (DrmParser_CaselessCompare(reinterpret_cast<const std::uint8_t*>(t.c_str()),
                                      reinterpret_cast<const std::uint8_t*>("application/vnd.oma.drm.rights+"),
                                      31) == 0)
            continue;  // the rights of a combined delivery
        *part = std::move(p);
        return true;
    }
    return false;
}
