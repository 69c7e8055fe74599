// The natives of com.velto.mid.impl.ujx.ui.gdi.Font, TextBreaker and
// com.velto.mid.impl.ujx.ui.TextDatabase.
#include "font_natives.h"

#include "ui_natives.h"
#include "vm_interface.h"

namespace eldric_ui {

const gdi_font_record* font_record_get(std::int32_t handle) {
    return static_cast<const gdi_font_record*>(
        kvm::vm_handle_get(static_cast<std::uint32_t>(handle), kvm::HandleKind::kFont));
}

std::int32_t font_handle_of(const gdi_font_record*) { return 0; }

FontFields font_fields_get(kvm::Ref) { return {}; }

void font_natives_add(Tables&) {}

}  // namespace eldric_ui
