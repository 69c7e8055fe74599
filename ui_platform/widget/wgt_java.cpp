// JavaWidget and its endpoint JavaExec.
#include "wgt_java.h"

#include <cstring>

#include "SimTrace.h"
#include "border_api.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_server.h"
#include "uilayout.h"

namespace {

constexpr std::uint32_t kVisibilityGroup = 1;
constexpr std::uint16_t kZoneLayouts[4] = {978, 978, 826, 824};

const AttrWord kJavaDefaults[] = {3, attr_long(ATTR_JAVA_LAUNCH), 0};

JavaWidget* J(void* o) { return static_cast<JavaWidget*>(o); }

// KMF fields are big-endian.
constexpr auto Get16 = ps_get16;
constexpr auto Get32 = ps_get32;
void Put16(std::uint8_t* p, std::uint32_t v) { ps_put16(p, static_cast<std::uint16_t>(v)); }
constexpr auto Put32 = ps_put32;

// ---- JavaExec ----

void ExecFree(JavaExec* e) {
    CM_ComMgr_Unregister(e);
    ooc_send0(e, OOC_DELETE);
}

// A message of the id with 16- and 32-bit fields (sizes 2 or 4), to the
// Java server.
struct Field {
    std::uint8_t size;
    std::uint32_t value;
};
void ExecSend(JavaExec* e, std::uint8_t tid, std::uint8_t id, std::initializer_list<Field> fields) {
    std::uint32_t n = 2;
    for (const Field& f : fields) n += f.size;
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return;
    m[0] = tid;
    m[1] = id;
    std::uint8_t* at = m + 2;
    for (const Field& f : fields) {
        if (f.size == 2) Put16(at, f.value);
        else Put32(at, f.value);
        at += f.size;
    }
    CM_ComMgr_SendToAddress(JAVA_SERVER_ADDRESS, e, JAVA_RESOURCE, m);
}

void ExecSendStart(JavaExec* e, const JAVA_LAUNCH& launch) {
    std::uint8_t* m = CM_KMFMes_Alloc(12);
    if (!m) return;
    std::memset(m, 0, 12);
    m[0] = 1;
    m[1] = 0x01;
    Put16(m + 2, launch.midlet);
    Put32(m + 4, launch.suite);
    CM_ComMgr_SendToAddress(JAVA_SERVER_ADDRESS, e, JAVA_RESOURCE, m);
}

// Only the Java server speaks to the endpoint, and only in messages that
// hold what their id reads.
OocWord ExecMessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* e = static_cast<JavaExec*>(o);
    auto* m = reinterpret_cast<std::uint8_t*>(a2);
    if (!m) return 0;
    const auto* h = reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(m));
    const std::uint32_t n = kmf_payload_available(m);
    if (zn_sender(h) != JAVA_SERVER_ADDRESS || zn_resource(h) != JAVA_RESOURCE) {
        SimTraceWrite("java: message from another sender dropped\n");
        CM_KMFMes_Free(m);
        return 0;
    }
    if (!JavaWidget_MessageFits(m, n)) {
        SimTraceWrite("java: message shorter than its fields dropped\n");
        CM_KMFMes_Free(m);
        return 0;
    }
    // A refused start begins no run, so no end report follows: the
    // endpoint may go as soon as the widget lets it.
    if (m[1] == 0x81 && Get32(m + 4) != 0) e->run_ended = 1;
    if (m[1] == 0xA1 && Get32(m + 4) == 0) {
        ExecSend(e, 0, 0x0A, {{2, Get16(m + 2)}});
        e->run_ended = 1;
        if (e->released) {
            ExecFree(e);
            CM_KMFMes_Free(m);
            return 0;
        }
    }
    if (e->callback) e->callback(e->owner, m);
    else CM_KMFMes_Free(m);
    return 0;
}

const OocEvent kExecEvents[] = {{CL_MESSAGE_IN, ExecMessageIn}, {0, nullptr}};

// ---- JavaWidget ----

void Notify(void* o, std::uint16_t code, OocWord a = 0, OocWord b = 0) { CoreWidget_Report(o, code, a, b); }

void Send(JavaWidget* w, std::uint8_t id, std::initializer_list<Field> fields) {
    if (w->exec) ExecSend(w->exec, 1, id, fields);
}

