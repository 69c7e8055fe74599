#include "ooc.h"

#include <cstring>

#include "host/fatal.h"
#include "os_mem.h"

namespace {

OocWord NoOp(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocHandler Search(const OocClass* cls, std::uint16_t id) {
    for (; cls; cls = cls->super) {
        for (const OocEvent* e = cls->events; e && e->id != 0; ++e) {
            if (e->id == id) return e->handler;
        }
    }
    return nullptr;
}

const OocClass* CheckedClass(const void* obj) {
    HOST_ASSERT(obj != nullptr && "pObj != (void *) 0");
    const OocClass* cls = ooc_class_of(obj);
    HOST_ASSERT(cls == cls->classSelf && "myDesc==myDesc->classSelf");
    return cls;
}

OocWord Object_IsKindOf(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    for (const OocClass* c = ooc_class_of(obj); c; c = c->super) {
        if (ooc_ptr(c) == a1) return 1;
    }
    return 0;
}

OocWord Object_FindMethod(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return reinterpret_cast<OocWord>(Search(ooc_class_of(obj), static_cast<std::uint16_t>(a1)));
}

OocWord Object_GetClass(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(ooc_class_of(obj)); }

OocWord Object_New(void* desc, std::uint16_t, OocWord memory, OocWord a2, OocWord a3) {
    auto* cls = static_cast<const OocClass*>(desc);
    void* obj = memory ? reinterpret_cast<void*>(memory) : os_block_alloc(cls->size);
    if (!obj) return 0;
    // A fresh block holds whatever its last owner left; constructors set only
    // the fields they know, so the rest starts at zero.
    if (!memory) std::memset(obj, 0, cls->size);
    static_cast<OocObject*>(obj)->cls = cls->classSelf;
    ooc_send(obj, OOC_CONSTRUCT, memory, a2, a3);
    return ooc_ptr(obj);
}

OocWord Object_Construct(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(obj); }

OocWord Object_Delete(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send0(obj, OOC_FINALIZE);
    os_block_dealloc(obj);
    return 0;
}

OocWord Object_Finalize(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kObjectEvents[] = {
    {OOC_IS_KIND_OF, Object_IsKindOf}, {OOC_FIND_METHOD, Object_FindMethod}, {OOC_GET_CLASS, Object_GetClass},
    {OOC_NEW, Object_New},             {OOC_CONSTRUCT, Object_Construct},    {OOC_DELETE, Object_Delete},
    {OOC_FINALIZE, Object_Finalize},   {0, nullptr},
};

}  // namespace

const OocClass Object_Class = {&Object_Class, nullptr, kObjectEvents, 0, sizeof(OocObject), "Object (abstract)"};

OocHandler ooc_method_find(const void* obj, std::uint16_t id) {
    const OocClass* cls = CheckedClass(obj);
    if (OocHandler h = Search(cls, id)) return h;
    if (OocHandler h = Search(cls, OOC_DEFAULT)) return h;
    return NoOp;
}

OocWord ooc_send(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_method_find(obj, id)(obj, id, a1, a2, a3);
}

OocWord ooc_send_super(const OocClass* cls, void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocClass* super = cls->super;
    if (!super) return 0;
    return ooc_method_find(super, id)(obj, id, a1, a2, a3);
}
