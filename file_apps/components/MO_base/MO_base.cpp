#include "MO_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fs.h"
#include "host/fatal.h"
#include "ime.h"
#include "kmf_msg.h"
#include "l_gdi_context.h"
#include "os_mem.h"
#include "pixmap_data.h"
#include "text.h"
#include "uilayout.h"
#include "time_text.h"

namespace {

#define MO_ASSERT(e) ((e) ? (void)0 : host::assert_report(#e, "MO_base", __LINE__))

MO_DetailsDialogCreate g_details_create = nullptr;
MO_CreateForSource g_inner_create = nullptr;

// The built-in property values: tag t reads entry t - 1.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
const std::uint32_t kPropertyDefaults[MO_PROPERTY_LAST_DEFAULT] = {
    0,     0,     0,     0,                                           // 1-4
    3,     3,                                                         // 5-6
    0,     0,                                                         // 7-8
    kNone, kNone, kNone,                                              // 9-11
    0,     kNone, 0,     kNone, kNone, 0, 0,                          // 12-18
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,    // 19-27
    0,     0,     0,     0,     0,     0,     0,     0,     0,        // 28-36
    1,                                                                // 37
};
const IME_TAG_TABLE kPropertyTable = {MO_PROPERTY_LAST_DEFAULT, kPropertyDefaults};

MediaObject* M(void* o) { return static_cast<MediaObject*>(o); }

void Notify(MediaObject* m, OocWord id, OocWord a, OocWord b) {
    if (m->client) ooc_send(m->client, MO_NOTIFY, id, a, b);
}

IME_TAGLIST* NewPropertyList() {
    auto* pairs = static_cast<IME_TAG_PAIR*>(os_block_alloc((ime_taglist_room(0) + 1) * sizeof(IME_TAG_PAIR)));
    if (!pairs) return nullptr;
    pairs[0] = IME_TAG_PAIR{0, 0};
    IME_TAGLIST* list = ime_taglist_new(nullptr, &pairs, &kPropertyTable);
    if (!list) os_block_dealloc(pairs);
    return list;
}

ucs2_char* Ucs2Dup(const ucs2_char* s) {
    if (!s) return nullptr;
    const std::uint32_t n = ucs2_strlen(s);
    auto* d = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!d) return nullptr;
    std::memcpy(d, s, n * sizeof(ucs2_char));
    d[n] = 0;
    return d;
}

GDI_CONTEXT FreshContext(std::uint8_t colour_type, std::int16_t w, std::int16_t h) {
    GDI_CONTEXT c = gdi_default_context;
    c.clip_x = c.clip_y = 0;
    c.clip_width = w;
    c.clip_height = h;
    c.bg = static_cast<std::uint16_t>(gdi_rgb_to_color(colour_type, 255, 255, 255));
    return c;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MediaObject_Class, o, id, a1, a2, a3);
    MediaObject* m = M(o);
    m->cl.app_index = MO_NOT_REGISTERED;
    m->source = reinterpret_cast<CM_Source*>(a2);
    m->client = m->verb_requester = m->details_dialog = nullptr;
    m->inner = nullptr;
    m->locked_context = nullptr;
    m->attr3 = m->attr5 = 0;
    m->properties = NewPropertyList();
    m->surface = nullptr;
    m->gc = FreshContext(gdi_lcd_disp.type, 0, 0);
    m->gc.attribute = 0;
    m->subclass_word[0] = 0;
    m->subclass_word[1] = 1;
    m->widget_word = 0;
    m->icon_id = 0;
    m->type_code = static_cast<std::uint16_t>(a3);
    m->detail_count = 0;
    m->verb_count = 1;
    m->widget_byte = 0;
    m->attr4 = m->running = m->self_drawing = m->deleting = 0;
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MediaObject* m = M(o);
    if (m->source) ooc_send0(m->source, OOC_DELETE);
    m->source = nullptr;
    if (m->inner) ooc_send0(m->inner, OOC_DELETE);
    m->inner = nullptr;
    if (m->locked_context) {
        ooc_send1(m->locked_context, LGC_RELEASE_BUFFER, LGC_RELEASE_ALL);
        ooc_send1(m->locked_context, LGC_DETACH, ooc_ptr(o));
        m->locked_context = nullptr;
    }
    if (m->properties) ime_taglist_release(m->properties);
    m->properties = nullptr;
    if (m->cl.app_index != MO_NOT_REGISTERED) return ooc_send_super(&MediaObject_Class, o, id, a1, a2, a3);
    // Not registered: the framework's own finalise, past ConnLayer's.
    return ooc_send_super(ConnLayer_Class.super, o, id, a1, a2, a3);
}