void ReadZones(JavaWidget* w) {
    const std::uint16_t zone = w->base.core.zone;
    for (unsigned i = 0; i < 4; ++i) {
        w->zones[i] = JAVA_ZONE{0, 0, 0, 0};
        UILAYOUT_ITER* it = uilayout_iter_new(1);
        if (!it) continue;
        UILAYOUT_ZONE_REC rec{};
        if (uilayout_open(it, kZoneLayouts[i]) && uilayout_find_zone(it, zone, &rec))
            w->zones[i] = JAVA_ZONE{rec.x, rec.y, rec.width, rec.height};
        uilayout_iter_free(it);
    }
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    DrawableWidget_ConstructFrom(&JavaWidget_Class.base, o, reinterpret_cast<const PANEL_CHILD_ENTRY*>(a2),
                                 reinterpret_cast<const PANEL_CREATION*>(a3));
    vis_register(o, kVisibilityGroup);
    JavaWidget* w = J(o);
    const OocWord launch = CoreWidget_GetWord(o, ATTR_JAVA_LAUNCH);
    w->launch = launch == ATTR_MISSING ? nullptr : reinterpret_cast<const JAVA_LAUNCH*>(launch);
    w->state = JAVA_CREATED;
    w->exec = nullptr;
    w->display = 0;
    w->instance = 0;
    std::memset(w->labels, 0, sizeof w->labels);
    std::memset(w->status, 0, sizeof w->status);
    ReadZones(w);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    JavaWidget* w = J(o);
    JavaExec_Release(&w->exec);
    java_display_destroy(&w->display);
    vis_unregister(o, kVisibilityGroup);
    return ooc_send_super(&JavaWidget_Class.base, o, id, a1, a2, a3);
}

void Fail(JavaWidget* w, OocWord error) {
    w->state = JAVA_ENDED;
    Notify(w, JAVA_NOTE_FAILED, error);
    Notify(w, JAVA_NOTE_ENDED);
}

void MessageCallback(void* owner, std::uint8_t* m) { JavaWidget_HandleMessage(owner, m); }

OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    JavaWidget* w = J(o);
    if (w->state == JAVA_CREATED) {
        // Without a launch record or an endpoint nothing can start.
        if (!w->launch || !(w->exec = JavaExec_Create(o, MessageCallback))) {
            Fail(w, 0);
            return a1;
        }
        w->state = JAVA_START_SENT;
        ExecSendStart(w->exec, *w->launch);
        Notify(w, JAVA_NOTE_START_SENT);
        return a1;
    }
    if (w->state == JAVA_RUNNING || w->state == JAVA_SHOWN) {
        if (java_display_set_param(w->display, 1) == 0) {
            if (w->state == JAVA_SHOWN) Send(w, 0x09, {{2, w->instance}});
            else w->state = JAVA_SHOWN;
        }
        java_display_refresh(w->display);
    }
    return a1;
}

void Background(JavaWidget* w) {
    if (w->state >= JAVA_DISPLAY_STARTED && java_display_set_param(w->display, 0) == 1)
        Send(w, 0x08, {{2, w->instance}});
}

OocWord Visibility(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if (a1 == kVisibilityGroup && a2 == 1) Background(J(o));
    return 0;
}

OocWord Key(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    JavaWidget* w = J(o);
    w->base.core.dirty = 0;
    if (PanelServer_update_flags() == PS_UPDATE_RELAYOUT) PanelServer_update_clear(PS_UPDATE_RELAYOUT);
    if (w->state != JAVA_RUNNING && w->state != JAVA_SHOWN) return 0;
    const auto* key = reinterpret_cast<const std::uint8_t*>(a2);
    if (!key) return 0;
    std::uint16_t code;
    std::memcpy(&code, key + 2, sizeof code);
    std::int32_t midp;
    if (!JavaWidget_MapKey(code, &midp)) return 0;
    const std::uint8_t id = a1 == 0 ? 0x05 : a1 == 1 ? 0x06 : 0x07;
    Send(w, id, {{2, w->instance}, {4, static_cast<std::uint32_t>(midp)}});
    return 1;
}

