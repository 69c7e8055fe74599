// The value of a property that libicalvcal's reader gives, as UTF-8 bytes
// ("" for none or another value type). Include after libicalvcal's vcc.h.
#pragma once

#include <string>

namespace versit_test {

inline std::string Value(VObject* o) {
    if (!o) return {};
    switch (vObjectValueType(o)) {
        case VCVT_STRINGZ: return vObjectStringZValue(o) ? vObjectStringZValue(o) : "";
        case VCVT_USTRINGZ: {
            char* c = fakeCString(vObjectUStringZValue(o));
            std::string s = c ? c : "";
            deleteStr(c);
            return s;
        }
        default: return {};
    }
}

}  // namespace versit_test
