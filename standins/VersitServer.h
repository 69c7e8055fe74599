// Stand-in for the versit server (resource 0x5D): it records the objects
// it is sent and answers as a test sets. Its vCard messages are those of
// pb_entry_data.h: a vCard to parse (6) is answered by 0x5D07 with the
// parsed cards as field sequences; a card to send (1) by 0x5D02 with a
// status and, when accepted, the result indication 0x5D03 to its
// subscribers (transaction 100, delivered); a cancel (8) by 0x5D09; an answer to a received card (5) is
// recorded; a received card is announced with the indication 0x5D04 as a
// test says. A vCalendar request (message 45, PbCard_PackRaw) is answered
// by 0x5D2C with a status. A calendar note to send (0x20, the vCalendar
// messages' note with transport block) is recorded as unpacked and answered
// by 0x5D29 with a status and, when accepted, the result indication 0x5D2A
// to its subscribers (the request's transaction); a cancel of the send
// (0x2F) by 0x5D30 with status 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pb_entry.h"
#include "pb_entry_data.h"

constexpr std::uint8_t VERSIT_SERVER_RESOURCE = 0x5D;
// The object the name service gives for the resource.
constexpr std::uint16_t VERSIT_SERVER_OBJECT = 0x2D;

constexpr std::uint8_t VCS_VCARD_PARSE_REQ = PB_ENTRY_DATA_VCARD;  // 6
constexpr std::uint8_t VCS_VCARD_PARSED = PB_ENTRY_DATA_PARSED;     // 7
constexpr std::uint8_t VCS_VCALENDAR_REQ = 45;
constexpr std::uint8_t VCS_VCALENDAR_DONE = 0x2C;
constexpr std::uint8_t VCS_VCALENDAR_STATUS = 0x2E;
constexpr std::uint16_t VCS_KEY_VCARD_PARSED = PB_ENTRY_DATA_KEY_PARSED;  // 0x5D07
constexpr std::uint16_t VCS_KEY_VCALENDAR_DONE = 0x5D2C;
constexpr std::uint16_t VCS_KEY_VCALENDAR_STATUS = 0x5D2E;

// 0x5D2C and 0x5D2E: {transaction, id, status (0 handled)}.
constexpr std::uint32_t VCS_VCALENDAR_MSG_SIZE = 3;

// Creates and registers the server in the running task; null when it could
// not be registered.
void* versit_server_standin_create(std::uint16_t object);
void versit_server_standin_delete();

// ---- Test view ----
struct VersitCard {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::uint8_t>> numbers;  // text, number type
    std::vector<std::pair<std::u16string, std::uint8_t>> texts;    // text, text type
};
// The answer to vCard requests: a status (non-zero: not parsed) and the
// cards. Default: status 0, no card.
void versit_server_standin_vcard_answer(std::uint8_t status, const std::vector<VersitCard>& cards);
// The status of vCalendar answers (default 0) and whether they come as
// 0x5D2E instead of 0x5D2C.
void versit_server_standin_vcalendar_answer(std::uint8_t status, bool asStatus = false);
// The status of the answer 0x5D02 to a card to send (default 0: accepted,
// followed by the indication 0x5D03 delivered).
void versit_server_standin_send_answer(std::uint8_t status);
// Sends the indication 0x5D04 of a received card (transaction 1, receive
// mode 0, part count 1) with the card's field sequence (the test's); to be
// called in the server's task. False when it could not be packed.
bool versit_server_standin_card_received(kmf_sb_node* card);
// ---- Test view of the business card reception ----
// As versit_server_standin_card_received with the receive mode (head byte
// 2) and the transaction id of the test's.
bool versit_server_standin_card_received_as(kmf_sb_node* card, std::uint8_t mode, std::uint8_t tid);
// The answers 5 to received cards seen so far: {transaction id, status}.
std::vector<std::pair<std::uint8_t, std::uint8_t>> versit_server_standin_received_answers();
// ---- End of the business card reception's test view ----
// The requests seen: the message id and, for a vCard to parse and a
// vCalendar, the object's bytes, for other ids the whole payload.
struct VersitRequestSeen {
    std::uint8_t id;
    std::string data;
};
std::vector<VersitRequestSeen> versit_server_standin_requests();
void versit_server_standin_reset();

// ---- Test view: the result of a card sent ----
// Whether the indication 0x5D03 follows an accepted card at once (default)
// and the status it carries (default 0 delivered, 1 failed). Held back, a
// test sends it with versit_server_standin_send_result_now (in the
// server's task; false when it could not be packed).
void versit_server_standin_send_result(bool at_once, std::uint8_t status);
bool versit_server_standin_send_result_now(std::uint8_t status);
// ---- End of the test view of the result ----

// ---- Test view: calendar notes sent (0x20) ----
// A note as the stand-in unpacked it: the fixed part's fields, the texts,
// and the transport block of its kind.
struct VersitNoteSeen {
    std::uint8_t tid = 0;
    std::uint8_t id = 0;
    std::uint8_t transport = 0;  // byte 2: 0 infrared, 1 text message, 2 existing link
    std::uint8_t noteClass = 0;  // byte 3
    std::int32_t alarm = 0;      // minutes before the start, -1 none
    std::uint32_t category = 0;  // the icon value
    std::uint32_t alarmTone = 0;
    std::uint16_t startYear = 0;
    std::uint8_t startMonth = 0, startDay = 0, startHour = 0, startMinute = 0;
    std::uint16_t endYear = 0;
    std::uint8_t endMonth = 0, endDay = 0, endHour = 0, endMinute = 0;
    std::uint16_t repeat = 0;
    std::uint16_t birthYear = 0;
    std::uint8_t priority = 0;
    std::uint8_t todoStatus = 0;
    std::uint8_t extra = 0;      // byte 39
    std::uint8_t blockFlag = 0;  // byte 40
    std::uint16_t noteType = 0;
    std::u16string text1, subject, number;
    // The short-message block: the number (the message centre's, up to its
    // terminator, 20 units at most), the recipient's length in bytes and
    // the recipient.
    bool sms = false;
    std::u16string centre;
    std::uint8_t recipientLength = 0;
    std::u16string recipient;
    // The link block.
    bool link = false;
    std::uint8_t linkDevice = 0, linkObject = 0;
    // The payload as received.
    std::string payload;
};
// The notes seen since the last reset, in order.
std::vector<VersitNoteSeen> versit_server_standin_notes();
// The status of the answer 0x5D29 (default 0: accepted).
void versit_server_standin_note_answer(std::uint8_t status);
// Whether the indication 0x5D2A follows an accepted note at once (default)
// and the result it carries (default 0 sent, 1 failed). Held back, a test
// sends it with versit_server_standin_note_result_now (in the server's
// task, with the last note's transaction; false when it could not be
// packed).
void versit_server_standin_note_result(bool at_once, std::uint8_t status);
bool versit_server_standin_note_result_now(std::uint8_t status);
// ---- End of the test view of calendar notes ----

// ---- Test view: calendar objects received ----
// Sends the indication 0x2C of a received calendar object (the note
// without block: the record as the test filled it, packed here) to the
// subscribers; to be called in the server's task. False when it could not
// be packed.
struct SrvvcsNoteReply;
bool versit_server_standin_object_received(const SrvvcsNoteReply* object);
// The statuses of the acknowledgements 0x2B seen since the last reset, in
// order (2 taken, 3 refused).
std::vector<std::uint8_t> versit_server_standin_object_answers();
// ---- End of the test view of calendar objects received ----
