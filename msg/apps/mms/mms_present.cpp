/*
 * Turns an MMS message into numbered pages, parts first and header pages after them, and fills the
 * argument blocks that play or save a page's content. mms_pres_build sets up the counts, then
 * mms_pres_prepare runs for each page: it moves, frees what the previous page held, classifies the
 * part and leaves either texts or content for a source. The block fillers read the page that
 * prepare left, so they come after it. Texts live on the engine heap, DRM content and source
 * requests in phone memory blocks, and each kind goes back through its own free function.
 */
#include "mms_present.h"

#include <cstring>
#include <string>

#include "SimTrace.h"
#include "drm_message_parser.h"
#include "engine_heap.h"
#include "mms_charset.h"
#include "mms_media_types.h"
#include "mms_message_interface.h"
#include "mms_part.h"
#include "mms_strings.h"
#include "msg_settings_interface.h"
#include "os_mem.h"
#include "ram_source.h"
#include "text.h"

namespace {

constexpr char16_t kEllipsis[] = u"...";
constexpr char16_t kTwoSpaces[] = u"  ";

std::uint32_t Length(const ucs2_char* t) {
    std::uint32_t n = 0;
    while (t && t[n]) ++n;
    return n;
}

// A new engine-heap string of the units; none when no memory can be had.
ucs2_char* NewText(const ucs2_char* a, std::uint32_t na, const ucs2_char* b = nullptr, std::uint32_t nb = 0,
                   const ucs2_char* c = nullptr, std::uint32_t nc = 0) {
    auto* out = static_cast<ucs2_char*>(engine_alloc((na + nb + nc + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (na) std::memcpy(out, a, na * sizeof(ucs2_char));
    if (nb) std::memcpy(out + na, b, nb * sizeof(ucs2_char));
    if (nc) std::memcpy(out + na + nb, c, nc * sizeof(ucs2_char));
    out[na + nb + nc] = 0;
    return out;
}

ucs2_char* CopyText(const ucs2_char* t) { return t ? NewText(t, Length(t)) : nullptr; }

const ucs2_char* Lit(const char16_t* t) { return reinterpret_cast<const ucs2_char*>(t); }

// A text field holds either a heap string or a text id in pointer form. Only the former may go to
// the heap, and the field is cleared so that a second call does nothing.
void FreeText(const ucs2_char*& t) {
    if (t && !text_is_id(t)) engine_free(const_cast<ucs2_char*>(t));
    t = nullptr;
}

// "name", a line feed and the text of the id; the id alone without a name
// (or when no memory can be had).
const ucs2_char* NameAndText(const ucs2_char* name, std::uint16_t id) {
    if (!name || !name[0]) return TEXT_ID(id);
    const ucs2_char* text = text_get(TEXT_ID(id), text_current_language);
    const ucs2_char lf = '\n';
    ucs2_char* out = NewText(name, Length(name), &lf, 1, text, Length(text));
    return out ? out : TEXT_ID(id);
}

bool Same(const char* a, const char* b) { return a && b && mms_strcasecmp(a, b) == 0; }

MmsContentTypeField* TypeOf(MmsPart* part) { return part ? mms_part_content_type_get(part) : nullptr; }

bool NameHas(const ucs2_char* name, const char* ext) {
    if (!name) return false;
    const std::uint32_t n = Length(name), m = static_cast<std::uint32_t>(std::strlen(ext));
    // Looks for the extension anywhere in the name and with exact case: "a.midi" has ".mid" as
    // well. A name shorter than the extension never enters the loop.
    for (std::uint32_t i = 0; i + m <= n; ++i) {
        std::uint32_t k = 0;
        while (k < m && name[i + k] == static_cast<unsigned char>(ext[k])) ++k;
        if (k == m) return true;
    }
    return false;
}

bool NameHasAny(const ucs2_char* name, std::initializer_list<const char*> exts) {
    for (const char* e : exts)
        if (NameHas(name, e)) return true;
    return false;
}

bool Contains(const char* text, const char* part) { return text && std::strstr(text, part) != nullptr; }

bool ContainsAny(const char* text, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (Contains(text, p)) return true;
    return false;
}

// The subtype of a content type string: what follows its first '/', up to
// a ';' or a blank, as a new std::string.
std::string SubtypeOf(const char* content_type) {
    // Null or a text without a slash gives an empty string, so c_str() still works for the
    // callers; "image/gif; name=x" gives "gif".
    if (!content_type) return {};
    const char* slash = std::strchr(content_type, '/');
    if (!slash) return {};
    std::string sub;
    for (const char* p = slash + 1; *p && *p != ';' && *p != ' ' && *p != '\t'; ++p) sub += *p;
    return sub;
}

// A zero size still asks for one byte, so empty content gets a real pointer and the callers can
// read null as failure.
void* Block(std::uint32_t size) { return os_block_alloc(size ? size : 1); }

void FreeBlock(void* b) {
    if (b) os_block_dealloc(b);
}

void ReleaseBlock(SimWord data) { FreeBlock(reinterpret_cast<void*>(data)); }

// Posts a request whose data is one phone memory block, released with the
// source.
void PostBlock(CM_Source* s, std::uint32_t key, void* block) {
    // ReleaseBlock gets the data word back and frees the block, so the caller must not free it
    // after this call.
    CM_Request r{key, reinterpret_cast<SimWord>(block), nullptr, 0, ReleaseBlock};
    ooc_send1(s, CM_SOURCE_SET_REQUEST, ooc_ptr(&r));
}

void PostConverter(CM_Source* s, std::uint32_t convert) {
    auto* code = static_cast<std::uint32_t*>(Block(sizeof(std::uint32_t)));
    if (!code) return;
    *code = convert;
    PostBlock(s, MMS_SOURCE_KEY_CONVERT, code);
}

// A RAM source over the part's body; with a converter code a created
// source with request 7, parked.
CM_SourceId BodySource(MmsPart* part, std::uint32_t convert) {
    const std::uint8_t* body = mms_part_body_get(part);
    const std::uint32_t length = body ? mms_part_body_length_get(part) : 0;
    // No release function: the source reads the part's own body, which must stay in place as long
    // as the source is used.
    RAM_SOURCE_DESC* described = RAM_Source_describe_buffer(body, length, nullptr);
    if (!described) return CM_SourceId{0, CM_SOURCE_NONE};
    if (!convert) return described->id;
    // Requests go on a created source, so only content that needs converting takes this longer
    // way; the converter is posted before the source is parked.
    CM_Source* s = CM_Source_Create(&described->id);
    if (!s) return CM_SourceId{0, CM_SOURCE_NONE};
    PostConverter(s, convert);
    return *CM_Source_Park(s);
}

// The converter for image content of that subtype and name: WBMP or OTA
// bitmap, else 0.
std::uint32_t ConverterOf(const char* subtype, const ucs2_char* name) {
    if (Same(subtype, "vnd.wap.wbmp")) return MMS_CONVERT_WBMP;
    if (Same(subtype, "x-ota-bitmap")) return MMS_CONVERT_OTA;
    if (NameHas(name, ".wbmp")) return MMS_CONVERT_WBMP;
    if (NameHas(name, ".ota")) return MMS_CONVERT_OTA;
    return 0;
}

// The source of the page's content, with the converter an image needs.
CM_SourceId PageSource(const MmsPage* page) {
    // Unpacked DRM content takes the place of the part's body, and its own content type and file
    // name choose the converter, not those of the wrapping part.
    if (page->drm.present) {
        std::uint32_t convert = 0;
        if (page->kind == MMS_PART_IMAGE) {
            ucs2_char* name = mms_drm_file_name(&page->drm);
            convert = ConverterOf(SubtypeOf(page->drm.content_type).c_str(), name);
            engine_free(name);
        }
        return mms_drm_content_source(&page->drm, convert);
    }
    std::uint32_t convert = 0;
    if (page->kind == MMS_PART_IMAGE) {
        ucs2_char* name = mms_part_name_get(page->part);
        convert = ConverterOf(mms_content_type_subtype(TypeOf(page->part)), name);
        engine_free(name);
    }
    return BodySource(page->part, convert);
}

std::uint16_t HeaderLinesOf(std::uint32_t folder_kind) { return folder_kind == 3 || folder_kind == 5 ? 1 : 2; }

std::uint16_t Clamp16(std::int64_t v) {
    if (v < 0) return 0;
    return v > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(v);
}

}  // namespace

// ---- Parts ----

ucs2_char* mms_part_text(MmsPart* part) {
    const std::uint8_t* body = mms_part_body_get(part);
    std::uint32_t length = body ? mms_part_body_length_get(part) : 0;
    // None means an empty body here and a failed conversion below, so callers that must tell them
    // apart check the body length too.
    if (length == 0) return nullptr;
    if (length > MMS_TEXT_BYTES_MAX) length = MMS_TEXT_BYTES_MAX;
    const char* charset = mms_content_type_param(TypeOf(part), "Charset");
    return mms_charset_to_ucs2(charset, body, length);
}

std::uint32_t mms_part_classify(MmsPart* part) {
    MmsContentTypeField* type = TypeOf(part);
    const char* main = mms_content_type_type(type);
    if (!main) return MMS_PART_OTHER;
    const char* sub = mms_content_type_subtype(type);
    if (Same(main, "text")) {
        // An empty text part is still text. A filled one is converted once just to see that it can
        // be shown, and the result is thrown away.
        if (mms_part_body_length_get(part) == 0) return MMS_PART_TEXT;
        ucs2_char* text = mms_part_text(part);
        const bool converts = text != nullptr;
        engine_free(text);
        return converts ? MMS_PART_TEXT : MMS_PART_OTHER;
    }
    if (Same(main, "application") && Same(sub, "smil")) return MMS_PART_SMIL;
    if (Same(main, "audio")) return MMS_PART_SOUND;
    if (Same(main, "video")) return MMS_PART_VIDEO;
    if (Same(main, "image")) return MMS_PART_IMAGE;
    if (!Same(main, "application")) return MMS_PART_OTHER;
    // From here on the type is "application" and the name decides: "application/octet-stream"
    // called "a.mp4" is a video. A known extension also overrides the ringing tone's kind, while
    // DRM messages return before the name is read.
    std::uint32_t kind = MMS_PART_OTHER;
    if (Same(sub, "vnd.velto.ringing-tone")) kind = MMS_PART_SOUND;
    if (Same(sub, "vnd.oma.drm.message")) return MMS_PART_DRM;
    ucs2_char* name = mms_part_name_get(part);
    if (name) {
        if (NameHasAny(name, {".rmf", ".mid", ".midi", ".xmi", ".amr"}))
            kind = MMS_PART_SOUND;
        else if (NameHasAny(name, {".mpeg", ".mp2", ".mp4", ".asf", ".3gp"}))
            kind = MMS_PART_VIDEO;
        else if (NameHasAny(name, {".jpeg", ".jpg", ".jpe", ".jfif", ".gif", ".bmp", ".wbmp", ".ota"}))
            kind = MMS_PART_IMAGE;
        engine_free(name);
    }
    return kind;
}

std::uint32_t mms_drm_content_classify(const char* t) {
    if (!t) return MMS_PART_OTHER;
    // Plain substring tests with exact case, so the order counts: the main type words settle it
    // first, and the short "ota" comes last, which is how "application/x-ota-bitmap" becomes an
    // image.
    if (Contains(t, "audio")) return MMS_PART_SOUND;
    if (Contains(t, "video")) return MMS_PART_VIDEO;
    if (Contains(t, "image")) return MMS_PART_IMAGE;
    if (!Contains(t, "application")) return MMS_PART_OTHER;
    if (ContainsAny(t, {"mid", "midi", "x-midi", "x-mid"})) return MMS_PART_SOUND;
    if (ContainsAny(t, {"sp-midi", "rmf", "amr", "vnd.velto.ringing-tone"})) return MMS_PART_SOUND;
    if (ContainsAny(t, {"mpeg", "mpeg-2", "mp4", "x-ms-asf", "3gpp"})) return MMS_PART_VIDEO;
    if (ContainsAny(t, {"jpeg", "jpg", "jpe", "jfif", "gif", "bmp", "vnd.wap.wbmp"})) return MMS_PART_IMAGE;
    if (Contains(t, "ota")) return MMS_PART_IMAGE;
    return MMS_PART_OTHER;
}

ucs2_char* mms_text_shown(const ucs2_char* text) {
    const std::uint32_t n = Length(text);
    if (n < MMS_TEXT_SHOWN_MAX) return NewText(text, n);
    return NewText(text, MMS_TEXT_SHOWN_MAX, Lit(kEllipsis), 3);
}

MmsPart* mms_pres_part_at(MmsPart* root, std::uint32_t index) {
    if (!root) return nullptr;
    MmsPartList* parts = mms_part_multipart(root);
    if (parts) return mms_multipart_part(parts, index);
    if (root->HasMultipartType()) return nullptr;
    return index == 0 ? root : nullptr;
}

// ---- DRM content ----

bool mms_drm_content_take(MmsPart* part, MmsDrmContent* content) {
    // The record is overwritten, not freed, so what it held must be released before. When the
    // content cannot be taken, the record is left empty.
    if (!content) return false;
    *content = MmsDrmContent{};
    const std::uint8_t* body = mms_part_body_get(part);
    const std::uint32_t length = body ? mms_part_body_length_get(part) : 0;
    DrmMsgWholePart plain;
    if (length == 0 || !DrmMsgParser_PlainPart(body, length, &plain)) {
        SimTrace("MMS VIEW: DRM message part of %u bytes without plain content", length);
        return false;
    }
    std::uint32_t size = static_cast<std::uint32_t>(plain.body.size());
    auto* data = static_cast<std::uint8_t*>(Block(size));
    auto* type = static_cast<char*>(Block(static_cast<std::uint32_t>(plain.contentType.size() + 1)));
    const std::uint32_t header_length = static_cast<std::uint32_t>(plain.headerBlock.size());
    // Headers may be missing, and then the null pointer is no failure; the check below tells the
    // two apart by the length.
    auto* headers = header_length ? static_cast<std::uint8_t*>(Block(header_length)) : nullptr;
    if (!data || !type || (header_length && !headers)) {
        FreeBlock(data);
        FreeBlock(type);
        FreeBlock(headers);
        return false;
    }
    if (size) std::memcpy(data, plain.body.data(), size);
    if (plain.transferEncoding == DRM_ENCODING_BASE64) {
        std::uint32_t decoded = 0;
        // Decodes in place: four base64 characters yield at most three bytes, so the output never
        // overtakes the input. The block keeps its size and only the length shrinks.
        if (DrmBase64_Decode(data, size, data, &decoded) != 0) {
            SimTrace("MMS VIEW: DRM content of %u bytes does not decode", size);
            FreeBlock(data);
            FreeBlock(type);
            FreeBlock(headers);
            return false;
        }
        size = decoded;
    }
    std::memcpy(type, plain.contentType.c_str(), plain.contentType.size() + 1);
    if (headers) std::memcpy(headers, plain.headerBlock.data(), header_length);
    // The fields are handed over only now that nothing can fail, so present stands for a complete
    // record that mms_drm_content_free has to release.
    content->data = data;
    content->length = size;
    content->content_type = type;
    content->headers = MmsHeaderBlockRecord{headers, header_length};
    content->present = 1;
    return true;
}

void mms_drm_content_free(MmsDrmContent* content) {
    if (!content) return;
    FreeBlock(content->data);
    FreeBlock(content->content_type);
    FreeBlock(const_cast<std::uint8_t*>(content->headers.data));
    *content = MmsDrmContent{};
}

ucs2_char* mms_drm_file_name(const MmsDrmContent* content) {
    if (!content || !content->present || !content->headers.data) return nullptr;
    static const char kField[] = "Content-Disposition";
    DrmHeaderSpan value{};
    if (!drm_header_field_get(DrmHeaderSpan{content->headers.data, content->headers.length},
                              DrmHeaderSpan{reinterpret_cast<const std::uint8_t*>(kField), sizeof kField - 1},
                              &value))
        return nullptr;
    // The "filename" parameter, quoted or not, when the value has one.
    const std::uint8_t* from = value.data;
    // Starts as the whole header value, which stays the result when no filename parameter is
    // found.
    std::uint32_t length = value.length;
    static const char kParam[] = "filename";
    constexpr std::uint32_t kParamLength = sizeof kParam - 1;
    // For the value attachment; filename="a b.gif" the word matches at 12, the equals sign is at
    // 20, and the text runs from 22 to the closing quote at 29: length 7.
    for (std::uint32_t i = 0; i + kParamLength < value.length; ++i) {
        // The word counts only at the start of the value or after a separator, so "xfilename=" is
        // passed over.
        if (i > 0 && value.data[i - 1] != ';' && value.data[i - 1] != ' ' && value.data[i - 1] != '\t') continue;
        // Setting bit 0x20 lowers ASCII capitals, so "FileName" matches too.
        std::uint32_t k = 0;
        while (k < kParamLength && (value.data[i + k] | 0x20) == kParam[k]) ++k;
        if (k < kParamLength) continue;
        std::uint32_t j = i + k;
        while (j < value.length && (value.data[j] == ' ' || value.data[j] == '\t')) ++j;
        // A different character here, as in "filename*=", means another parameter, and the search
        // goes on.
        if (j >= value.length || value.data[j] != '=') continue;
        ++j;
        while (j < value.length && (value.data[j] == ' ' || value.data[j] == '\t')) ++j;
        std::uint32_t end = j;
        if (j < value.length && value.data[j] == '"') {
            ++j;
            end = j;
            while (end < value.length && value.data[end] != '"') ++end;
        } else {
            while (end < value.length && value.data[end] != ';' && value.data[end] != ' ' && value.data[end] != '\t')
                ++end;
        }
        from = value.data + j;
        length = end - j;
        break;
    }
    if (length == 0) return nullptr;
    if (length > MMS_TEXT_BYTES_MAX) length = MMS_TEXT_BYTES_MAX;
    return mms_charset_to_ucs2("US-ASCII", from, length);
}

CM_SourceId mms_drm_content_source(const MmsDrmContent* content, std::uint32_t convert) {
    constexpr CM_SourceId kNone{0, CM_SOURCE_NONE};
    if (!content || !content->present) return kNone;
    // The source gets a copy of its own, with FreeBlock to release it, because the page's content
    // goes away as soon as the next page is prepared.
    auto* data = static_cast<std::uint8_t*>(Block(content->length));
    if (!data) return kNone;
    if (content->length) std::memcpy(data, content->data, content->length);
    RAM_SOURCE_DESC* described = RAM_Source_describe_buffer(data, content->length, FreeBlock);
    CM_Source* s = described ? CM_Source_Create(&described->id) : nullptr;
    if (!s) {
        // A descriptor that was made keeps its buffer.
        if (!described) FreeBlock(data);
        return kNone;
    }
    const std::size_t type_length = content->content_type ? std::strlen(content->content_type) : 0;
    if (auto* mime = static_cast<char*>(Block(static_cast<std::uint32_t>(type_length + 1)))) {
        if (type_length) std::memcpy(mime, content->content_type, type_length);
        mime[type_length] = 0;
        PostBlock(s, MMS_SOURCE_KEY_MIME, mime);
    }
    const std::uint32_t header_length = content->headers.data ? content->headers.length : 0;
    // Record and header bytes share one block, with data pointing just behind the record, so the
    // single release of the request frees both.
    if (auto* record = static_cast<MmsHeaderBlockRecord*>(Block(sizeof(MmsHeaderBlockRecord) + header_length))) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(record + 1);
        if (header_length) std::memcpy(bytes, content->headers.data, header_length);
        *record = MmsHeaderBlockRecord{header_length ? bytes : nullptr, header_length};
        PostBlock(s, MMS_SOURCE_KEY_HEADERS, record);
    }
    if (convert) PostConverter(s, convert);
    return *CM_Source_Park(s);
}

// ---- The presentation ----

std::uint16_t mms_pres_text_size_read() {
    SharedMessageSetting* a = msgeng_sett_a_get();
    if (!a) return 0;
    msgeng_sett_a_load(a);
    ByteSetting* item = msgeng_sett_a_item_get(a);
    return item ? msgeng_sett_item_value(item) : 0;
}

std::uint32_t mms_pres_part_lines(MmsPart* part, std::uint16_t text_size) {
    if (!part) return 1;
    const std::uint32_t kind = mms_part_classify(part);
    // A SMIL part is a page of its own but adds no line; mms_pres_prepare corrects current_line
    // for it.
    if (kind == MMS_PART_SMIL) return 0;
    if (kind != MMS_PART_TEXT) return 1;
    ucs2_char* text = mms_part_text(part);
    if (!text && mms_part_body_length_get(part) != 0) return 1;
    const std::uint32_t chars = Length(text);
    engine_free(text);
    // Whole lines plus one: an empty text takes 1 line, and a text of exactly one line's width
    // takes 2. The count uses the converted text before mms_text_shown cuts it.
    return chars / (text_size == 2 ? MMS_LINE_CHARS_LARGE : MMS_LINE_CHARS) + 1;
}

// Reads header_lines and text_size, which must be set before. Without a root the one counted part
// is the page that says there is no content.
void mms_pres_count(MmsPresentation* p, MmsPart* root) {
    p->single_body = 0;
    if (!root) {
        p->has_message = 0;
        p->part_count = 1;
        p->total_lines = Clamp16(p->header_lines + 1);
        return;
    }
    std::uint64_t lines = p->header_lines;
    MmsPartList* parts = mms_part_multipart(root);
    if (!parts && !root->HasMultipartType()) {
        p->single_body = 1;
        const bool empty = mms_part_body_length_get(root) == 0;
        p->part_count = empty ? 0 : 1;
        // A single body counts its text lines when it is text, else 1.
        if (!empty) lines += mms_part_classify(root) == MMS_PART_TEXT ? mms_pres_part_lines(root, p->text_size) : 1;
    } else {
        const std::uint32_t n = mms_multipart_count(parts);
        p->part_count = Clamp16(n);
        for (std::uint32_t i = 0; i < p->part_count; ++i)
            lines += mms_pres_part_lines(mms_multipart_part(parts, i), p->text_size);
    }
    p->total_lines = Clamp16(static_cast<std::int64_t>(lines));
}

// Overwrites the whole presentation without freeing old texts, so mms_pres_free comes first when
// it is reused. header_texts start empty and must be filled before mms_pres_prepare copies them.
void mms_pres_build(MmsPresentation* p, MmsPart* root, std::uint32_t folder_kind, bool has_message_or_id) {
    *p = MmsPresentation{};
    p->has_message = 1;
    p->show_header_texts = 1;
    p->current_line = 1;
    p->current_page = 1;
    p->line_in_part = 1;
    p->header_lines = HeaderLinesOf(folder_kind);
    p->left_softkey = has_message_or_id ? TEXT_ID(MMS_TXT_OPTIONS) : nullptr;
    p->right_softkey = TEXT_ID(folder_kind == 1 ? MMS_TXT_BACK_NEW : MMS_TXT_BACK);
    p->text_size = mms_pres_text_size_read();
    mms_pres_count(p, root);
}

void mms_pres_texts_free(MmsPresentation* p) {
    FreeText(p->body_text);
    FreeText(p->info_text);
}

// Either argument may be null. The part is only let go, as it belongs to the message's root, and
// header_texts are left to the caller.
void mms_pres_free(MmsPresentation* p, MmsPage* page) {
    if (p) mms_pres_texts_free(p);
    if (page) {
        mms_drm_content_free(&page->drm);
        page->part = nullptr;
    }
}

namespace {

void Recount(MmsPresentation* p, MmsPart* root) {
    if (!root) {
        p->has_message = 0;
        p->part_count = 1;
        return;
    }
    MmsPartList* parts = mms_part_multipart(root);
    const std::uint32_t n = mms_multipart_count(parts);
    if (n == 0 || n == p->part_count) return;
    const std::int64_t old_count = p->part_count;
    mms_pres_count(p, root);
    const std::int64_t change = static_cast<std::int64_t>(p->part_count) - old_count;
    const std::int64_t last = p->part_count + p->header_lines;
    // Keeps the reader on the same header page when parts come or go. With 3 parts and 2 header
    // pages, page 4 is the first header; a fourth part makes it page 5, and a drop to 2 parts
    // makes it page 3. A page past the new end becomes the last page.
    if (p->current_page > last) {
        p->current_page = Clamp16(last);
        p->current_line = p->total_lines;
    } else if (p->current_page >= old_count && (change > 0 || p->current_page > p->part_count)) {
        p->current_page = Clamp16(p->current_page + change);
        p->current_line = Clamp16(p->current_line + change);
    }
}

// The part's text as shown, by its kind; the kind 4 when it does not
// convert after all.
void ShowText(MmsPresentation* p, MmsPage* page) {
    if (mms_part_body_length_get(page->part) == 0) {
        p->body_text = CopyText(Lit(kTwoSpaces));
        return;
    }
    ucs2_char* text = mms_part_text(page->part);
    if (!text) {
        page->kind = MMS_PART_OTHER;
        p->info_text = TEXT_ID(MMS_TXT_CANNOT_SHOW);
        return;
    }
    p->body_text = mms_text_shown(text);
    engine_free(text);
}

}  // namespace

// Order matters: the move comes first, then the wrap, then the old page's texts and content are
// freed before new ones are set. The no-content and player-failure cases return before the
// ordinary pages are looked at. A root whose number of parts has changed needs a call with
// MMS_PREPARE_RECOUNT.
void mms_pres_prepare(MmsPresentation* p, MmsPart* root, std::uint32_t folder_kind, int reason, int direction,
                      std::uint8_t player_code, MmsPage* page) {
    // 1. The move.
    if (reason == MMS_PREPARE_STEP) {
        // Any direction other than 1 steps back. From page 1 that gives page 0, which the wrap
        // below turns into the last page.
        const int by = direction == 1 ? 1 : -1;
        p->current_page = Clamp16(p->current_page + by);
        p->current_line = Clamp16(p->current_line + by);
        p->line_in_part = direction == 1 ? 1 : 0;
    } else if (reason == MMS_PREPARE_RECOUNT) {
        Recount(p, root);
    }
    // 2. Around the ends, and the previous page let go.
    const std::uint32_t last = static_cast<std::uint32_t>(p->part_count) + p->header_lines;
    if (p->current_page == 0) {
        p->current_page = Clamp16(last);
        p->current_line = p->total_lines;
    } else if (p->current_page > last) {
        p->current_page = 1;
        p->current_line = 1;
    }
    mms_pres_texts_free(p);
    mms_drm_content_free(&page->drm);
    page->part = nullptr;
    page->header = 0;
    p->at_header = 0;
    if (page->kind == MMS_PART_NONE) page->kind = MMS_PART_TEXT;

    // 3. Nothing to show.
    if (!p->has_message && p->part_count >= p->current_page) {
        // Only page 1 gets here, since a missing message is counted as one part; the header pages
        // after it still show.
        page->kind = MMS_PART_TEXT;
        page->header = 1;
        p->body_text = TEXT_ID(MMS_TXT_NO_CONTENT);
        return;
    }

    // 6. After a player failure the page shows why.
    if (!p->show_header_texts) {
        // One use only: the flag is set again, so the next call shows the page normally.
        p->show_header_texts = 1;
        page->part = p->current_page <= p->part_count ? mms_pres_part_at(root, p->current_page - 1u) : nullptr;
        const std::uint16_t id = player_code == MMS_PLAYER_UNSUPPORTED ? MMS_TXT_CANNOT_SHOW : MMS_TXT_PLAY_FAILED;
        ucs2_char* name = page->part ? mms_part_name_get(page->part) : nullptr;
        if (name && name[0])
            p->body_text = NameAndText(name, id);
        else
            p->info_text = TEXT_ID(id);
        engine_free(name);
        page->kind = MMS_PART_OTHER;
        return;
    }

    // 4. Header pages and parts.
    if (p->current_page == last) {
        // Tested before the other header page, because with one header line both conditions hold:
        // 3 parts in folder kind 3 give last = 4, and page 4 must show header_texts[2]. In folder
        // kind 1 page 4 is the other header and page 5 this one.
        page->kind = MMS_PART_TEXT;
        page->header = 1;
        // A copy, because mms_pres_texts_free frees body_text at the next page while header_texts
        // stay.
        p->body_text = CopyText(p->header_texts[2]);
        return;
    }
    if (p->current_page == p->part_count + 1u) {
        const bool second = folder_kind == 4 || folder_kind == 8 || folder_kind == 9 || folder_kind == 10;
        page->kind = MMS_PART_TEXT;
        page->header = 1;
        p->at_header = 1;
        p->body_text = CopyText(p->header_texts[second ? 1 : 0]);
        return;
    }
    page->part = mms_pres_part_at(root, p->current_page - 1u);
    if (!page->part) {
        page->kind = MMS_PART_OTHER;
        p->info_text = TEXT_ID(MMS_TXT_CANNOT_SHOW);
        return;
    }
    page->kind = mms_part_classify(page->part);

    // 5. By kind.
    switch (page->kind) {
    case MMS_PART_TEXT:
        ShowText(p, page);
        break;
    case MMS_PART_SMIL:
        // SMIL counts 0 lines, so the line a forward step added is taken back.
        p->current_line = Clamp16(p->current_line - 1);
        break;
    case MMS_PART_OTHER: {
        ucs2_char* name = mms_part_name_get(page->part);
        p->info_text = NameAndText(name, MMS_TXT_CANNOT_SHOW);
        engine_free(name);
        break;
    }
    case MMS_PART_DRM:
        // The page takes the kind of the unpacked content, so MMS_PART_DRM does not remain.
        // Content of an unknown kind stays in page->drm, and mms_file_save_block_fill still uses
        // it.
        if (mms_drm_content_take(page->part, &page->drm))
            page->kind = mms_drm_content_classify(page->drm.content_type);
        else
            page->kind = MMS_PART_OTHER;
        if (page->kind == MMS_PART_OTHER) p->info_text = TEXT_ID(MMS_TXT_CANNOT_SHOW);
        break;
    default:
        break;
    }
}

// ---- The argument blocks ----

void mms_player_block_fill(MmsPlayerBlock* b, MmsPresentation* p, const MmsPage* page,
                           const ucs2_char* const* option_texts, std::uint8_t option_count, bool running) {
    const bool sound = page->kind == MMS_PART_SOUND;
    const bool timed = sound || page->kind == MMS_PART_VIDEO;
    // Option to preselect, 255 for none. An option_index of 3 gives 3, or 2 when the options are
    // reopened; 0 gives 255, and so does 1 on reopening.
    int initial = p->option_index;
    if (p->reopen_options) {
        initial -= 1;
        p->reopen_options = 0;
    }
    const std::uint8_t initial_option = initial <= 0 ? 255 : static_cast<std::uint8_t>(initial);
    const bool pending = p->option_index != 0;
    // A running player keeps its block, option_texts included; with an option pending only the
    // source, title, initial option and sound flag change.
    if (!running) *b = MmsPlayerBlock{};
    b->content = PageSource(page);
    if (running && pending) {
        b->title = p->header_texts[3];
        b->initial_option = initial_option;
    } else {
        b->reserved1 = 0;
        b->title = p->header_texts[3];
        b->reserved2[0] = b->reserved2[1] = 0;
        b->right_softkey = p->right_softkey;
        if (!running) b->option_texts = option_texts;
        b->reserved3 = 0;
        b->mode = 1;
        b->initial_option = initial_option;
        b->timed_media = timed ? 2 : 0;
        b->list_kind = 1;
        b->option_count = option_count;
        b->current_line = static_cast<std::uint8_t>(p->current_line & 0xFF);
        b->total_lines = static_cast<std::uint8_t>(p->total_lines & 0xFF);
    }
    b->sound = sound ? 1 : 0;
    // The option is used up, so the next fill does not select it again.
    p->option_index = 0;
    p->restart_player_list = 0;
}

ucs2_char* mms_entry_name(ucs2_char* name) {
    // Takes the name over: it is shortened in place or freed, so the caller goes on with the
    // returned pointer only.
    if (!name) return nullptr;
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; name[i]; ++i)
        if (name[i] == '/' || name[i] == '\\') start = i + 1;
    // The regions overlap, hence memmove, and the extra unit carries the terminator: "dir/a.gif"
    // has start 4 and becomes "a.gif".
    if (start) std::memmove(name, name + start, (Length(name + start) + 1) * sizeof(ucs2_char));
    if (!name[0]) {
        engine_free(name);
        return nullptr;
    }
    return name;
}

// Overwrites the block without freeing, so a used one goes through mms_file_save_block_clear
// first. The name left in it belongs to the block.
void mms_file_save_block_fill(MmsFileSaveBlock* b, const MmsPage* page) {
    *b = MmsFileSaveBlock{};
    b->kind = MMS_FILE_SAVE_KIND;
    b->content = PageSource(page);
    ucs2_char* name = nullptr;
    std::uint32_t code = 0;
    if (page->drm.present) {
        name = mms_drm_file_name(&page->drm);
        code = mms_media_type_by_subtype(SubtypeOf(page->drm.content_type).c_str());
    } else {
        name = mms_part_name_get(page->part);
        code = mms_media_type_by_subtype(mms_content_type_subtype(TypeOf(page->part)));
    }
    name = mms_entry_name(name);
    // Noted before the name may be dropped below, so flags[2] tells whether there was a name at
    // all.
    const bool found = name != nullptr;
    if (code == 0 && name) {
        // The subtype had no code, so the extension supplies it; then the block carries the code
        // without the name. An "application/octet-stream" part called "a.mp4" ends as
        // MMS_MEDIA_MP4 with a null name.
        code = mms_media_type_by_name(name);
        if (code != 0) {
            engine_free(name);
            name = nullptr;
        }
    }
    b->name = name;
    b->media_type = code;
    b->flags[0] = 6;
    b->flags[2] = found ? 0 : 1;
}

void mms_file_save_block_clear(MmsFileSaveBlock* b) {
    if (!b) return;
    engine_free(b->name);
    *b = MmsFileSaveBlock{};
}
