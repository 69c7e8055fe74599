// Routines the window tests run inside the phone through the RPC gateway.
// They live apart from the window test: the hardware simulation's headers
// and Qt's keywords do not mix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavo_rpc.h"

// The test picture, 12-bit RGB 4:4:4: eight colour bars (rows 0 to 63) over
// four 16-step ramps of red, green, blue and grey (16 rows each). The
// goldens' script draws the same.
std::uint16_t TestPicture(int x, int y);

// Draws the test picture into the graphics library's screen buffer and
// flushes it.
std::uint16_t DrawAndFlush(KavoNOS_RPCMsg*);
// Detects the panel, renders the screen buffer into the colour LCD
// simulation's refresh message and refreshes.
std::uint16_t DetectRenderRefresh(KavoNOS_RPCMsg*);
// Installs the keyboard server's interrupt handlers and enables the keypad
// interrupt.
std::uint16_t InstallKeyHandler(KavoNOS_RPCMsg*);
// 1 while a key pressed on the matrix now cannot be missed: a key is held
// (the server scans the matrix again every 10 ticks), or the keypad
// interrupt is enabled and no notice waits for its scan. (A scan masks the
// interrupt and acknowledges it at its end: a key pressed during the scan,
// after its column was read, is lost when nothing is held.)
std::uint16_t KeypadReady(KavoNOS_RPCMsg*);
// Scans the key matrix: the scan code when exactly one key is down, 0x100
// plus the count otherwise, 0xFFFF when the key status of the keyboard
// interface was left unacknowledged.
std::uint16_t ScanKeys(KavoNOS_RPCMsg*);
// Does nothing: a round trip through the phone.
std::uint16_t Nothing(KavoNOS_RPCMsg*);
// Posts the UI task an event it ignores, which makes it run an update cycle.
std::uint16_t PostIgnoredUiEvent(KavoNOS_RPCMsg*);
// How far the card's information has reached the idle screen. Bit 0 once
// the SIM server has sent the indication that the card's information is
// read: the server is ready, it has taken the end of the card's start-up
// job (the card identity is known then; the indication goes out just
// before) and has sent what it held back (until the phone's start is
// complete it holds a copy of that indication back). Bit 1 while the
// operator name application waits for no answer (after that indication it
// reads the card's services and the names again and redraws the name
// lines).
constexpr std::uint16_t kCardInformationSent = 1;
constexpr std::uint16_t kOperatorNamesIdle = 2;
std::uint16_t CardInformationShown(KavoNOS_RPCMsg*);

// The panel server's update cycles and flushes so far.
unsigned long UiUpdateCycles();
unsigned long UiFlushes();
// The panel server's last drawn rectangle, as x,y WxH.
std::string UiLastDrawn();

// The call server's indications a test subscriber has heard so far, each
// {transaction, message id, ...} (any thread but the phone's; the first call
// subscribes).
std::vector<std::vector<std::uint8_t>> InCallHeard();
// Presses and releases a function key of the simulated network; false when
// its port could not be written.
bool NetworkKey(unsigned key);
// In the phone: whether the call server takes calls (no restriction left:
// the SIM has told it its fixed-dialling state; the network gives service).
std::uint16_t CallServerReady(KavoNOS_RPCMsg*);