OocWord Delete(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MediaObject* m = M(o);
    m->deleting = 1;
    if (m->details_dialog) {
        ooc_send0(m->details_dialog, MO_DIALOG_CLOSE);
        return 0;
    }
    return ooc_send_super(&MediaObject_Class, o, id, a1, a2, a3);
}

OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    if (a2) CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(a2));
    return 0;
}

OocWord AddClient(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MediaObject* m = M(o);
    void* client = reinterpret_cast<void*>(a1);
    MO_ASSERT(client);
    if (!client) return 0;
    m->client = client;
    Notify(m, MO_NOTE_ATTR_4, m->attr4, !m->attr4);
    Notify(m, MO_NOTE_ATTR_3, m->attr3, 0);
    Notify(m, MO_NOTE_ATTR_5, m->attr5, 0);
    Notify(m, MO_NOTE_RUNNING, m->running, !m->running);
    if (m->inner) ooc_send1(m->inner, MO_ADD_CLIENT, a1);
    return 0;
}

OocWord RemoveClient(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MediaObject* m = M(o);
    MO_ASSERT(m->client == reinterpret_cast<void*>(a1));
    if (m->client != reinterpret_cast<void*>(a1)) return 0;
    m->client = nullptr;
    if (m->inner) ooc_send1(m->inner, MO_REMOVE_CLIENT, a1);
    return 0;
}

OocWord SetAttribute(void* o, std::uint16_t id, OocWord type, OocWord value, OocWord) {
    MediaObject* m = M(o);
    switch (type) {
        case MO_ATTR_CONTEXT: {
            auto* c = reinterpret_cast<LockGDIContext*>(value);
            if (c == m->locked_context) return 0;
            if (m->locked_context) ooc_send1(m->locked_context, LGC_DETACH, ooc_ptr(o));
            m->locked_context = c;
            if (c) ooc_send(c, LGC_ATTACH, 0, 0, 1);
            if (m->inner) ooc_send2(m->inner, id, type, value);
            return 0;
        }
        case MO_ATTR_RUNNING:
            m->running = static_cast<std::uint8_t>(value);
            Notify(m, MO_NOTE_RUNNING, m->running, !m->running);
            return 0;
        case MO_ATTR_3:
            // Pointer-sized: a status text travels here.
            m->attr3 = static_cast<std::intptr_t>(value);
            Notify(m, MO_NOTE_ATTR_3, m->attr3, 0);
            return 0;
        case MO_ATTR_4:
            m->attr4 = static_cast<std::uint8_t>(value);
            Notify(m, MO_NOTE_ATTR_4, m->attr4, !m->attr4);
            return 0;
        case MO_ATTR_5:
            m->attr5 = static_cast<std::intptr_t>(value);
            Notify(m, MO_NOTE_ATTR_5, m->attr5, 0);
            return 0;
        case MO_ATTR_SURFACE: {
            if (value != 1) return 0;
            MO_ASSERT(m->locked_context);
            if (!m->locked_context) return 0;
            ooc_send1(m->locked_context, LGC_RELEASE_BUFFER, LGC_RELEASE_ALL);
            m->surface = reinterpret_cast<GDI_DISPLAY*>(ooc_send2(m->locked_context, LGC_NEW_BUFFER, 0, 255));
            if (m->inner) m->inner->surface = m->surface;
            return 0;
        }
        case MO_ATTR_GDI_CONTEXT:
            if (!value) return 0;
            std::memcpy(&m->gc, reinterpret_cast<const void*>(value), sizeof(GDI_CONTEXT));
            if (m->inner) ooc_send2(m->inner, id, type, value);
            return 0;
        default: return 0;
    }
}

OocWord Stop(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_send2(o, MO_SET_ATTRIBUTE, MO_ATTR_RUNNING, 0);
}

std::uint16_t Word16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The first picture of an animation of the layout data: its first record is
// {16-bit kind, picture, mask, ...}; for kinds 2 to 4 (end, frame, strip)
// picture and mask are byte offsets from the record, 3 for none. A kind-1
// record holds command values, no picture.
OocWord GetIcon(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* r = reinterpret_cast<MO_ICON*>(a2);
    if (!r) return 0;
    *r = MO_ICON{nullptr, nullptr};
    const std::uint8_t* record = nullptr;
    std::uint8_t table = 0;
    if (!uilayout_find_animation(&record, static_cast<std::uint32_t>(a1), &table) || !record) return 0;
    const std::uint16_t kind = Word16(record);
    if (kind < 2 || kind > 4) return 0;
    const std::uint16_t picture = Word16(record + 2), mask = Word16(record + 4);
    if (picture != 3) r->picture = record + picture;
    if (mask != 3) r->mask = record + mask;
    return r->picture ? 1 : 0;
}

