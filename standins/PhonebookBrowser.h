// Stand-in for the phonebook browser (mbrApplication): a caller creates it
// (null while another runs), starts it with 0x9871 and its start record,
// may cancel it with 0x9870, and gets the answer 0x9877 with an answer
// record it owns from then on. Here a test scripts the answers: one queued
// answer is sent at once when the browser starts, else the browser waits
// for mbr_standin_answer (run in the UI task). A cancel answers at once
// with the cancel answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kmf_params.h"
#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t MBR_CANCEL_REQ = 0x9870;
constexpr std::uint16_t MBR_START_REQ = 0x9871;
constexpr std::uint16_t MBR_ANSWER = 0x9877;

// The start record, kept by the caller until the answer.
struct MbrStartReq {
    std::uint8_t browse_kind;
    std::uint32_t browse_value1;
    std::uint8_t browse_byte;
    std::uint32_t browse_value2;
    std::uint32_t number_flag;      // 1: numbers are sub-blocks of id 8
    std::uint8_t one;               // always 1
    const ucs2_char* browse_values[3];  // title, list text, soft key (text ids or strings)
    std::uint32_t zero1;
    void* contact_block;            // the contact to return to, or null
    std::uint32_t zero2;
    std::uint32_t reserved[4];
    std::uint32_t browse_flag;
    std::uint8_t start_kind;        // both 0 when returning to a contact
    std::uint16_t start_value;
};

// The answer, owned by the receiver (a memory block, as are the data
// sequence and the contact block it refers to).
struct MbrAnswer {
    std::uint32_t error_status;     // non-zero: failure
    std::uint32_t kind;             // 0 to 3
    std::uint32_t error_code;
    std::uint8_t drop_data;
    std::uint32_t unused;
    kmf_sb_node* data;              // the contact data sequence, or null
    void* contact_block;
};

void* mbr_standin_create(OocWord object, void* caller);

// ---- Test script ----
struct MbrScripted {
    std::uint32_t error_status, kind, error_code;
    std::uint8_t drop_data;
    // Numbers of the contact: sub-block id (8 or 11) and index byte, or
    // its name (7, the index byte unused); no data at all when `with_data`
    // is false.
    bool with_data;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> numbers;
    // Their texts (UCS-2, zero-terminated after the index and its byte
    // length); numbers beyond the list have none.
    std::vector<std::u16string> texts;
    std::uint16_t seq_value;
    std::uint8_t seq_byte;
};
void mbr_standin_reset();
void mbr_standin_busy(bool busy);             // create returns null while set
void mbr_standin_queue(const MbrScripted& a); // answered at the next start
bool mbr_standin_answer(const MbrScripted& a);  // to the running browser's caller; UI task
std::vector<MbrStartReq> mbr_standin_starts();
unsigned mbr_standin_cancels();
bool mbr_standin_running();
unsigned mbr_standin_refused();  // creations refused while busy
// A contact data sequence as the browser makes it.
kmf_sb_node* mbr_standin_data(const MbrScripted& a);
