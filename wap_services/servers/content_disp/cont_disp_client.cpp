// The client calls of the content dispatcher. (Only the calls themselves
// live here: the server never needs this file.)
#include "cont_disp_internal.h"

bool ContDispDispatchIndMsg::UNPACK(const std::uint8_t*, ContDispDispatchIndMsg*) { return false; }
bool ContDisp_SubscribeReq(std::uint8_t, void*, const char*, const std::uint8_t*, std::uint8_t) { return false; }
bool ContDisp_UnsubscribeReq(std::uint8_t, void*, const char*) { return false; }
bool ContDisp_IsSupportedReq(std::uint8_t, void*, const char*, const std::uint8_t*, std::uint8_t) { return false; }
bool ContDisp_DispatchResp(void*, std::uint8_t, std::uint32_t) { return false; }
bool ContDisp_DispatchReq(void*, std::uint32_t, const char*, const std::uint8_t*, std::uint8_t, std::uint32_t,
                          const std::uint8_t*, std::uint32_t, std::uint8_t*, const RZ_Ucs2*, std::uint16_t,
                          std::uint8_t) {
    return false;
}
ContDispDispatchInd* ContDisp_UnpackDispatchInd(const std::uint8_t*) { return nullptr; }
void ContDisp_FreeDispatchInd(ContDispDispatchInd*) {}
std::uint8_t ContDisp_ContentTypeMatches(const ContDispDispatchInd*, const char*, const std::uint8_t*, std::uint8_t) {
    return 0;
}