OocWord Draw(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MediaObject* m = M(o);
    const auto* A = reinterpret_cast<const MO_AREA*>(a1);
    const auto* R = reinterpret_cast<const MO_AREA*>(a2);
    if (!A || !R) return a1;
    GDI_CONTEXT c = m->gc;
    c.clip_x = static_cast<std::int16_t>(R->x - A->x);
    c.clip_y = static_cast<std::int16_t>(R->y - A->y);
    c.clip_width = static_cast<std::int16_t>(R->width);
    c.clip_height = static_cast<std::int16_t>(R->height);
    if (!m->inner) {
        MO_ICON icon{nullptr, nullptr};
        if (ooc_send2(o, MO_GET_ICON, m->icon_id, ooc_ptr(&icon)) && icon.picture && m->surface) {
            std::int16_t w, h;
            std::memcpy(&w, icon.picture, 2);
            std::memcpy(&h, icon.picture + 2, 2);
            pixmap_data_draw(icon.picture, icon.mask, m->surface, c, mo_icon_offset(A->width, w),
                             mo_icon_offset(A->height, h), 0);
        }
        return a1;
    }
    if (m->inner->self_drawing) {
        ooc_send(m->inner, id, a1, a2, a3);
        return a1;
    }
    const auto w = static_cast<std::int16_t>(A->width), h = static_cast<std::int16_t>(A->height);
    GDI_CONTEXT fresh = FreshContext(m->surface ? m->surface->type : gdi_lcd_disp.type, w, h);
    MO_AREA whole{0, 0, A->width, A->height};
    ooc_send(m->inner, id, ooc_ptr(&whole), ooc_ptr(m->surface), ooc_ptr(&fresh));
    return a1;
}

OocWord DrawPreview(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    MediaObject* m = M(o);
    if (m->inner) return ooc_send(m->inner, MO_DRAW_PREVIEW, a1, a2, a3);
    const auto* related = m->source ? reinterpret_cast<const std::uint32_t*>(CM_Source_GetRequest(m->source, 13))
                                    : nullptr;
    if (related) {
        const CM_SourceId sid{related[0], 1};
        ooc_send1(o, MO_CREATE_INNER, ooc_ptr(&sid));
        return ooc_send(m->inner ? static_cast<void*>(m->inner) : o, MO_DRAW, a1, a2, a3);
    }
    return ooc_send(o, MO_DRAW, a1, a2, a3);
}

OocWord DoVerb(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    MediaObject* m = M(o);
    m->verb_requester = reinterpret_cast<void*>(a1);
    const auto verb = static_cast<std::uint8_t>(a2);
    MO_ASSERT(verb == MO_VERB_DETAILS);
    if (verb != MO_VERB_DETAILS || !g_details_create) return 0;
    void* dialog = g_details_create(o);
    if (!dialog) return 0;
    m->details_dialog = dialog;
    auto* block = static_cast<void**>(os_block_alloc(sizeof(void*)));
    if (!block) return 0;
    *block = o;
    ooc_send1(dialog, MO_DETAILS_REQUEST, ooc_ptr(block));
    return 0;
}

OocWord GetVerbs(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    MediaObject* m = M(o);
    auto** out = reinterpret_cast<MO_VERB**>(a1);
    if (out) *out = nullptr;
    if (static_cast<std::uint8_t>(a2) == 3) {
        m->verb_count = 0;
        return 0;
    }
    auto* list = static_cast<MO_VERB*>(os_block_alloc(sizeof(MO_VERB)));
    if (!list) {
        m->verb_count = 0;
        return 0;
    }
    list[0] = MO_VERB{MO_VERB_DETAILS, MO_TEXT_VERB_DETAILS};
    m->verb_count = 1;
    if (out)
        *out = list;
    else
        os_block_dealloc(list);
    return m->verb_count;
}

OocWord ReportText(void* o, std::uint16_t, OocWord type, OocWord text, OocWord) {
    MediaObject* m = M(o);
    if (!text) {
        if (type == 1) text = ooc_ptr(TEXT_ID(0x236));
        else if (type == 2) text = ooc_ptr(TEXT_ID(0x3B3));
        else if (type == 3) text = ooc_ptr(TEXT_ID(0x3B4));
    }
    Notify(m, MO_NOTE_TEXT, text, type);
    return 0;
}

OocWord SetProperty(void* o, std::uint16_t, OocWord tag, OocWord value, OocWord) {
    MediaObject* m = M(o);
    if (!m->properties) return 0;
    ime_taglist_set(m->properties, static_cast<std::uint32_t>(tag), static_cast<std::uintptr_t>(value));
    return ooc_ptr(m->properties);
}

