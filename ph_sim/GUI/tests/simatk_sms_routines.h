// Routines the SIM toolkit's SMS and alpha scenarios run inside the phone
// through the RPC gateway, and what they read of the SMS road: the
// SMS-SUBMITs the booted phone's SMS server handed to the simulated
// network (the 0xC8C requests SMS_TASK took), the network's result chosen
// on its command port as the PC side chooses it, and the card's reply to
// call control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavo_rpc.h"

// Each pair: a routine to run in the phone (InPhone) and what it read or
// what it uses, kept for any thread.

// Starts recording the requests SMS_TASK takes (what recorded before is
// forgotten).
void SmsNetworkWatch();
// The SMS-SUBMITs the network took so far, in order: each 0xC8C's
// service-centre address and TPDU (without their count bytes).
struct SmsSubmitted {
    std::vector<std::uint8_t> centre;
    std::vector<std::uint8_t> tpdu;
};
std::vector<SmsSubmitted> SmsSubmits();
// Steps the network's result `steps` times on the simulation's command port
// (0 to the next result, 1 to the previous for a negative count), as the
// PC side's function keys do; the name of the result in force then.
std::string SmsNetworkResultStep(int steps);
// Stores the reply set (the result byte, the length, the data objects) for
// the card to give to the next call control ENVELOPE; 1 when the card took
// it.
void CallControlReplySet(const std::vector<std::uint8_t>& reply);
std::uint16_t StoreCallControlReply(KavoNOS_RPCMsg*);
// 1 while the toolkit application shows the toolkit server's alpha
// notification (its text delegate's panel open, the notification not yet
// answered), else 0; also reads the phone's clock and the ticks left on
// the text's timer.
std::uint16_t AlphaShown(KavoNOS_RPCMsg*);
std::uint32_t AlphaTicksLeft();
// The phone's clock (ms) as the last AlphaShown read it.
std::uint32_t PhoneClockRead();
