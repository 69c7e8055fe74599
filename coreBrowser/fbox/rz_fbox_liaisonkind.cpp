#include <array>

#include "rz_fbox_formbox.h"

namespace {

// The content handlers' liaison classes: XHTML and WML, and the classes of
// the tests of one test program (one for each kind of form box's cases).
std::array<RZ_FBox_LiaisonKind_t, 8> kinds{};

}  // namespace

void RZ_FBox_RegisterLiaisonKind(const RZ_FBox_LiaisonKind_t* kind) {
    for (RZ_FBox_LiaisonKind_t& entry : kinds)
        if (entry.liaisonClass == kind->liaisonClass || entry.liaisonClass == nullptr) {
            entry = *kind;
            return;
        }
    RZ_ASSERT(!"room for every liaison kind");
}

const RZ_FBox_LiaisonKind_t* RZ_FBox_FindLiaisonKind(RZ_FBox_FormLiaison_t* liaison) {
    if (!liaison) return nullptr;
    for (const RZ_FBox_LiaisonKind_t& entry : kinds)
        if (entry.liaisonClass && entry.liaisonClass == static_cast<const void*>(liaison->core.objClass)) return &entry;
    return nullptr;
}
