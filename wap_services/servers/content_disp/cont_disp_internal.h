// What the dispatcher's own files share.
#pragma once

#include <cstdint>

#include "cont_disp.h"

// Makes the content source of a dispatch (records 5, 14, 9, 15 and, with a
// name, 0), parks it and sends CONT_DISP_DISPATCH_REQ from `client`. True
// when it went out: `data` then belongs to the source (freed with
// RZ_Mem_Free). False: nothing is taken.
bool ContDisp_SendContent(void* client, std::uint8_t transactionId, const char* mimeType,
                          const std::uint8_t* binaryType, std::uint8_t binaryTypeLength, std::uint16_t headerLength,
                          const std::uint8_t* headers, std::uint32_t dataLength, std::uint8_t* data,
                          const RZ_Ucs2* name, std::uint16_t charset, std::uint8_t statusByte);
