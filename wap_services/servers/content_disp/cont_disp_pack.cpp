// The messages of resource 0x49: packers, unpackers and the records of a
// dispatched content source.
#include <cstring>

#include "cont_disp_internal.h"

const char CONTDISP_BANNER[35] = "R740 Content Dispatcher, rev 1.0.0";

std::uint32_t ContDisp_MaskOf(const char*) { return CONTDISP_DEFAULT_MASK; }
void ContDisp_ReleaseBlock(SimWord) {}
void ContDisp_ReleaseBinaryType(SimWord) {}
void ContDisp_ReleaseHeaders(SimWord) {}
std::uint8_t* ContDisp_PackSubscribeReq(const ContDispTypeReq*) { return nullptr; }
std::uint8_t* ContDisp_PackDynSubscribeReq(const ContDispTypeReq*) { return nullptr; }
std::uint8_t* ContDisp_PackIsSupportedReq(const ContDispTypeReq*) { return nullptr; }
std::uint8_t* ContDisp_PackUnsubscribeReq(const ContDispTypeReq*) { return nullptr; }
std::uint8_t* ContDisp_PackDynUnsubscribeReq(const ContDispTypeReq*) { return nullptr; }
std::uint8_t* ContDisp_PackDispatchReq(const ContDispDispatchReqRec*) { return nullptr; }
std::uint8_t* ContDisp_PackDispatchIndResp(const ContDispStatusMsg*) { return nullptr; }
bool ContDisp_UnpackStatusMsg(const std::uint8_t*, ContDispStatusMsg*) { return false; }
bool ContDisp_UnpackTypeStatusInd(const std::uint8_t*, ContDispTypeStatusInd*) { return false; }
std::uint8_t* ContDisp_PackExtDispatchReq(const ContDispExtDispatchReqRec*) { return nullptr; }
std::uint8_t* ContDisp_PackExtFragmentReq(const ContDispExtFragmentRec*) { return nullptr; }
bool ContDisp_UnpackExtAnswer(const std::uint8_t*, ContDispExtAnswer*) { return false; }
bool ContDisp_SendReq(void*, std::uint8_t*) { return false; }
bool ContDisp_SendContent(void*, std::uint8_t, const char*, const std::uint8_t*, std::uint8_t, std::uint16_t,
                          const std::uint8_t*, std::uint32_t, std::uint8_t*, const RZ_Ucs2*, std::uint16_t,
                          std::uint8_t) {
    return false;
}
