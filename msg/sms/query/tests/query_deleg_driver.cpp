/*
 * Finds the editing query by scanning the UI task's objects and plays its panel or its owner. The
 * other functions start from Open(), so each call scans again and no pointer is kept between
 * calls. With no query editing they return null, an empty string or false.
 */
#include "query_deleg_driver.h"

#include "cm_commgr.h"
#include "zn.h"

namespace query_driver {

query_delegApplication* Open() {
    // The UI task's dynamic objects.
    for (std::uint16_t o = 246; o <= 295; ++o) {
        void* d = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, o));
        if (!d) continue;
        // The proxy test comes first, so the class and the mode are read only from a real
        // delegate. One that is fetching or finished is passed over.
        const bool found = !CL_IsProxy(d) && ooc_class_of(d) == &query_delegApplication_Class &&
                           static_cast<query_delegApplication*>(d)->mode == QUERY_EDITING;
        ooc_send0(d, CL_RELEASE);
        if (found) return static_cast<query_delegApplication*>(d);
    }
    return nullptr;
}

const QueryParams* Params() {
    const query_delegApplication* q = Open();
    return q ? q->params : nullptr;
}

std::u16string Text() {
    const query_delegApplication* q = Open();
    if (!q || !q->text) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(q->text));
}

bool Accept(const std::u16string& text) {
    query_delegApplication* q = Open();
    if (!q) return false;
    // The answer reaches the owner inside the send, so a local copy keeps the characters steady
    // even if the owner changes `text`.
    const std::u16string copy = text;
    ooc_send(q, PANELAPP_NOTIFIED, QUERY_NTF_ACCEPT, ooc_ptr(copy.c_str()), 0);
    return true;
}

bool Cancel(OocWord reason) {
    if (reason != QUERY_BACK && reason != QUERY_LEFT && reason != QUERY_CANCELLED) return false;
    query_delegApplication* q = Open();
    if (!q) return false;
    // Reason 3 goes to the delegate as its own event; 1 and 2 arrive as panel notifications 0x9D
    // and 0x9C.
    if (reason == QUERY_CANCELLED) ooc_send0(q, QUERY_DELEG_CLOSE);
    else ooc_send(q, PANELAPP_NOTIFIED, reason == QUERY_BACK ? QUERY_NTF_BACK : QUERY_NTF_LEFT, 0, 0);
    return true;
}

}  // namespace query_driver
