// The media object factory: opens the content source of a content id and
// makes the media object of the class that takes it.
#include "MO_base.h"
#include "SimTrace.h"
#include "mo_objects.h"

namespace {

// The status byte a content source of a file system folder carries.
constexpr std::uint8_t kFolderSource = 0x82;

// The classes asked in turn for a source that is not a folder.
const OocClass* const kClassTable[] = {
    &SoundMediaObject_Class,
    &ZivovOvuvudUVOD_Class,
    nullptr,
};

OocWord Query(const OocClass* cls, CM_Source* source, std::uint32_t type_code) {
    return ooc_send2(const_cast<OocClass*>(cls), MO_ACCEPT_SOURCE, ooc_ptr(source), static_cast<OocWord>(type_code));
}

// The new object owns the source from now on.
void* Make(const OocClass* cls, CM_Source* source, std::uint32_t type_code) {
    return ooc_new(cls, nullptr, ooc_ptr(source), static_cast<OocWord>(type_code));
}

// The class table's object for a source, which it takes.
void* FromTable(std::uint32_t type_code, CM_Source* source) {
    bool not_yet = false;
    for (const OocClass* const* cls = kClassTable; *cls; ++cls) {
        const auto answer = static_cast<std::uint32_t>(Query(*cls, source, type_code));
        if (answer == MO_TYPE_NONE) continue;
        if (answer == MO_TYPE_NOT_YET) {
            not_yet = true;
            continue;
        }
        // The class's own type code, not the caller's.
        return Make(*cls, source, answer);
    }
    return Make(not_yet ? &MediaObjectUnRec_Class : &MediaObjectUnSup_Class, source, type_code);
}

// The object for an open source; null, the source left to the caller, when
// no class takes it.
void* ForSource(std::uint32_t type_code, CM_Source* source) {
    if (CM_Source_GetStatus(source) != kFolderSource) return FromTable(type_code, source);
    const auto answer = static_cast<std::uint32_t>(Query(&MediaObjectFolder_Class, source, type_code));
    if (answer == MO_TYPE_FOLDER) return Make(&MediaObjectFolder_Class, source, type_code);
    if (answer == MO_TYPE_NONE) return Make(&MediaObjectUnSup_Class, source, type_code);
    SimTraceWritef("media objects: folder query answered %u, no object", static_cast<unsigned>(answer));
    return nullptr;
}

// The factory of inner objects (MO_CREATE_INNER): the base opens the source
// and deletes it when no object comes back.
void* InnerObject(std::uint32_t* type_code, const void* source) {
    if (!source) return nullptr;
    return ForSource(type_code ? *type_code : MO_TYPE_NONE, static_cast<CM_Source*>(const_cast<void*>(source)));
}

const bool kInnerFactory = [] {
    mo_inner_factory_set(InnerObject);
    return true;
}();

}  // namespace

void* MO_find_class_for_source(std::uint32_t type_code, CM_Source* source) {
    void* object = FromTable(type_code, source);
    if (!object && source) ooc_send0(source, OOC_DELETE);
    return object;
}

void* MO_create_for_source(std::uint32_t type_code, const CM_SourceId* id) {
    (void)kInnerFactory;
    // A content id of no known category opens no source.
    CM_Source* source = nullptr;
    if (id && id->category < CM_SOURCE_LAST) source = CM_Source_Create(id);
    if (!source) return Make(&MediaObjectUnSup_Class, nullptr, type_code);
    void* object = ForSource(type_code, source);
    // No object takes the source: it is not left behind.
    if (!object) ooc_send0(source, OOC_DELETE);
    return object;
}
