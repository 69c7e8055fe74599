// The small media objects: "Media Object UnSup" for content no class takes,
// "Media Object Folder" for a folder of the file system and "Media Object
// UnRec" for content too short to recognise yet, which waits for more data,
// runs the factory again and then passes its client's requests on to the
// object the factory made.
#include <cstring>

#include "MO_base.h"
#include "fs.h"
#include "mo_objects.h"
#include "os_mem.h"

namespace {

// Icons by class: the normal one and the one while property 2 is non-zero.
constexpr std::uint32_t kIconUnknown = 0x8000008A;
constexpr std::uint32_t kIconUnknownMarked = 0x8000008C;
constexpr std::uint32_t kIconFolder = 0x8000007B;
constexpr std::uint32_t kIconFolderMarked = 0x8000008D;

constexpr std::uint32_t kPropertyMarked = 2;
// Told to the client of an unsupported object when it attaches.
constexpr OocWord kNoteUnsupported = 291;
constexpr std::uint32_t kNoVerb = 0xFFFFFFFFu;

MediaObject* M(void* o) { return static_cast<MediaObject*>(o); }

OocWord Construct(const OocClass* cls, void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3,
                  std::uint32_t icon) {
    ooc_send_super(cls, o, id, a1, a2, a3);
    MediaObject* m = M(o);
    m->icon_id = icon;
    m->self_drawing = 1;
    return ooc_ptr(o);
}

OocWord SetProperty(const OocClass* cls, void* o, std::uint16_t id, OocWord tag, OocWord value, OocWord a3,
                    std::uint32_t normal, std::uint32_t marked) {
    if (static_cast<std::uint32_t>(tag) == kPropertyMarked)
        M(o)->icon_id = static_cast<std::uint32_t>(value) != 0 ? marked : normal;
    return ooc_send_super(cls, o, id, tag, value, a3);
}

// The base's verbs after an entry without a default verb; no list when the
// base has none.
OocWord Verbs(const OocClass* cls, void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto** out = reinterpret_cast<MO_VERB**>(a1);
    if (out) *out = nullptr;
    MO_VERB* base = nullptr;
    const auto n = static_cast<std::uint32_t>(ooc_send_super(cls, o, id, ooc_ptr(&base), a2, a3));
    if (n == 0 || !base) {
        if (base) os_block_dealloc(base);
        return 0;
    }
    if (!out) {
        os_block_dealloc(base);
        return n;
    }
    auto* list = static_cast<MO_VERB*>(os_block_alloc((n + 1) * sizeof(MO_VERB)));
    if (!list) {
        os_block_dealloc(base);
        return 0;
    }
    list[0] = MO_VERB{kNoVerb, 0};
    std::memcpy(list + 1, base, n * sizeof(MO_VERB));
    os_block_dealloc(base);
    *out = list;
    return n;
}

// ---- "Media Object UnSup" ----

OocWord UnSupConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return Construct(&MediaObjectUnSup_Class, o, id, a1, a2, a3, kIconUnknown);
}
OocWord UnSupQuery(void*, std::uint16_t, OocWord, OocWord, OocWord) { return MO_TYPE_UNSUPPORTED; }
OocWord UnSupVerbs(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return Verbs(&MediaObjectUnSup_Class, o, id, a1, a2, a3);
}
OocWord UnSupSetProperty(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return SetProperty(&MediaObjectUnSup_Class, o, id, a1, a2, a3, kIconUnknown, kIconUnknownMarked);
}
OocWord UnSupAddClient(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MediaObjectUnSup_Class, o, id, a1, a2, a3);
    MediaObject* m = M(o);
    if (a1 && m->client == reinterpret_cast<void*>(a1)) ooc_send(m->client, MO_NOTIFY, kNoteUnsupported, 0, 0);
    return 0;
}

const OocEvent kUnSupEvents[] = {
    {OOC_CONSTRUCT, UnSupConstruct}, {MO_ACCEPT_SOURCE, UnSupQuery}, {MO_GET_VERBS, UnSupVerbs},
    {MO_SET_PROPERTY, UnSupSetProperty}, {MO_ADD_CLIENT, UnSupAddClient}, {0, nullptr},
};

// ---- "Media Object Folder" ----

OocWord FolderConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return Construct(&MediaObjectFolder_Class, o, id, a1, a2, a3, kIconFolder);
}

