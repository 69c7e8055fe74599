#include "MediaObjects.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<MediaCall> g_calls;
bool g_fail = false;
bool g_own = false;
bool g_fail_decode = false;
bool g_image_factory = false;
int g_live = 0;

void Record(const void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back({o, id, a1, a2, a3});
}

TestMediaObject* M(void* o) { return static_cast<TestMediaObject*>(o); }

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&TestMediaObject_Class, o, id, a1, a2, a3);
    TestMediaObject* m = M(o);
    std::lock_guard<std::mutex> lock(g_mutex);
    m->base.self_drawing = g_own ? 1 : 0;
    ++g_live;
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, OOC_DELETE, 0, 0, 0);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        --g_live;
    }
    return ooc_send_super(&TestMediaObject_Class, o, id, a1, a2, a3);
}

// Recorded, then the base's.
OocWord Chained(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    TestMediaObject* m = M(o);
    if (id == MO_SET_ATTRIBUTE && a1 < 8) m->params[a1] = a2;
    if (id == MO_SET_PROPERTY && a1 < 16) m->properties[a1] = a2;
    return ooc_send_super(&TestMediaObject_Class, o, id, a1, a2, a3);
}

// Recorded only: what a test object answers for itself.
OocWord Any(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    TestMediaObject* m = M(o);
    if (id == MO_DRAW && a2 == reinterpret_cast<OocWord>(m->base.surface ? m->base.surface : &gdi_lcd_disp) && a1 &&
        a3) {
        std::memcpy(m->drawn_area, reinterpret_cast<const void*>(a1), sizeof m->drawn_area);
        m->drawn_context = *reinterpret_cast<const GDI_CONTEXT*>(a3);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},    {OOC_FINALIZE, Finalize},        {MO_DRAW, Any},
    {MO_START, Any},               {MO_STOP, Any},                  {MO_SET_ATTRIBUTE, Chained},
    {MO_INPUT, Any},               {MO_ADD_CLIENT, Chained},        {MO_REMOVE_CLIENT, Chained},
    {MO_DO_VERB, Any},             {MO_SET_PROPERTY, Chained},      {MO_GET_PROPERTY, Chained},
    {MO_SET_PROPERTIES, Any},      {MO_DRAW_PREVIEW, Any},          {0, nullptr},
};

}  // namespace

const OocClass TestMediaObject_Class = {&TestMediaObject_Class, &MediaObject_Class, kEvents, 14, sizeof(TestMediaObject),
                                        "TestMediaObject"};

// Inner objects (MO_CREATE_INNER) come from this factory too.
const bool g_inner_factory = [] {
    mo_inner_factory_set(MO_create_for_source);
    return true;
}();

void* ImageObjectFor(std::uint32_t* kind, const CM_SourceId* id);

void* MO_create_for_source(std::uint32_t* kind, const void* source) {
    bool images = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_fail || !source) {
            g_fail = false;
            return nullptr;
        }
        images = g_image_factory;
    }
    if (images) return ImageObjectFor(kind, static_cast<const CM_SourceId*>(source));
    auto* m = static_cast<TestMediaObject*>(ooc_new(&TestMediaObject_Class, nullptr, 0, 0));
    if (!m) return nullptr;
    if (kind) {
        *kind += 0x100;
        m->kind = *kind;
    }
    Record(m, 0, reinterpret_cast<OocWord>(source), kind ? *kind : 0, 0);
    return m;
}

std::vector<MediaCall> mo_standin_calls() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}
void mo_standin_reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
    g_fail = g_own = g_fail_decode = g_image_factory = false;
}
void mo_standin_fail_next() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_fail = true;
}
void mo_standin_own_context(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_own = on;
}
void mo_standin_report(void* object, OocWord code, OocWord a, OocWord b) {
    TestMediaObject* m = M(object);
    if (m->base.client) ooc_send(m->base.client, MO_NOTIFY, code, a, b);
}
int mo_standin_live() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_live;
}

// ---- "Zivov Ovuvud UVOD" ----

#include <algorithm>

#include "cm_source.h"
#include "ime.h"
#include "ime_heap.h"
#include "ime_taglist.h"
#include "l_gdi_context.h"
#include "os_mem.h"
#include "ram_source.h"

