// The SIM toolkit on the booted phone: the window's phone on its registered
// idle screen with the toolkit application registered, the card's APDUs
// captured into the scratch folder (tshark reads the capture), proactive
// commands queued on the simulated card as a function key's script would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "UIView.h"

namespace simatk_window {

using Bytes = std::vector<std::uint8_t>;

// Starts the capture, waits for the registered idle screen and for the
// toolkit application registered and idle, the UI task at rest. A failed
// step is recorded as the test's (CHECK_THAT).
PhoneView* ToolkitUp();

// Queues `command` (D0 ...) on the card from inside the phone; false when
// the card refused it.
bool Queue(const Bytes& command);

// The capture file.
std::string CaptureFile();
// The APDUs of the capture in order: the header, the data, SW1 SW2.
std::vector<Bytes> Apdus();
// The data of the APDUs with instruction `ins` (0x14 TERMINAL RESPONSE,
// 0xC2 ENVELOPE) in order.
std::vector<Bytes> DataOf(std::uint8_t ins);
// Keeps the window handling events until the capture holds at least
// `count` APDUs with `ins` (a minute at most); their data.
std::vector<Bytes> UntilData(std::uint8_t ins, std::size_t count);
// The comprehension TLVs of a BER-TLV `object` the card got (an ENVELOPE's
// data: tag, length, then the TLVs) decoded by tshark's etsi_cat, whose
// gsm_sim does not hand an ENVELOPE's data on: each TLV one packet of a
// capture of exported PDUs for the etsi_cat dissector (in the scratch
// folder); the `fields` of each packet in order. None when tshark did not
// run or the object's lengths do not add up.
std::optional<std::vector<std::vector<std::string>>> EtsiCatFields(const Bytes& object,
                                                                   const std::vector<std::string>& fields);

// The ticks left of the time-out timer running on the toolkit
// application's open dialog panel (0 when none runs), read inside the phone.
unsigned DialogTimeOutTicks();
// Steps that timer to its end from inside the phone (the panel then reports
// the time-out to the application itself); false when none runs.
bool ExpireDialogTimeOut();
// The phone's kernel tick count (5 ms ticks), its low 16 bits.
std::uint16_t PhoneTicks();
// Whether the toolkit application has a panel open or opening.
bool ToolkitPanelOpen();
// The toolkit application's state (255 without an application).
unsigned ToolkitState();
// Text of `b` in hex, for failure messages.
std::string Hex(const Bytes& b);

}  // namespace simatk_window
