// Field offsets for natives that read the fields of library objects
// directly: a native looks each field up once per VM and keeps its offset.
#pragma once

#include <cstdint>
#include <cstring>

#include "vm_interface.h"

namespace eldric_api {

// The offset of the instance field `name` with `signature` in class `c`
// into `out`; false when the class is null or has no such field.
inline bool field_offset(kvm::ClassInfo* c, const char* name, const char* signature, std::uintptr_t& out) {
    const kvm::FieldRecord* r = c ? kvm::vm_field_lookup(c, kvm::vm_name_type_key_get(name, signature)) : nullptr;
    if (!r) return false;
    out = kvm::vm_field_location(r);
    return true;
}

// The 32-bit field at `offset` of `object` (an int, or a reference's word).
inline std::int32_t field_int(kvm::Ref object, std::uintptr_t offset) {
    std::int32_t v;
    std::memcpy(&v, kvm::vm_object_address(object) + offset, 4);
    return v;
}
inline void field_int_set(kvm::Ref object, std::uintptr_t offset, std::int32_t v) {
    std::memcpy(kvm::vm_object_address(object) + offset, &v, 4);
}

}  // namespace eldric_api