OocWord GetProperty(void* o, std::uint16_t, OocWord tag, OocWord, OocWord) {
    MediaObject* m = M(o);
    if (!m->properties) return -1;
    const std::uintptr_t v = ime_taglist_get(m->properties, static_cast<std::uint32_t>(tag));
    // Properties are 32-bit values: a built-in -1 reads as -1.
    return v <= 0xFFFFFFFFu ? static_cast<OocWord>(static_cast<std::int32_t>(v)) : static_cast<OocWord>(v);
}

OocWord SetProperties(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* p = reinterpret_cast<const MO_PROPERTY*>(a1);
    MO_ASSERT(p);
    if (!p) return 0;
    for (; p->tag != 0; ++p) ooc_send2(o, MO_SET_PROPERTY, p->tag, static_cast<OocWord>(p->value));
    return 0;
}

OocWord CreateInner(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MediaObject* m = M(o);
    const auto* sid = reinterpret_cast<const CM_SourceId*>(a1);
    if (!sid || !g_inner_create) return 0;
    CM_Source* source = CM_Source_Create(sid);
    if (!source) return 0;
    std::uint32_t flags = 0;
    void* inner = g_inner_create(&flags, source);
    if (!inner) {
        ooc_send0(source, OOC_DELETE);
        return 0;
    }
    if (m->inner) ooc_send0(m->inner, OOC_DELETE);
    m->inner = M(inner);
    if (m->client) ooc_send1(inner, MO_ADD_CLIENT, ooc_ptr(m->client));
    ooc_send2(inner, MO_SET_ATTRIBUTE, MO_ATTR_CONTEXT, ooc_ptr(m->locked_context));
    return ooc_ptr(inner);
}

ucs2_char* TextOrFree(ucs2_char* t) {
    if (t && t[0] == 0) {
        os_block_dealloc(t);
        return nullptr;
    }
    return t;
}

OocWord GetDetails(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MediaObject* m = M(o);
    auto** out = reinterpret_cast<MO_DETAIL**>(a1);
    m->detail_count = MO_DETAIL_COUNT;
    if (out) *out = nullptr;
    if (!m->source || !out) return MO_DETAIL_COUNT;
    auto* list = static_cast<MO_DETAIL*>(os_block_alloc(MO_DETAIL_COUNT * sizeof(MO_DETAIL)));
    if (!list) return MO_DETAIL_COUNT;
    std::memset(list, 0, MO_DETAIL_COUNT * sizeof(MO_DETAIL));
    list[0].label = MO_TEXT_DETAIL_NAME;
    list[1].label = MO_TEXT_DETAIL_SIZE;
    list[2].label = MO_TEXT_DETAIL_DATE;
    list[3].label = MO_TEXT_DETAIL_TIME;

    fs_entry* entry = nullptr;
    fs_id file = 0;
    const CM_SourceId& sid = m->source->id;
    if (sid.category == 1) {
        file = static_cast<fs_id>(sid.number);
        void* block = nullptr;
        std::uint32_t size = 0;
        if (fs_record_read(file, FS_RECORD_ENTRY, &block, &size) == FS_OK && block && size >= sizeof(fs_entry)) {
            entry = static_cast<fs_entry*>(block);
        } else if (block) {
            fs_free(block);
        }
    }
    if (entry) {
        ucs2_char name[FS_NAME_UNITS + 1];
        std::memcpy(name, entry->name, sizeof entry->name);
        name[FS_NAME_UNITS] = 0;
        if (name[0]) list[0].value = Ucs2Dup(name);
    }
    const std::uint32_t length = CM_Source_GetLength(m->source);
    if (length != CM_SOURCE_UNKNOWN) {
        list[1].value = mo_size_text(length);
    } else if (entry && entry->type == FS_TYPE_FOLDER) {
        std::uint32_t bytes = 0;
        if (fs_tree_size_get(file, 1, &bytes) == FS_OK) list[1].value = mo_size_text(bytes);
    }
    if (entry) {
        std::uint8_t format[3] = {1, 3, 3};
        time_format_setting_read(format);
        list[2].value = TextOrFree(date_text_format(mo_detail_date(entry->date), nullptr, format[1], format[2]));
        list[3].value = TextOrFree(time_text_format(entry->time, nullptr, format[0], true, true));
        fs_free(entry);
    }
    *out = list;
    return MO_DETAIL_COUNT;
}