// 13 for a source on a file system entry whose entry record says folder.
OocWord FolderQuery(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* source = reinterpret_cast<const CM_Source*>(a1);
    if (!source || source->id.category != 1) return MO_TYPE_NONE;
    void* block = nullptr;
    std::uint32_t size = 0;
    const std::uint8_t read = fs_record_read(static_cast<fs_id>(source->id.number), FS_RECORD_ENTRY, &block, &size);
    bool folder = false;
    if (read == FS_OK && block && size >= offsetof(fs_entry, type) + sizeof(std::uint32_t)) {
        std::uint32_t type = 0;
        std::memcpy(&type, static_cast<const std::uint8_t*>(block) + offsetof(fs_entry, type), sizeof type);
        folder = type == FS_TYPE_FOLDER;
    }
    if (block) fs_free(block);
    return folder ? MO_TYPE_FOLDER : MO_TYPE_NONE;
}
OocWord FolderVerbs(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return Verbs(&MediaObjectFolder_Class, o, id, a1, a2, a3);
}
OocWord FolderSetProperty(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return SetProperty(&MediaObjectFolder_Class, o, id, a1, a2, a3, kIconFolder, kIconFolderMarked);
}

const OocEvent kFolderEvents[] = {
    {OOC_CONSTRUCT, FolderConstruct}, {MO_ACCEPT_SOURCE, FolderQuery}, {MO_GET_VERBS, FolderVerbs},
    {MO_SET_PROPERTY, FolderSetProperty}, {0, nullptr},
};

// ---- "Media Object UnRec" ----

void DataArrived(SimWord consumer);

void WaitForData(MediaObject* m) {
    if (m->source) CM_Source_Start(m->source, ooc_ptr(m), DataArrived);
}

// More of the content has arrived: the factory has another look at it.
void DataArrived(SimWord consumer) {
    MediaObject* m = M(reinterpret_cast<void*>(consumer));
    if (!m->source || m->inner) return;
    const CM_SourceId parked = *CM_Source_Park(m->source);
    // The factory takes the parked source back; when it makes no object the
    // source is gone.
    auto* made = M(MO_create_for_source(m->type_code, &parked));
    if (!made) {
        m->source = nullptr;
        return;
    }
    if (ooc_class_of(made) == &MediaObjectUnRec_Class) {
        // Still too short: the source comes back here, and this object waits on.
        CM_Source* source = made->source;
        made->source = nullptr;
        if (source) source->notify = nullptr;  // the new object's wait
        ooc_send0(made, OOC_DELETE);
        m->source = source;
        WaitForData(m);
        return;
    }
    m->inner = made;
    made->client = m->client;
    ooc_send2(made, MO_SET_ATTRIBUTE, MO_ATTR_CONTEXT, ooc_ptr(m->locked_context));
    m->source = nullptr;  // the new object's now
}

OocWord UnRecConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Construct(&MediaObjectUnRec_Class, o, id, a1, a2, a3, kIconUnknown);
    WaitForData(M(o));
    return ooc_ptr(o);
}
OocWord UnRecQuery(void*, std::uint16_t, OocWord, OocWord, OocWord) { return MO_TYPE_NOT_YET; }
OocWord UnRecVerbs(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return Verbs(&MediaObjectUnRec_Class, o, id, a1, a2, a3);
}
OocWord UnRecSetProperty(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return SetProperty(&MediaObjectUnRec_Class, o, id, a1, a2, a3, kIconUnknown, kIconUnknownMarked);
}
// To the object the factory made once there is one, else the base's.
OocWord UnRecForward(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MediaObject* m = M(o);
    if (m->inner) return ooc_send(m->inner, id, a1, a2, a3);
    return ooc_send_super(&MediaObjectUnRec_Class, o, id, a1, a2, a3);
}

const OocEvent kUnRecEvents[] = {
    {OOC_CONSTRUCT, UnRecConstruct},
    {MO_ACCEPT_SOURCE, UnRecQuery},
    {MO_GET_VERBS, UnRecVerbs},
    {MO_SET_PROPERTY, UnRecSetProperty},
    {MO_DRAW, UnRecForward},
    {MO_START, UnRecForward},
    {MO_STOP, UnRecForward},
    {MO_SET_ATTRIBUTE, UnRecForward},
    {MO_INPUT, UnRecForward},
    {MO_ADD_CLIENT, UnRecForward},
    {MO_REMOVE_CLIENT, UnRecForward},
    {MO_DO_VERB, UnRecForward},
    {MO_QUERY, UnRecForward},
    {MO_GET_CONTENT_FLAG, UnRecForward},
    {MO_GET_DETAILS, UnRecForward},
    {MO_GET_PROPERTY, UnRecForward},
    {MO_SET_PROPERTIES, UnRecForward},
    {0xC009, UnRecForward},
    {0, nullptr},
};

}  // namespace

const OocClass MediaObjectUnSup_Class = {&MediaObjectUnSup_Class, &MediaObject_Class, kUnSupEvents, 5,
                                         sizeof(MediaObject), "Media Object UnSup"};
const OocClass MediaObjectFolder_Class = {&MediaObjectFolder_Class, &MediaObject_Class, kFolderEvents, 4,
                                          sizeof(MediaObject), "Media Object Folder"};
const OocClass MediaObjectUnRec_Class = {&MediaObjectUnRec_Class, &MediaObject_Class, kUnRecEvents, 18,
                                         sizeof(MediaObject), "Media Object UnRec"};
