// The chat's peers in its tests: a sender in the place of smssendApplication
// that records each plain request and answers as the test queues it, and
// recording servers on the SMS server's (0x02), the light server's (0x3A)
// and the tone server's (0x1F) resources; the SMS server's one answers each
// registration 0x06 with 0x07 and the status the test gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sms_chat_peers {

// ---- The sender ----
struct SendSeen {
    std::uint8_t set, show_notes, use_set_pid, ask_recipient, no_status_report, no_store, no_reply_path;
    std::u16string number, text;
};
void sender_reset();
void sender_busy(bool busy);
// The answer to the next start (its outcome); a start without one waits
// for sender_answer.
void sender_queue(std::uint16_t outcome);
bool sender_answer(std::uint16_t outcome);  // UI task
std::vector<SendSeen> sender_starts();

// ---- The servers ----
constexpr std::uint16_t kSmsServerObject = 0x50, kLightObject = 0x2B, kToneObject = 0x4A;
// In the UI task, once per phone.
void servers_install();
// Forgets them before a new phone.
void servers_forget();
struct Seen {
    std::uint8_t resource;
    std::vector<std::uint8_t> bytes;
};
// Every message that reached them, in order.
std::vector<Seen> servers_seen();
void servers_reset();
// The status of the answers to the next registrations, in order (0 once
// none is queued); a hold keeps the next one unanswered.
void registration_queue(std::uint8_t status);
void registration_hold(bool hold);
// To the chat (object number `chat`), from the SMS server, in the UI task:
// a message of resource 0x02.
void server_send(std::uint16_t chat, const std::vector<std::uint8_t>& bytes);

}  // namespace sms_chat_peers