namespace {

int g_decodes = 0;
int g_image_live = 0;

ImageMediaObject* I(void* o) { return static_cast<ImageMediaObject*>(o); }

OocWord ImageFormat(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(&StandinPicture_Class, id, a1, a2, a3);
    return mo_image_type_probe(reinterpret_cast<CM_Source*>(a1));
}

OocWord ImageConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&StandinPicture_Class, o, id, a1, a2, a3);
    ImageMediaObject* m = I(o);
    m->base.icon_id = 0x800000A2u;
    m->base.self_drawing = 1;
    m->format = a3 > MO_TYPE_FORMAT_BASE ? static_cast<std::uint32_t>(a3 - MO_TYPE_FORMAT_BASE) : 0;
    m->data = nullptr;
    m->length = 0;
    m->started = 0;
    m->width = m->height = 0;
    if (CM_Source* source = m->base.source) {
        const std::uint32_t total = CM_Source_GetLength(source);
        if (total != CM_SOURCE_UNKNOWN && total > 0) {
            m->data = static_cast<std::uint8_t*>(os_block_alloc(total));
            if (m->data) m->length = CM_Source_Read(source, m->data, total);
        }
    }
    Record(o, OOC_CONSTRUCT, a1, a2, a3);
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_image_live;
    return ooc_ptr(o);
}

OocWord ImageFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, OOC_DELETE, 0, 0, 0);
    ImageMediaObject* m = I(o);
    if (m->data) os_block_dealloc(m->data);
    m->data = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        --g_image_live;
    }
    return ooc_send_super(&StandinPicture_Class, o, id, a1, a2, a3);
}

// Recorded, then the base's.
OocWord ImageChained(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    return ooc_send_super(&StandinPicture_Class, o, id, a1, a2, a3);
}

OocWord ImageStart(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    ImageMediaObject* m = I(o);
    m->started = 1;
    if (!m->data || m->length == 0) return 0;
    std::uint32_t kind = m->format;
    void* state = nullptr;
    const IME_CHUNK in{m->length, m->data};
    const IME_RESULT r = ime_detect_format(&in, IME_DETECT_SIZE, &kind, &state);
    if (state) ime_detect_format(nullptr, IME_DETECT_FREE, &kind, &state);
    if (r.step == IME_STEP_INFO) {
        const auto* info = reinterpret_cast<const IME_IMAGE_INFO*>(r.value);
        m->width = info->width;
        m->height = info->height;
        ime_free(reinterpret_cast<void*>(r.value));
    }
    return 0;
}

OocWord ImageProperty(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    if (a1 == MO_PROPERTY_WIDTH) return I(o)->width;
    if (a1 == MO_PROPERTY_HEIGHT) return I(o)->height;
    return ooc_send_super(&StandinPicture_Class, o, id, a1, a2, a3);
}

// Decodes the whole picture into `bitmap` through the media object base's
// decode, reading a RAM source over the object's bytes; the engine's reason
// on failure. The base builds the engine's request from the object's
// properties; the picture is then decoded at its own size with its colours
// as they come (no scaling, no dithering), so that each pixel of the
// content reaches the lock's buffer unchanged.
bool Decode(const ImageMediaObject* m, GDI_DISPLAY* bitmap, std::uint32_t* reason) {
    *reason = IME_REASON_NO_MEMORY;
    RAM_SOURCE_DESC* described = RAM_Source_describe_buffer(m->data, m->length, nullptr);
    if (!described) return false;
    CM_Source* source = CM_Source_Create(&described->id);
    if (!source) return false;
    MO_DecodeCtx* ctx = mo_decode_ctx_new();
    if (!ctx) {
        ooc_send0(source, OOC_DELETE);
        return false;
    }
    ctx->source = source;
    ctx->format = m->format;
    ctx->output = bitmap;
    IME_TAGLIST* params = m->base.properties;
    bool done = false;
    if (mo_decode_setup(ctx, params) && ime_taglist_set(ctx->decode_list, IME_TAG_NO_SCALING, 1) &&
        ime_taglist_set(ctx->decode_list, IME_TAG_NO_DITHER, 1)) {
        *reason = IME_REASON_CORRUPT;
        // Opened as the base's run opens it: while input comes and the
        // engine has not answered.
        for (int i = 0; i < 4096 && ctx->status->status == IME_STEP_NEED_INPUT && !ctx->status->decoder &&
                        ctx->status->state == 0;
             ++i) {
            const std::uint32_t before = ctx->status->status;
            mo_decode_open(ctx, 0);
            if (before == ctx->status->status && !ctx->fragment && !CM_Source_IsEOF(source)) break;
        }
        if (ctx->status->decoder && ctx->status->state == 1) {
            // The slices of the decode, up to its first complete picture.
            for (long runs = 0; runs < 10000000 && ctx->status; ++runs) {
                const MO_DecodeResult r = mo_decode_run(ctx, 0, params);
                if (r.status == IME_STEP_IMAGE || r.status == IME_STEP_FRAME || r.status == IME_STEP_LAST_FRAME) {
                    done = true;
                    break;
                }
                if (r.status == IME_STEP_FAILED) {
                    *reason = r.detail;
                    break;
                }
                if (r.status != IME_STEP_SLICE && r.status != IME_STEP_STOPPED && r.status != IME_STEP_DONE) break;
            }
        } else if (ctx->status->status == IME_STEP_FAILED) {
            *reason = ctx->status->detail;
        }
    }
    mo_decode_ctx_free(ctx);
    ooc_send0(source, OOC_DELETE);
    return done;
}