OocWord DetailsResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MediaObject* m = M(o);
    switch (a1) {
        case 0:
            m->details_dialog = nullptr;
            if (m->deleting) ooc_send0(o, OOC_DELETE);
            return 0;
        case 1:
        case 3:
            if (m->verb_requester) ooc_send(m->verb_requester, MO_NOTIFY, MO_NOTE_DETAILS, 1, 0);
            return 0;
        case 2:
            if (m->verb_requester) ooc_send(m->verb_requester, MO_NOTIFY, MO_NOTE_DETAILS, 2, 0);
            return 0;
        default: return 0;
    }
}

const OocEvent kEvents[] = {
    {MO_INPUT, Zero},
    {MO_ACCEPT_SOURCE, Zero},
    {MO_DRAW, Draw},
    {MO_DRAW_PREVIEW, DrawPreview},
    {0xC009, MessageIn},
    {MO_DO_VERB, DoVerb},
    {MO_SET_ATTRIBUTE, SetAttribute},
    {MO_GET_ICON, GetIcon},
    {MO_ADD_CLIENT, AddClient},
    {MO_REMOVE_CLIENT, RemoveClient},
    {MO_START, Zero},
    {MO_STOP, Stop},
    {MO_GET_VERBS, GetVerbs},
    {MO_REPORT_TEXT, ReportText},
    {MO_SET_PROPERTY, SetProperty},
    {MO_GET_PROPERTY, GetProperty},
    {MO_SET_PROPERTIES, SetProperties},
    {MO_CREATE_INNER, CreateInner},
    {MO_QUERY, Zero},
    {MO_GET_CONTENT_FLAG, Zero},
    {MO_GET_DETAILS, GetDetails},
    {MO_DETAILS_RESULT, DetailsResult},
    {OOC_DELETE, Delete},
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {0, nullptr},
};

}  // namespace

const OocClass MediaObject_Class = {&MediaObject_Class, &ConnLayer_Class, kEvents, 25, sizeof(MediaObject),
                                    "Media Object"};

void mo_details_dialog_factory_set(MO_DetailsDialogCreate create) { g_details_create = create; }
void mo_inner_factory_set(MO_CreateForSource create) { g_inner_create = create; }

// ---- Support routines ----

ucs2_char* mo_size_text(std::uint32_t bytes) {
    // Rounded up to a tenth of a kilobyte or megabyte; 64-bit, so that sizes
    // of 400 MB and more do not wrap.
    const bool kb = bytes < 0x100000u;
    const std::uint64_t b = bytes;
    const auto tenths = static_cast<std::uint32_t>(kb ? (b * 10u + 1023u) / 1024u : (b * 10u + 0xFFFFFu) / 0x100000u);
    const ucs2_char* sep = text_get(TEXT_ID(MO_TEXT_DECIMAL_SEPARATOR), text_current_language);
    const char sep8 = static_cast<char>(sep && sep[0] ? sep[0] : '.');
    char narrow[10];
    std::snprintf(narrow, sizeof narrow, "%u%c%u", tenths / 10u, sep8, tenths % 10u);
    ucs2_char wide[11] = {};
    for (unsigned i = 0; i < 10 && narrow[i]; ++i) {
        const auto c = static_cast<unsigned char>(narrow[i]);
        wide[i] = c;
        if (c >= '0' && c <= '9') {
            const ucs2_char d = text_digit_char(static_cast<std::uint8_t>(c - '0'), text_current_language);
            if (d) wide[i] = d;
        }
    }
    return Ucs2Dup(text_format(TEXT_ID(kb ? MO_TEXT_SIZE_KB : MO_TEXT_SIZE_MB), static_cast<const ucs2_char*>(wide)));
}

ucs2_char* mo_resolution_text(std::uint32_t width, std::uint32_t height) {
    if (width >= 9999 || height >= 9999) return nullptr;
    char narrow[16];
    std::snprintf(narrow, sizeof narrow, "%u x %u", width, height);
    const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(narrow));
    auto* t = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    for (std::uint32_t i = 0; i <= n; ++i) t[i] = static_cast<unsigned char>(narrow[i]);
    return t;
}

const ucs2_char* mo_image_kind_text(std::uint32_t kind) {
    static constexpr std::uint16_t kTexts[] = {0x24E, 0x250, 0x255, 0x240, 0x260};
    return kind < 5 ? TEXT_ID(kTexts[kind]) : nullptr;
}

int mo_decode_status_class(std::uint32_t status) {
    if (status == 1 || status == 13) return 1;
    if (status == 6 || status == 8 || status == 9 || status == 10 || status > 13) return 3;
    return 2;
}

std::uint8_t mo_context_pixmap_type(const LockGDIContext* context, int with_mask) {
    std::uint8_t type = context ? context->display_type : gdi_lcd_disp.type;
    if (type == 0xFF) type = gdi_lcd_disp.type;
    if (with_mask == 1) {
        if (type == 0) type = 10;
        else if (type == 8) type = 9;
        else if (type == 11) type = 12;
    }
    return type;
}

