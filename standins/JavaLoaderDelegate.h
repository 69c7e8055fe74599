// Stand-in for the Java loader delegate java_loader_delegate: the HTTP loads
// of MIDlets' connections over the phone's own HTTP stack. It lives in the
// Java task; the connection natives drive it with the synchronous events
// below, and it carries each load to an HTTPLoaderDelegate of its own (made
// at open, shut down at close). When a load's response or an error arrives
// it calls java_conn_wake (and java_conn_error_set first for an error).
//
// One load at a time: method, properties and body given before a load belong
// to it; a new load forgets the previous response. Every block passed either
// way comes from the HTTP loader's allocator (HTTP_Mem_Alloc, HTTP_Mem_Free).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

// Events of the natives' client layer (arguments; result).
constexpr std::uint16_t JAVA_LOADER_OPEN = 0x700F;        // reopen flag; 1
constexpr std::uint16_t JAVA_LOADER_LOAD = 0x7010;        // UCS-2 URL taken over; 1 when started
constexpr std::uint16_t JAVA_LOADER_CLOSE = 0x7011;       // -; the delegate frees itself
constexpr std::uint16_t JAVA_LOADER_METHOD = 0x7013;      // 8-bit method text ("POST", "HEAD", else GET)
constexpr std::uint16_t JAVA_LOADER_WRITE = 0x7014;       // bytes, count: appended to the request body
constexpr std::uint16_t JAVA_LOADER_TAKE_BODY = 0x7016;   // std::uint8_t** data, std::uint32_t* size
constexpr std::uint16_t JAVA_LOADER_PROPERTY = 0x7017;    // 8-bit name, 8-bit value: a request header
constexpr std::uint16_t JAVA_LOADER_STATUS = 0x7018;      // -; the HTTP status, 0 while none
constexpr std::uint16_t JAVA_LOADER_MESSAGE = 0x7019;     // -; const char* status text (the delegate's), null while none
constexpr std::uint16_t JAVA_LOADER_FIRST_HEADER = 0x701A;  // name block, value block, limit; 1 when one was given
constexpr std::uint16_t JAVA_LOADER_NEXT_HEADER = 0x701B;   // as above

// The sizes of the blocks of the header events: a name of up to `limit`
// characters, its terminator and room for a UCS-2 copy; a value of up to
// `limit` characters and its terminator.
constexpr std::uint32_t JAVA_LOADER_NAME_BLOCK = 515;
constexpr std::uint32_t JAVA_LOADER_VALUE_BLOCK = 256;
constexpr std::uint32_t JAVA_LOADER_HEADER_LIMIT = 255;

// A new delegate in the calling task, or null when it cannot be made.
void* java_loader_delegate_Create();

// Test view: what the delegates of this process sent, load by load
// (URL, method, the request's header lines, body), oldest first; the
// latest 256.
struct JavaLoaderRequestView {
    std::string url;
    std::string method;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
};
std::vector<JavaLoaderRequestView> JavaLoaderRequestsForTest();
void JavaLoaderResetForTest();
// The delegates alive now.
int JavaLoaderDelegatesForTest();
