#include "cm_connlayer.h"
#include "wap_common.h"

namespace {
void* Duplicate(void* object) { return ooc_as<void>(ooc_send0(object, CL_DUPLICATE)); }
}  // namespace

void wap_ref_clear(WapRef* ref) {
    ref->object = nullptr;
    ref->flags = 0;
}

void wap_ref_set(WapRef* ref, void* object) {
    ref->object = object;
    ref->flags = 0;
}

void wap_ref_set_locked(WapRef* ref, void* object) {
    ref->object = object;
    ref->flags = WAP_REF_LOCKED;
}

void wap_ref_lock(WapRef* ref) {
    if (ref->object && !(ref->flags & WAP_REF_LOCKED)) ref->object = Duplicate(ref->object);
    ref->flags |= WAP_REF_LOCKED;
}

void wap_ref_unlock(WapRef* ref) {
    if (ref->object && (ref->flags & WAP_REF_LOCKED)) ooc_send0(ref->object, CL_RELEASE);
    ref->flags &= static_cast<std::uint8_t>(~WAP_REF_LOCKED);
    ref->object = nullptr;
}

void wap_ref_release(WapRef* ref) { wap_ref_unlock(ref); }

void wap_ref_move(WapRef* dst, WapRef* src) {
    if (dst == src) return;
    wap_ref_unlock(dst);
    *dst = *src;
    wap_ref_clear(src);
}

void wap_ref_copy(WapRef* dst, const WapRef* src) {
    if (dst == src) return;
    wap_ref_unlock(dst);
    *dst = *src;
    if (dst->object && (dst->flags & WAP_REF_LOCKED)) dst->object = Duplicate(dst->object);
}