int mo_bitmap_copy(GDI_DISPLAY* dst, const GDI_DISPLAY* src) {
    if (!dst || !src || !dst->pixels || !src->pixels) return 0;
    std::uint32_t row = 0, rows = 0;
    gdi_bitmap_geometry(src->type, src->width, src->height, &row, &rows);
    std::memcpy(dst->pixels, src->pixels, static_cast<std::size_t>(row) * rows);
    return 1;
}

std::uint32_t mo_source_format_hint(CM_Source* source) {
    if (!source) return 6;
    const OocWord cls = CM_Source_GetRequest(source, 7);
    if (cls == 3) return 4;
    if (cls == 5) return 5;
    return 6;
}

std::uint32_t mo_image_type_probe(CM_Source* source) {
    const std::uint32_t hint = mo_source_format_hint(source);
    if (hint == 4 || hint == 5) return hint + 14;
    if (!source) return 0;
    auto* head = static_cast<std::uint8_t*>(os_block_alloc_no_wait(IME_SIGNATURE_BYTES));
    if (!head) return 0;
    const std::uint32_t n = CM_Source_Peek(source, head, IME_SIGNATURE_BYTES);
    std::uint32_t result = 0;
    std::uint32_t kind = IME_SRC_DETECT;
    void* state = nullptr;
    const IME_CHUNK in{n, head};
    const IME_RESULT r = ime_detect_format(&in, IME_DETECT_SIGNATURE, &kind, &state);
    if (r.step == IME_STEP_DONE) {
        result = kind + 14;
    } else if (r.step == IME_STEP_NEED_INPUT || r.step == IME_STEP_AGAIN) {
        result = 11;
    }
    if (state) ime_detect_format(nullptr, IME_DETECT_FREE, &kind, &state);
    os_block_dealloc(head);
    return result;
}

std::uint32_t mo_detail_date(std::uint32_t date) {
    return (date >> 16) == 0 ? MO_NO_DATE : date;
}

std::int16_t mo_icon_offset(std::uint16_t area, std::int16_t picture) {
    if (picture < 0 || area < static_cast<std::uint16_t>(picture)) return 0;
    return static_cast<std::int16_t>((area - picture) / 2);
}

// ---- The decode context's input side ----

namespace {
void ReleaseFragment(MO_DecodeCtx* ctx) {
    if (ctx->fragment) CM_Fragment_Dealloc(ctx->fragment);
    ctx->fragment = nullptr;
}
}  // namespace

MO_DecodeCtx* mo_decode_ctx_new() {
    auto* ctx = static_cast<MO_DecodeCtx*>(os_block_alloc_no_wait(sizeof(MO_DecodeCtx)));
    if (ctx) std::memset(ctx, 0, sizeof *ctx);
    return ctx;
}

void mo_decode_ctx_free(MO_DecodeCtx* ctx) {
    if (!ctx) return;
    if (ctx->status) mo_decode_close(ctx);
    ReleaseFragment(ctx);
    os_block_dealloc(ctx);
}

int mo_decode_read(MO_DecodeCtx* ctx, MO_DecodeChunk* chunk, std::uint32_t max) {
    *chunk = MO_DecodeChunk{0, nullptr};
    // A fragment used up is released only now: the last chunk read from it
    // stays valid until this read.
    for (int fragments = 0; fragments < 64; ++fragments) {
        if (ctx->fragment) {
            std::uint32_t n = 0;
            const std::uint8_t* p = CM_Fragment_Read(ctx->fragment, max, &n);
            if (n) {
                *chunk = MO_DecodeChunk{n, p};
                return MO_READ_DATA;
            }
            ReleaseFragment(ctx);
        }
        if (!ctx->source) return MO_READ_NONE;
        if (CM_Source_IsEOF(ctx->source)) return MO_READ_END;
        ctx->fragment = CM_Source_GetFragment(ctx->source);
        if (!ctx->fragment) return MO_READ_NONE;
    }
    return MO_READ_NONE;
}

int mo_decode_seek(MO_DecodeCtx* ctx, std::uint32_t position) {
    bool ok = ctx->fragment && CM_Fragment_Seek(ctx->fragment, position);
    if (!ok) {
        ReleaseFragment(ctx);
        ok = ctx->source && CM_Source_Seek(ctx->source, position) == 1;
    }
    if (ctx->status) {
        if (ok) {
            ctx->status->status = 3;
        } else {
            ctx->status->status = 0;
            ctx->status->detail = MO_DETAIL_SEEK_FAILED;
        }
    }
    return ok ? 1 : 0;
}