OocWord ImageRender(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Record(o, id, a1, a2, a3);
    ImageMediaObject* m = I(o);
    LockGDIContext* c = m->base.locked_context;
    const auto* area = reinterpret_cast<const LGC_AREA*>(a2);
    if (!c || !area) return 0;
    ooc_send1(c, LGC_RELEASE_BUFFER, LGC_RELEASE_ALL);
    if (area->width == 0 || area->height == 0) return 0;  // an empty area: nothing to render
    auto* bitmap = reinterpret_cast<GDI_DISPLAY*>(ooc_send2(c, LGC_NEW_BUFFER, a2, 255));
    bool fail_now;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        fail_now = g_fail_decode;
        g_fail_decode = false;
    }
    std::uint32_t reason = IME_REASON_NO_MEMORY;
    bool decoded = false;
    if (!fail_now && bitmap && m->data && m->width && m->height) {
        std::vector<std::uint8_t> pixels(gdi_bitmap_size(bitmap->type, m->width, m->height), 0);
        GDI_DISPLAY picture{pixels.data(), 0, 0, m->width, m->height, bitmap->type};
        decoded = Decode(m, &picture, &reason);
        if (decoded) {
            GDI_CONTEXT whole = gdi_default_context;
            whole.clip_x = whole.clip_y = 0;
            whole.clip_width = static_cast<std::int16_t>(bitmap->width);
            whole.clip_height = static_cast<std::int16_t>(bitmap->height);
            gdi_copy_area(&picture, bitmap, &whole, 0, 0, static_cast<std::int16_t>(m->width),
                          static_cast<std::int16_t>(m->height), 0, 0);
            std::lock_guard<std::mutex> lock(g_mutex);
            ++g_decodes;
        }
    }
    if (!decoded && bitmap) ooc_send1(c, LGC_RELEASE_BUFFER, ooc_ptr(bitmap));
    if (!decoded && m->base.client)
        ooc_send(m->base.client, MO_NOTIFY, MO_REPORT_ERROR, 0, reason == IME_REASON_NO_MEMORY ? 1 : 0);
    return 0;
}

const OocEvent kImageEvents[] = {
    {MO_ACCEPT_SOURCE, ImageFormat},  {OOC_CONSTRUCT, ImageConstruct}, {OOC_FINALIZE, ImageFinalize},
    {MO_SET_ATTRIBUTE, ImageChained}, {MO_ADD_CLIENT, ImageChained},   {MO_START, ImageStart},
    {MO_GET_PROPERTY, ImageProperty}, {MO_DRAW, ImageRender},        {0, nullptr},
};

}  // namespace

const OocClass StandinPicture_Class = {&StandinPicture_Class, &MediaObject_Class, kImageEvents, 8,
                                        sizeof(ImageMediaObject), "Zivov Ovuvud UVOD"};

void mo_standin_notify(void* object, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    ImageMediaObject* m = I(object);
    if (m && m->base.client) ooc_send(m->base.client, event, a1, a2, a3);
}
int mo_standin_decodes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_decodes;
}
int mo_standin_image_objects_live() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_image_live;
}
void mo_standin_fail_next_decode() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_fail_decode = true;
}
void mo_standin_image_factory(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_image_factory = on;
}

void* ImageObjectFor(std::uint32_t* kind, const CM_SourceId* id) {
    CM_Source* source = CM_Source_Create(id);
    if (!source) return nullptr;
    const OocWord type = ooc_send1(const_cast<OocClass*>(&StandinPicture_Class), MO_ACCEPT_SOURCE, ooc_ptr(source));
    void* object = nullptr;
    if (type > MO_TYPE_FORMAT_BASE)
        object = ooc_new(&StandinPicture_Class, nullptr, ooc_ptr(source), type);
    if (!object) {
        ooc_send0(source, OOC_DELETE);
        return nullptr;
    }
    if (kind) *kind = static_cast<std::uint32_t>(type);
    Record(object, 0, reinterpret_cast<OocWord>(id), static_cast<OocWord>(type), 0);
    return object;
}
