// Routines the SIM toolkit's SMS and alpha scenarios run inside the phone
// through the RPC gateway: what the SMS server (resource 0x02) on the
// booted phone has been asked, the answer it gives next, and the card's
// reply to call control.
#pragma once

#include <cstdint>
#include <vector>

#include "kavo_rpc.h"

// Each pair: a routine to run in the phone (InPhone) and what it read or
// what it uses, kept for any thread.

// Reads the payloads of the send requests (0x02) the SMS server has taken
// so far.
std::uint16_t ReadSmsRequests(KavoNOS_RPCMsg*);
std::vector<std::vector<std::uint8_t>> SmsRequestsRead();
// Makes the SMS server's next send request fail with the cause kind and
// cause set (its answer's sub-block 12 {12, 4, kind, cause}).
void SmsFailureSet(std::uint8_t kind, std::uint8_t cause);
std::uint16_t ApplySmsFailure(KavoNOS_RPCMsg*);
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
