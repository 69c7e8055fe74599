// The SIM server's card data services: what the other servers ask about the
// card, answered from the upper layer's data cache once it has read the
// card's files.
//
//   SimImsi                  0x1D/0x2D IMSI; 0x3B/0xFA card identity; 0x3B/0x68 ICCID comparison
//   SimServiceTable          0x13/0x11 the service table; 0x13/other one service's test
//   SimServiceProviderName   0x21/0x2C the provider name and its display condition
//   SimPreferredLanguage     0x1F/0x2E the preferred languages (also asked by the server itself)
//   SimDataSizes             0x23/0x18..0x2B, 0x6E..0x70 record counts and lengths
//   Network                  0x19/0x2F home PLMN; 0x19/0x30 PLMN selector; 0x19/0x31 a network
//                            to the selector's top; 0x11/0x6D and 0x0F/0x6D the own number
//   NVTMem                   0x5C/0x4A read, 0x5A/0x4A write, 0x5E/0x4A clear the byte kept
//                            for the clients in record 7 of permanent memory group 117
//
// Answers carry the request's transaction id and service type; a value the
// cache does not hold gives status 0x24, a held one 0x01. A request that
// lacks a field its service reads is answered 0xFA unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"

extern const OocClass SimImsi_Class;
extern const OocClass SimServiceTable_Class;
extern const OocClass SimServiceProviderName_Class;
extern const OocClass SimPreferredLanguage_Class;
extern const OocClass SimDataSizes_Class;
extern const OocClass Network_Class;
extern const OocClass NVTMem_Class;

// The byte of NVTMem: record 7 of permanent memory group 117, one byte.
constexpr std::uint16_t SIM_SRV_NVT_RECORD = 7;
// Type of the server indication that reports an NVTMem write or clear.
constexpr std::uint8_t SIM_SRV_NVT_IND_TYPE = 0x4B;

// Installs the seven classes in their slots of the SIM server; they take
// effect at the server's next construction.
void srv_card_data_install();

// Network's requests to the upper layer: by default sim_upl_number_send
// (0x11AE, the own number written; the number and alpha copies become the
// upper layer's), sim_sync_msisdn_read (0x11AF, synchronous: the buffers are
// filled when it returns, the answer event 0x0720 follows) and
// sim_upl_network_value_send (0x11EA, a network to the PLMN selector's top:
// the code's first two bytes as the value, the first one high, and its
// third).
struct SrvCardDataUpl {
    int (*number)(std::uint16_t id, std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha) = nullptr;
    std::uint8_t (*msisdn_read)(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha) = nullptr;
    int (*network_value)(std::uint16_t value, std::uint8_t byte) = nullptr;
};
// Null, or a null member: the default.
void srv_card_data_upl_set(const SrvCardDataUpl* senders);

// The room of the own-number read's buffers (0x11AF): the number text and
// the alpha identifier as the upper layer copies it from the record (at
// most 241 bytes and two terminator bytes).
constexpr std::uint16_t SIM_SRV_OWN_NUMBER_ROOM = 49;
constexpr std::uint16_t SIM_SRV_OWN_ALPHA_ROOM = 243;

// The information of the own number list (service type 0x6D, the list the
// phonebook calls 109), in the layout of the phonebook's list information:
// 20 bytes, byte 3 the record count of the card's own number file and byte
// 4 the size of its alpha identifier (the record length less the 14 bytes
// of the number part), the other bytes 0; both 0 while the file is not
// known. Answers 1 always.
int sim_list109_info_get(std::uint8_t* out);
constexpr std::size_t SIM_LIST109_INFO_SIZE = 20;
