// Routines the SIM toolkit's call scenarios run inside the phone: what the
// network simulation is handed for a call of the phone, the toolkit
// application's SET UP CALL state, the USSD dialog stand-in and the SS
// module's record, the phone's own clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavo_rpc.h"

// A call set-up the network simulation was handed: the number's digits,
// its presentation (0 network default, 1 shown, 2 withheld), the network
// call type, and the phone's time then (ms).
struct NetworkSetup {
    std::string number;
    std::uint8_t presentation = 0;
    std::uint8_t call_type = 0;
    std::uint32_t at_ms = 0;
};

// In the phone: the call server's network operations wrapped so that each
// set-up is recorded before it goes to the simulation, and the DTMF
// sender's tone starts likewise.
std::uint16_t WatchCallSetups(KavoNOS_RPCMsg*);
// The set-ups recorded so far (any thread).
std::vector<NetworkSetup> NetworkSetups();

// A DTMF tone the call server asked of the network: its digit, the digits
// the DTMF sender had been given so far, and the phone's time then (ms).
struct NetworkTone {
    char digit = 0;
    std::string given;
    std::uint32_t at_ms = 0;
};
// The tones recorded so far (any thread); WatchCallSetups records them too.
std::vector<NetworkTone> NetworkTones();

// An indication the call server sent its subscribers (the toolkit
// application among them): its message id and the phone's time then (ms).
// WatchCallSetups records them too.
struct CallIndication {
    std::uint8_t id = 0;
    std::uint32_t at_ms = 0;
};
// The indications recorded so far (any thread).
std::vector<CallIndication> CallIndications();

// The phone's clock in ms (any thread).
std::uint32_t PhoneMs();

// In the phone: the ticks left of the call server's guard of a network
// release (0 when none runs).
std::uint16_t ReleaseGuardTicks(KavoNOS_RPCMsg*);
// In the phone: steps the guard of the network release to its end; 0 when
// it could not be stepped (see StepDurationInTheRedialWait).
std::uint16_t StepReleaseGuard(KavoNOS_RPCMsg*);
// In the phone, while the application waits to redial (state 29, its
// steps not done): steps SET UP CALL's duration timer to its end. The UI
// task's framework timer list that holds it has its time moved on to the
// timer's end (the list's other timers keep their distances to it) and the
// UI task hands out the expiry itself, as the list's own OS timer would.
// 1 when stepped; 0 outside the wait or when the timer is not the next of
// its list to expire.
std::uint16_t StepDurationInTheRedialWait(KavoNOS_RPCMsg*);
// In the phone: the application's redial wait read at once, its state in
// the high byte and the steps of the wait done (0 to 100) in the low one.
std::uint16_t RedialWaitState(KavoNOS_RPCMsg*);

// In the phone: the time left of SET UP CALL's duration in ms (capped at
// 0xFFFE), 0 when it has run out; 0xFFFF without a duration timer.
std::uint16_t CallDurationLeft(KavoNOS_RPCMsg*);

// In the phone: 1 while the USSD dialogue runs with its text viewer shown,
// else 0; the dialogue's start record (the string sent and its coding
// scheme) and the text shown are kept for UssdSeen.
std::uint16_t UssdViewerShown(KavoNOS_RPCMsg*);
// In the phone: 1 while a USSD dialogue exists.
std::uint16_t UssdDialogueExists(KavoNOS_RPCMsg*);
// What UssdViewerShown last saw (any thread).
struct UssdDialogueSeen {
    bool seen = false;
    std::string text;
    std::uint8_t dcs = 0;
    std::string shown;
};
UssdDialogueSeen UssdSeen();

// The SS requests the SS server took to the network so far, one for each
// answer of the network: the key of its kind (0x0601 an SS request, with the
// result's operation and SS code or the error code; 0x0605 USSD, with the
// answer's coding scheme) (any thread).
struct SsRequestServed {
    std::uint16_t key = 0;
    std::vector<std::uint8_t> bytes;
};
std::vector<SsRequestServed> SsRequestsServed();
