// Content sources: a producer appends data fragments, one consumer reads,
// peeks, takes fragments or seeks, and is told by a one-shot callback when
// data or the end of the data has arrived.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"

constexpr std::uint8_t CM_SOURCE_ACTIVE = 0;
constexpr std::uint8_t CM_SOURCE_IDLE = 2;
constexpr std::uint8_t CM_SOURCE_PASSIVE = 3;
constexpr std::uint8_t CM_SOURCE_CLOSING = 4;
constexpr std::uint8_t CM_SOURCE_EOF = 5;
constexpr std::uint32_t CM_SOURCE_LAST = 15;
constexpr std::uint32_t CM_SOURCE_PARKED = 14;
constexpr std::uint32_t CM_SOURCE_NONE = 0xFFFF;
constexpr std::uint32_t CM_SOURCE_UNKNOWN = 0xFFFFFFFFu;  // positions and lengths

constexpr std::uint16_t CM_SOURCE_GET_REQUEST = 0xC018;
constexpr std::uint16_t CM_SOURCE_SET_REQUEST = 0xC019;

struct CM_Fragment;
using CM_FragmentRelease = void (*)(CM_Fragment* fragment);

struct CM_Fragment {
    CM_Fragment* next;
    const std::uint8_t* data;
    std::uint32_t position;  // stream position of the first byte
    std::uint32_t length;
    std::uint32_t offset;    // of the first byte in data
    std::uint32_t read;      // bytes consumed
    CM_FragmentRelease release;
};

struct CM_SourceId {
    std::uint32_t number;
    std::uint32_t category;
};

// A keyed parameter of a source. The record given with CM_SOURCE_SET_REQUEST
// has the same form; its link is not read. The duplicate function is kept
// with the record for the classes that copy parameters.
struct CM_Request {
    std::uint32_t key;
    SimWord data;
    CM_Request* link;
    SimWord (*duplicate)(SimWord data);
    void (*release)(SimWord data);
};

struct CM_Source;
using CM_SourceNotify = void (*)(SimWord consumer_data);

struct CM_Source {
    ConnLayer cl;
    CM_Fragment* tail;  // the tail's next is the head
    CM_Request* requests;
    CM_SourceNotify notify;
    int (*producer_cb)(SimWord producer_data);
    SimWord producer_data;
    SimWord consumer_data;
    void* prod_appl;
    std::uint32_t queued;
    std::uint16_t nb_of_fragments;
    std::uint8_t lock;
    std::uint8_t status;
    CM_SourceId id;
    std::uint32_t write_pos;
    std::uint32_t start_pos;
    std::uint32_t total_length;
    std::uint32_t pending_read;  // CM_SOURCE_UNKNOWN: none
    int (*data_wanted)(CM_Source* self);
    int (*data_written)(CM_Source* self);
    int (*restart)(CM_Source* self, std::uint32_t position);
};

extern const OocClass CM_Source_Class;

CM_Fragment* CM_Fragment_Init(CM_Fragment* memory, const std::uint8_t* data, std::uint32_t length,
                              std::uint32_t offset, CM_FragmentRelease release);
// A fragment over a KMF message's payload bytes [offset, offset + length).
CM_Fragment* CM_Fragment_FromMessage(std::uint8_t* payload, std::uint32_t offset, std::uint32_t length);
void CM_Fragment_Dealloc(CM_Fragment* f);
const std::uint8_t* CM_Fragment_Read(CM_Fragment* f, std::uint32_t n, std::uint32_t* count);
int CM_Fragment_Seek(CM_Fragment* f, std::uint32_t position);

// Construction: "new" with a2 = lock semaphore id, a3 = pointer to the id.
inline CM_Source* CM_Source_New(void* memory, std::uint8_t lock, const CM_SourceId* id) {
    return static_cast<CM_Source*>(ooc_new(&CM_Source_Class, memory, lock, ooc_ptr(id)));
}
std::uint32_t CM_Source_Read(CM_Source* s, void* destination, std::uint32_t n);
std::uint32_t CM_Source_Peek(CM_Source* s, void* destination, std::uint32_t n);
CM_Fragment* CM_Source_GetFragment(CM_Source* s);
CM_Fragment* CM_Source_PeekFragment(CM_Source* s);
int CM_Source_Seek(CM_Source* s, std::uint32_t position);
int CM_Source_Start(CM_Source* s, SimWord consumer_data, CM_SourceNotify notify);
bool CM_Source_IsEOF(const CM_Source* s);
std::uint8_t CM_Source_GetStatus(const CM_Source* s);
void CM_Source_SetStatus(CM_Source* s, std::uint8_t status);
std::uint32_t CM_Source_GetLength(const CM_Source* s);
void CM_Source_SetLength(CM_Source* s, std::uint32_t length);
void CM_Source_SetStartPos(CM_Source* s, std::uint32_t position);
void CM_Source_Flush(CM_Source* s);
std::uint8_t CM_Source_Write(CM_Source* s, CM_Fragment* f);
void CM_Source_EndOfData(CM_Source* s);
// Closes the source for its consumer; `done` (consumer_data) runs once the
// producer has ended the data (at once when it already has).
void CM_Source_Close(CM_Source* s, SimWord consumer_data, CM_SourceNotify done);
void CM_Source_PostRequest(CM_Source* s, std::uint32_t key, SimWord data);
// The value under the key as the source's class keeps it (CM_SOURCE_GET_REQUEST).
SimWord CM_Source_GetRequest(CM_Source* s, std::uint32_t key);

void CM_Source_RegisterCategory(std::uint32_t category, const OocClass* cls);
CM_Source* CM_Source_Create(const CM_SourceId* id);
const CM_SourceId* CM_Source_Park(CM_Source* s);
// Test seam: frees the (empty) parked table before phone memory is set up anew.
void CM_Source_ParkedTableFree();

// The optional producer object of a source: it registers with a dynamic
// object number, asks the source's producer callback for data on 0xE102 and
// deletes itself on 0xE103.
struct CM_Source_Producer {
    ConnLayer cl;
    CM_Source* source;
    std::uint16_t address;
};
extern const OocClass CM_Source_Producer_Class;
// Makes the producer of `s` (stored as its prod_appl).
CM_Source_Producer* CM_Source_MakeProducer(CM_Source* s);
void CM_Source_SetProducer(CM_Source* s, int (*callback)(SimWord producer_data), SimWord producer_data);