void mo_decode_rewind(MO_DecodeCtx* ctx) {
    ReleaseFragment(ctx);
    if (ctx->source) CM_Source_Flush(ctx->source);
}

void mo_decode_close(MO_DecodeCtx* ctx) {
    if (ctx->status) {
        if (ctx->status->decoder) ime_close(&ctx->status->decoder);
        os_block_dealloc(ctx->status);
        ctx->status = nullptr;
    }
    if (ctx->decode_list) {
        ime_taglist_leave(ctx->decode_list);
        ime_taglist_unref(ctx->decode_list);
        ime_taglist_release(ctx->decode_list);
    }
    ctx->decode_list = nullptr;
}

namespace {
std::int32_t Param(IME_TAGLIST* params, std::uint32_t tag, std::int32_t none) {
    if (!params) return none;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ime_taglist_get(params, tag)));
}
}  // namespace

int mo_decode_setup(MO_DecodeCtx* ctx, IME_TAGLIST* params) {
    auto* status = static_cast<MO_DecodeStatus*>(os_block_alloc_no_wait(sizeof(MO_DecodeStatus)));
    if (!status) return 0;
    std::memset(status, 0, sizeof *status);
    const std::int32_t t6 = Param(params, 6, 0), t5 = Param(params, 5, 0);
    std::uint32_t mode = t6 == 1 ? 1 : t6 == 2 ? 2 : 0;
    if (t5 == 1) mode += 4;
    if (t5 == 2) mode += 8;
    const auto t4 = static_cast<std::uint8_t>(Param(params, 4, 0));
    const std::int32_t t10 = Param(params, 10, -1);
    std::int32_t t3 = Param(params, 3, 3);
    if (t3 < 0 || t3 > 4) t3 = 3;
    IME_TAG_PAIR pairs[12];
    std::uint32_t n = 0;
    pairs[n++] = {14, mode};
    pairs[n++] = {22, t4};
    if (t10 != -1) pairs[n++] = {21, static_cast<std::uintptr_t>(static_cast<std::uint32_t>((t10 - 100) / 25))};
    pairs[n++] = {9, static_cast<std::uintptr_t>(t3)};
    pairs[n++] = {IME_TAG_OPERATION, IME_OP_DECODE};
    pairs[n++] = {IME_TAG_OUTPUT_KIND, IME_OUTPUT_BITMAP};
    for (std::uint32_t tag = 10; tag <= 13; ++tag) pairs[n++] = {tag, 0};
    auto* block = static_cast<IME_TAG_PAIR*>(os_block_alloc_no_wait((ime_taglist_room(n) + 1) * sizeof(IME_TAG_PAIR)));
    if (!block) {
        os_block_dealloc(status);
        return 0;
    }
    std::memcpy(block, pairs, n * sizeof(IME_TAG_PAIR));
    block[n] = IME_TAG_PAIR{0, 0};
    IME_TAGLIST* list = ime_taglist_new(nullptr, &block, &ime_tag_table);
    if (!list) {
        os_block_dealloc(block);
        os_block_dealloc(status);
        return 0;
    }
    ime_taglist_enter(list);
    ime_taglist_ref(list);
    if (ctx->decode_list) mo_decode_close(ctx);
    ctx->decode_list = list;
    status->state = 0;
    status->status = IME_STEP_NEED_INPUT;
    ctx->status = status;
    return 1;
}

namespace {
void Finished(MO_DecodeStatus* st, std::uint32_t status, std::uint32_t detail) {
    st->state = 2;
    st->status = status;
    st->detail = detail;
}
}  // namespace

void mo_decode_open(MO_DecodeCtx* ctx, std::uint32_t max) {
    MO_DecodeStatus* st = ctx->status;
    if (!st) return;
    MO_DecodeChunk chunk{};
    const int got = mo_decode_read(ctx, &chunk, max);
    if (got == MO_READ_END) {
        Finished(st, 0, MO_DETAIL_INPUT_ENDED);
        return;
    }
    if (got != MO_READ_DATA) return;
    IME_CHUNK in{chunk.length, chunk.data};
    IME_RESULT r = ime_open(IME_OP_LIST, ctx->decode_list, &in, ctx->format, ctx->output, &st->decoder);
    st->status = r.step;
    st->detail = static_cast<std::uint32_t>(r.value);
    if (!st->decoder && st->status == IME_STEP_AGAIN) {
        // The engine wants the first bytes together: up to 20 of them.
        auto* head = static_cast<std::uint8_t*>(os_block_alloc_no_wait(IME_SIGNATURE_BYTES));
        if (head) {
            std::uint32_t held = std::min<std::uint32_t>(chunk.length, IME_SIGNATURE_BYTES);
            std::memcpy(head, chunk.data, held);
            while (st->status == IME_STEP_AGAIN && !st->decoder && held < IME_SIGNATURE_BYTES) {
                if (mo_decode_read(ctx, &chunk, IME_SIGNATURE_BYTES - held) != MO_READ_DATA) break;
                std::memcpy(head + held, chunk.data, chunk.length);
                held += chunk.length;
                in = IME_CHUNK{held, head};
                r = ime_open(IME_OP_LIST, ctx->decode_list, &in, ctx->format, ctx->output, &st->decoder);
                st->status = r.step;
                st->detail = static_cast<std::uint32_t>(r.value);
            }
            os_block_dealloc(head);
        }
    }
    if (st->status == IME_STEP_DONE) st->state = 1;
    if (st->status == IME_STEP_FAILED) st->state = 2;
}

