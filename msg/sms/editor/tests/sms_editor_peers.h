// The editor's peers in its tests: a sender in the place of
// smssendApplication that records each request and answers as the test
// queues it, and a recording SMS server on resource 0x02 that answers the
// set count and set reads from a table the test gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sms_editor_peers {

// ---- The sender ----
struct SendSeen {
    std::uint16_t event;  // 0x86C1 or 0x86C2
    std::uint8_t set, show_notes, use_set_pid, set_chosen, ask_recipient, no_store, no_reply_path;
    std::u16string number, text, centre;
    std::uint16_t picture_width = 0, picture_height = 0;
};
void sender_reset();
void sender_busy(bool busy);
// Answers for the next starts, in order (outcome, failure class); a start
// without a queued answer waits for sender_answer.
void sender_queue(std::uint16_t outcome, std::uint16_t klass = 0);
bool sender_answer(std::uint16_t outcome, std::uint16_t klass = 0);  // UI task
std::vector<SendSeen> sender_starts();
int sender_alive();

// ---- The SMS server ----
struct SetEntry {
    std::uint8_t pid;
    std::u16string name;
};
// Object 0x50 on resource 0x02, in the UI task; once per phone.
void server_install();
void server_reset(std::uint8_t count_status, std::uint8_t count, std::vector<SetEntry> sets);
// The requests that reached it: message id and the set byte (0x14).
struct ServerSeen {
    std::uint8_t id, set;
};
std::vector<ServerSeen> server_requests();
constexpr std::uint16_t kServerObject = 0x50;
// Forgets the server before a new phone.
void server_forget();

}  // namespace sms_editor_peers