OocWord Ignore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Exit(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    JavaWidget* w = J(o);
    if (a1) {
        Send(w, 0x04, {{2, w->instance}});
    } else if (w->state != JAVA_ENDED) {
        if (w->state == JAVA_SHOWN) w->state = JAVA_EXITING;
        Send(w, 0x03, {{2, w->instance}, {2, static_cast<std::uint32_t>(a2 & 0xFFFF)}});
    }
    return 0;
}

// The texts of a state report, each byte widened to a code unit; null when
// there is no memory.
std::uint16_t* Widen(const std::uint8_t* text, std::uint32_t n) {
    auto* t = static_cast<std::uint16_t*>(os_block_alloc((n + 1) * 2));
    if (!t) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i) t[i] = text[i];
    t[n] = 0;
    return t;
}

struct Notes {
    struct {
        std::uint16_t code;
        OocWord a, b;
    } note[2];
    unsigned count = 0;
    void add(std::uint16_t code, OocWord a = 0, OocWord b = 0) {
        if (count < 2) note[count++] = {code, a, b};
    }
};

void AddTexts(Notes& out, const std::uint8_t* m) {
    const std::uint32_t n = Get32(m + 16), k = Get32(m + 20);
    std::uint16_t* t1 = Widen(m + 24, n);
    std::uint16_t* t2 = Widen(m + 24 + n, k);
    out.add(JAVA_NOTE_EXIT_TEXTS, ooc_ptr(t1), ooc_ptr(t2));
}

void StateReport(JavaWidget* w, const std::uint8_t* m, Notes& out) {
    switch (Get32(m + 4)) {
        case 1:
            // A repeated notice: nothing new (and a shown widget stays shown).
            if (w->state == JAVA_RUNNING || w->state == JAVA_SHOWN) break;
            w->state = JAVA_RUNNING;
            out.add(JAVA_NOTE_STARTED);
            out.add(JAVA_NOTE_INDICATORS, 1, 1);
            break;
        case 2:
            if (w->state < JAVA_RUNNING) out.add(JAVA_NOTE_STARTED);
            java_display_set_param(w->display, 0);
            w->state = JAVA_EXITING;
            if (Get32(m + 8) == 1) out.add(JAVA_NOTE_EXIT_CODE, Get32(m + 12));
            else AddTexts(out, m);
            break;
        case 0:
            w->state = JAVA_ENDED;
            if (Get32(m + 8) == 2) AddTexts(out, m);
            out.add(JAVA_NOTE_ENDED);
            break;
        default: break;
    }
}

void CopyText(std::uint16_t* to, const std::uint8_t* from, std::uint32_t length) {
    std::memcpy(to, from, length * 2);
    to[length] = 0;
}

const OocEvent kJavaEvents[] = {{OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize}, {WGT_DRAW, Draw},
                                {JAVA_KEY, Key},             {JAVA_IGNORE, Ignore},   {WGT_VISIBILITY, Visibility},
                                {JAVA_EXIT, Exit},           {0, nullptr}};

}  // namespace

bool JavaWidget_MapKey(std::uint16_t key, std::int32_t* midp) {
    if (key == 35 || key == 42 || (key >= 48 && key <= 57)) {
        *midp = key;
        return true;
    }
    struct Row {
        std::uint16_t key;
        std::int32_t midp;
    };
    static constexpr Row kRows[] = {{0xE003, -6}, {0xE004, -7}, {0xE005, -10}, {0xE007, -1},
                                    {0xE008, -2}, {0xE00C, -5}, {0xE00D, -3},  {0xE00E, -4}};
    for (const Row& r : kRows) {
        if (r.key == key) {
            *midp = r.midp;
            return true;
        }
    }
    return false;
}

bool JavaWidget_MessageFits(const std::uint8_t* m, std::uint32_t n) {
    if (n < 2) return false;
    switch (m[1]) {
        case 0x81: return n >= 12;
        case 0x82: case 0x83: case 0xA3: case 0xA6: return n >= 8;
        case 0xA5: return n >= 12;
        case 0xA7: case 0xA8: return n >= 5;
        case 0xA1: {
            if (n < 8) return false;
            if (n < 24) return false;
            const std::uint64_t texts = std::uint64_t{Get32(m + 16)} + Get32(m + 20);
            return texts <= n - 24;
        }
        case 0xA2: return n >= 10 && std::uint32_t{Get16(m + 8)} * 2 <= n - 10;
        case 0xA4: return n >= 6 && std::uint32_t{Get16(m + 4)} * 2 <= n - 6;
        default: return true;
    }
}

