// The factory reset of the phone's own message store: every message of the
// phone and templates memories and every user folder erased by requests
// queued behind the reset; the SIM memory is kept.
#include "kmf_msg.h"
#include "sms_mem_reqs.h"
#include "sms_mem_state.h"

namespace {

constexpr std::uint8_t kResetAll = 0xFF;

OocWord Resume(void* obj) { return ooc_method_find(&SMSReq_Class, RQ_RESUME)(obj, RQ_RESUME, 0, 0, 0); }

// Starts a request of `cls` without owner: it runs after the ones before it
// and sends neither reply nor indication.
void* Unowned(const OocClass* cls) { return ooc_new(cls, nullptr, 0, 0); }

OocWord Step(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* r = static_cast<SMSFactoryResetReq*>(obj);
    if (r->kind == kResetAll) {
        if (void* erase = Unowned(&SMSMemoryEraseReq_Class)) {
            const SmsEraseRecord all{0, SMS_FOLDER_ANY, SMS_MEMORY_PHONE, SMS_MASK_ANY, SMS_FOLDER_SELECT_ANY};
            ooc_send2(erase, MRQ_START, ooc_ptr(&all), 0);
            ooc_send0(erase, RQ_RUN);
        }
        for (std::uint8_t folder = SMS_FOLDER_USER_FIRST; folder <= SMS_FOLDER_USER_LAST; ++folder) {
            if (void* erase = Unowned(&SMSFolderEraseReq_Class)) {
                ooc_send1(erase, MRQ_START, folder);
                ooc_send0(erase, RQ_RUN);
            }
        }
        SmsMemErasedInd ind{};
        ind.id = SMS_MEM_ERASED_IND;
        ind.memory = SMS_MEMORY_PHONE;
        sms_memory_ind_send_bytes(reinterpret_cast<const std::uint8_t*>(&ind), sizeof ind);
    }
    r->req.state = RQ_STATE_DONE;
    return Resume(obj);
}

const OocEvent kResetEvents[] = {{RQ_STEP, Step}, {0, nullptr}};

// The handler keeps the kind of the indication (its byte 2) and frees it;
// it sends no reply.
OocWord HMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a1);
    auto* r = reinterpret_cast<SMSFactoryResetReq*>(sms_reqh_request(obj));
    r->kind = m && kmf_payload_available(m) >= 3 ? m[2] : 0;
    return ooc_method_find(&SMSKMFReqH_Class.cls, RQH_MESSAGE)(obj, RQH_MESSAGE, a1, 0, 0);
}

OocWord HCompleted(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send0(obj, OOC_DELETE);
    return 0;
}

const OocEvent kResetHEvents[] = {{RQH_MESSAGE, HMessage}, {RQ_COMPLETED, HCompleted}, {0, nullptr}};

}  // namespace

const OocClass SMSFactoryResetReq_Class = {&SMSFactoryResetReq_Class, &SMSReq_Class, kResetEvents, 1,
                                           sizeof(SMSFactoryResetReq), "SMSFactoryResetReq"};
const SmsReqHClass SMSKMFFactoryResetReqH_Class = {
    {&SMSKMFFactoryResetReqH_Class.cls, &SMSKMFReqH_Class.cls, kResetHEvents, 2, sizeof(SMSKMFReqH),
     "SMSKMFFactoryResetReqH"},
    &SMSFactoryResetReq_Class};