void mo_decode_step(MO_DecodeCtx* ctx, std::uint32_t max) {
    MO_DecodeStatus* st = ctx->status;
    if (!st) return;
    IME_RESULT r{st->status, st->detail};
    if (st->status == IME_STEP_NEED_INPUT) {
        MO_DecodeChunk chunk{};
        const int got = mo_decode_read(ctx, &chunk, max);
        if (got == MO_READ_DATA) {
            const IME_CHUNK in{chunk.length, chunk.data};
            r = ime_process(&in, st->decoder);
        } else if (got == MO_READ_END) {
            r = IME_RESULT{0, MO_DETAIL_INPUT_ENDED};
        } else {
            return;  // no data yet: try again later
        }
    } else {
        r = ime_process(nullptr, st->decoder);
    }
    st->status = r.step;
    st->detail = static_cast<std::uint32_t>(r.value);
    if (st->status == IME_STEP_AGAIN) mo_decode_seek(ctx, st->detail);
    if (st->status == 0 || st->status == IME_STEP_ENDED || st->status == IME_STEP_AGAIN || st->status == 131)
        st->state = 2;
}

MO_DecodeResult mo_decode_run(MO_DecodeCtx* ctx, std::uint32_t max, IME_TAGLIST* params) {
    if (!ctx->status) {
        if (mo_decode_setup(ctx, params)) {
            for (int i = 0; i < 4096 && ctx->status->status == IME_STEP_NEED_INPUT && !ctx->status->decoder &&
                            ctx->status->state == 0;
                 ++i) {
                const std::uint32_t before = ctx->status->status;
                mo_decode_open(ctx, max);
                if (before == ctx->status->status && !ctx->fragment && !CM_Source_IsEOF(ctx->source)) break;
            }
        }
        if (!ctx->status) return MO_DecodeResult{0, 1};
    }
    MO_DecodeStatus* st = ctx->status;
    if (st->state == 2) {
        const MO_DecodeResult out{st->status, st->detail};
        mo_decode_close(ctx);
        return out;
    }
    // One slice: on while the decoder wants input that is there.
    for (int i = 0; i < 100000; ++i) {
        mo_decode_step(ctx, max);
        if (st->status != IME_STEP_NEED_INPUT || st->state == 2) break;
    }
    const MO_DecodeResult out{st->status, st->detail};
    if (st->state == 2) mo_decode_close(ctx);
    return out;
}

MO_ImageInfo mo_image_info_get(const CM_SourceId* source_id) {
    MO_ImageInfo out{0, MO_DETAIL_INPUT_ENDED};
    CM_Source* source = source_id ? CM_Source_Create(source_id) : nullptr;
    MO_DecodeCtx* ctx = source ? mo_decode_ctx_new() : nullptr;
    if (!ctx) {
        if (source) ooc_send0(source, OOC_DELETE);
        return out;
    }
    ctx->source = source;
    std::uint32_t kind = mo_source_format_hint(source);
    void* state = nullptr;
    for (int reads = 0; reads < 4096; ++reads) {
        MO_DecodeChunk chunk{};
        if (mo_decode_read(ctx, &chunk, 2048) != MO_READ_DATA) {
            out = MO_ImageInfo{0, MO_DETAIL_INPUT_ENDED};
            break;
        }
        const IME_CHUNK in{chunk.length, chunk.data};
        const IME_RESULT r = ime_detect_format(&in, IME_DETECT_HEADER, &kind, &state);
        out = MO_ImageInfo{r.step, r.value};
        if (r.step != IME_STEP_NEED_INPUT) break;
    }
    mo_decode_seek(ctx, 0);
    mo_decode_ctx_free(ctx);
    if (state) ime_detect_format(nullptr, IME_DETECT_FREE, &kind, &state);
    ooc_send0(source, OOC_DELETE);
    return out;
}
