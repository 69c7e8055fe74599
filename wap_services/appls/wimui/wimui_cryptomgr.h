// The sign-text flow: certificates of the WIM that match the request, the
// text shown, a certificate chosen, its PIN asked, the text signed by the
// WIM server, the outcome shown and the script answered. One flow at a
// time; every step runs in the UI task on WAPSecIf's events.
#pragma once

#include <cstdint>

struct WAPSecIf;
struct WimSignTextReq;

// 1: the request (copied; the record is freed here).
void wimui_cryptomgr_request(WAPSecIf* self, WimSignTextReq* request);
// 2, 5, 8 a: the WIM server's answers (their payloads; the messages stay
// the caller's, the records they point to are taken here).
void wimui_cryptomgr_cert_list(WAPSecIf* self, std::uint8_t* payload, std::uint32_t length);
void wimui_cryptomgr_pin_status(WAPSecIf* self, std::uint8_t* payload, std::uint32_t length);
void wimui_cryptomgr_signed(WAPSecIf* self, std::uint8_t* payload, std::uint32_t length);
// 3: the text viewer's result.
void wimui_cryptomgr_viewer_done(WAPSecIf* self, std::uint32_t code);
// 4: the certificate list's result (index, completion code).
void wimui_cryptomgr_list_done(WAPSecIf* self, std::uint32_t index, std::uint32_t code);
// 6: the PIN query's result.
void wimui_cryptomgr_query_done(WAPSecIf* self, std::uint32_t code);
// 7, 8 b, 9: the wait panel and the notes.
void wimui_cryptomgr_panel_opened(WAPSecIf* self);
void wimui_cryptomgr_panel_closed(WAPSecIf* self);
void wimui_cryptomgr_notified(WAPSecIf* self, std::uint32_t code);
// The PIN unblock application has reported.
void wimui_cryptomgr_unblocked(WAPSecIf* self);

// ---- Test view ----
std::uint32_t wimui_cryptomgr_sign_step();
std::uint32_t wimui_cryptomgr_dialog_state();
// The open dialogs (null when none).
void* wimui_cryptomgr_viewer();
void* wimui_cryptomgr_list();
void* wimui_cryptomgr_query();
void* wimui_cryptomgr_unblk();