void JavaWidget_HandleMessage(void* o, std::uint8_t* m) {
    JavaWidget* w = J(o);
    const std::uint32_t n = kmf_payload_available(m);
    const std::uint8_t id = n >= 2 ? m[1] : 0;
    Notes out;
    const bool taken = w->state < JAVA_EXITING || id == 0x83 || id == 0xA1;
    if (taken && JavaWidget_MessageFits(m, n)) {
        switch (id) {
            case 0x81:
                w->instance = Get16(m + 2);
                if (Get32(m + 4) != 0) {
                    w->state = JAVA_ENDED;
                    out.add(JAVA_NOTE_FAILED, Get32(m + 8));
                    out.add(JAVA_NOTE_ENDED);
                } else {
                    w->state = JAVA_DISPLAY_STARTED;
                    w->display = java_display_create(w->launch ? w->launch->display : 0, &w->zones[0], &w->zones[1],
                                                     &w->zones[2], &w->zones[3]);
                    Send(w, 0x02, {{2, w->instance}, {2, w->display}});
                }
                break;
            case 0x82:
                if (Get32(m + 4) != 0) {
                    w->state = JAVA_ENDED;
                    out.add(JAVA_NOTE_FAILED, 1);
                    out.add(JAVA_NOTE_ENDED);
                }
                break;
            case 0x83:
                if (Get32(m + 4) != 0) out.add(JAVA_NOTE_EXIT_REFUSED);
                else w->state = JAVA_EXITING;
                break;
            case 0xA1: StateReport(w, m, out); break;
            case 0xA2: {
                std::uint32_t index = Get32(m + 4);
                if (index > 2) index = 2;
                std::uint32_t length = Get16(m + 8);
                if (length > 16) length = 16;
                CopyText(w->labels[index], m + 10, length);
                out.add(JAVA_NOTE_SOFT_KEY, index, ooc_ptr(w->labels[index]));
                break;
            }
            case 0xA3:
                java_display_zone_select(w->display, Get32(m + 4));
                out.add(JAVA_NOTE_ZONE, Get32(m + 4));
                break;
            case 0xA4: {
                std::uint32_t length = Get16(m + 4);
                if (length > 32) length = 32;
                CopyText(w->status, m + 6, length);
                out.add(JAVA_NOTE_STATUS, 0, ooc_ptr(w->status));
                break;
            }
            case 0xA5: out.add(JAVA_NOTE_INDICATORS, Get32(m + 4), Get32(m + 8)); break;
            case 0xA6: out.add(JAVA_NOTE_VALUE, Get32(m + 4)); break;
            case 0xA7: out.add(m[4] == 1 ? 50 : 49); break;
            case 0xA8: out.add(m[4] == 1 ? 48 : 47); break;
            default: break;
        }
    }
    for (unsigned i = 0; i < out.count; ++i) Notify(w, out.note[i].code, out.note[i].a, out.note[i].b);
    CM_KMFMes_Free(m);
}

JavaExec* JavaExec_Create(void* owner, JavaExecCallback callback) {
    if (!owner || !callback) return nullptr;
    auto* e = static_cast<JavaExec*>(ooc_new(&JavaExec_Class, nullptr, 0, 0));
    if (!e) return nullptr;
    e->base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    e->owner = owner;
    e->callback = callback;
    e->run_ended = e->released = 0;
    if (CM_ComMgr_Register(e, 0, 0) == 0) {
        ooc_send0(e, OOC_DELETE);
        return nullptr;
    }
    CM_ComMgr_SetReady(e);
    return e;
}

void JavaExec_Release(JavaExec** exec) {
    JavaExec* e = *exec;
    *exec = nullptr;
    if (!e) return;
    e->callback = nullptr;
    e->released = 1;
    if (e->run_ended) ExecFree(e);
}

const OocClass JavaExec_Class = {&JavaExec_Class, &ConnLayer_Class, kExecEvents, 1, sizeof(JavaExec), "JavaExec"};
const WidgetClass JavaWidget_Class = {
    {&JavaWidget_Class.base, &DrawableWidget_Class.base, kJavaEvents, 7, sizeof(JavaWidget), "JavaWidget"},
    kJavaDefaults, Draw, 0, 4, DrawableWidget_styles};
