/*
 * Finds the running application among object numbers 246 to 295 and plays the SMS server for it.
 * The answer is a four-byte header followed by a packed parameter set, sent straight to the
 * application while it waits for its set. Leaving the query is passed on to the query driver.
 */
#include "scnum_driver.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "cm_commgr.h"
#include "query_deleg_driver.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "zn.h"

namespace scnum_driver {

scnumApplication* Open() {
    // The UI task's dynamic objects.
    for (std::uint16_t o = 246; o <= 295; ++o) {
        void* d = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, o));
        if (!d) continue;
        const bool found = !CL_IsProxy(d) && ooc_class_of(d) == &scnumApplication_Class &&
                           static_cast<scnumApplication*>(d)->state != SCNUM_ENDED;
        // The looked-up object is released for a match too, so callers get a bare pointer without
        // a reference.
        ooc_send0(d, CL_RELEASE);
        if (found) return static_cast<scnumApplication*>(d);
    }
    return nullptr;
}

bool SetRead(const std::u16string& centre) {
    scnumApplication* a = Open();
    if (!a || a->state != SCNUM_READ_SET) return false;
    SmsParams set{};
    set.set_info = static_cast<std::uint8_t>(a->request.set);
    set.indicators = 0xFF;
    // A set bit means absent; clearing this one marks the centre number alone as present.
    if (!centre.empty()) set.indicators = static_cast<std::uint8_t>(set.indicators & ~SMS_PARAMS_NO_CENTRE);
    for (std::size_t i = 0; i < centre.size() && i + 1 < std::size(set.sc_address); ++i)
        set.sc_address[i] = centre[i];
    std::uint8_t* sb = nullptr;
    std::uint32_t length = 0;
    sms_params_build(&sb, &length, &set);
    if (!sb) return false;
    // {transaction, 0x15, status 0, one set, the sub-block}
    std::vector<std::uint8_t> answer = {0, SMS_PARAMS_READ_RESP, 0, 1};
    answer.insert(answer.end(), sb, sb + length);
    sms_buf_free(sb);
    ooc_send(a, SCNUM_SET_READ, ooc_ptr(answer.data()), answer.size(), 0);
    return true;
}

bool LeaveQuery(OocWord reason) { return query_driver::Cancel(reason); }

}  // namespace scnum_driver
