// The response parser: turns the bytes of HTTP responses, arriving in blocks
// of any size, into events for the transaction they belong to (status line,
// header block, body parts, end of message, more bytes needed, error). Every
// phase keeps its place between blocks; one parser serves all transactions
// and keeps one parse state per transaction with bytes in progress.
//
// Body framing follows the status, the method and the headers: no body for
// 1xx, 204 and 304 responses and for answers to HEAD, else chunked coding,
// else a Content-Length, else until the connection closes. Body parts are
// pointers into the block being parsed: no body byte is copied (the data of
// several chunks in one block are moved together in place).
#pragma once

#include <cstdint>

#include "http_header_parser.h"
#include "http_list.h"
#include "http_mem.h"

struct HttpCoreTrans;

// Parse results.
inline constexpr std::uint32_t HTTP_PARSE_DONE = 1;
inline constexpr std::uint32_t HTTP_PARSE_MORE = 100;
inline constexpr std::uint32_t HTTP_PARSE_BAD_STATUS_LINE = 102;  // malformed or longer than 2048 bytes
inline constexpr std::uint32_t HTTP_PARSE_BAD_CHUNK = 0;          // malformed chunk framing
inline constexpr std::uint32_t HTTP_PARSE_BAD_LENGTH = 0;         // a Content-Length that frames nothing
inline constexpr std::uint32_t HTTP_PARSE_NO_MEMORY = 3;

inline constexpr std::uint32_t HTTP_STATUS_LINE_MAX = 2048;
inline constexpr std::uint32_t HTTP_CHUNK_SIZE_LINE_MAX = 1024;

// The handlers of a parser; any slot may be empty. A status-line, headers or
// body handler that returns other than 1 stops the run with its result.
struct HttpRespHandlers {
    std::uint32_t (*begin)(HttpCoreTrans* trans);
    // Takes reason and version (allocated strings).
    std::uint32_t (*statusLine)(HttpCoreTrans* trans, std::uint32_t code, char* reason, char* version);
    // Takes the header list.
    std::uint32_t (*headers)(HttpCoreTrans* trans, HTTP_List* headers);
    // A part of the body: bytes in the block being parsed.
    std::uint32_t (*body)(HttpCoreTrans* trans, std::uint8_t* data, std::uint32_t length);
    std::uint32_t (*complete)(HttpCoreTrans* trans);
    std::uint32_t (*more)(HttpCoreTrans* trans);
    std::uint32_t (*error)(HttpCoreTrans* trans, std::uint32_t code);
};

// Chunk phases (bits 6 and 7 of `chunk`) and the line sub-state (bits 0 to 2).
inline constexpr std::uint8_t HTTP_CHUNK_SIZE_LINE = 0x00;
inline constexpr std::uint8_t HTTP_CHUNK_DATA = 0x40;
inline constexpr std::uint8_t HTTP_CHUNK_TRAILER = 0x80;

struct HttpParseState {
    HttpParseState* next;
    std::uint8_t phase;  // 0 status line, 1 header block, 2 body, 3 failed
    HttpCoreTrans* trans;
    // Status line.
    std::uint8_t lineState;  // 0 skipping empty lines, 1 collecting, 2 after CR
    char* line;
    std::uint32_t lineLength;
    std::uint32_t lineCapacity;
    std::uint32_t code;  // the status code; the result once failed
    char* version;
    char* reason;
    // Header block.
    HTTP_HeaderParser headerParser;
    // Body.
    std::uint8_t chunked;
    std::uint8_t untilClose;
    std::uint32_t expected;  // known length, or size of the current chunk
    std::uint32_t counted;   // bytes of it read so far
    std::uint8_t* sizeLine;  // a chunk-size line split between blocks
    std::uint32_t sizeLineLength;
    std::uint8_t chunk;      // chunk phase and line sub-state
    std::uint8_t noBody;
};

struct HttpRespParser {
    HttpRespHandlers handlers;
    HttpParseState* states;
    void* user;
};

// A parser with an empty state list; null when memory is short.
HttpRespParser* HTTP_RespParser_New(const HttpRespHandlers* handlers, void* user);
// Frees every state and the parser.
void HTTP_RespParser_Delete(HttpRespParser* parser);
// Finds or creates the transaction's state (creating calls the begin
// handler), then runs the phases over the reader: 1 (message complete, or
// more bytes needed), else the failure. After a complete message the reader
// stands on the first byte after it.
std::uint32_t HTTP_RespParser_Feed(HttpRespParser* parser, HttpCoreTrans* trans, HTTP_BufferReader* reader);
// Frees the transaction's state; the second form also calls the begin
// handler with the transaction (its connection closed).
void HTTP_RespParser_RemoveState(HttpParseState** list, HttpCoreTrans* trans);
void HTTP_RespParser_DropTrans(HttpRespParser* parser, HttpCoreTrans* trans);
HttpParseState* HTTP_RespParser_FindState(HttpParseState* list, HttpCoreTrans* trans);
// Whether the connection's close leaves the transaction's message whole: it
// has no state left (its message was complete) or its body runs until the
// close. A body framed by its length or by chunks is cut short by it.
bool HTTP_RespParser_WholeAtClose(HttpParseState* list, HttpCoreTrans* trans);
void HTTP_RespParser_SetFraming(HttpParseState* state, std::uint8_t chunked, std::uint32_t length,
                                std::uint8_t untilClose);
std::uint32_t HTTP_RespParser_Run(HttpParseState* state, HTTP_BufferReader* reader, const HttpRespHandlers* events,
                                  HttpRespParser* parser, HttpCoreTrans* trans);

// The phase readers: 1 done, 100 more bytes needed, or the failure. The body
// readers give the part they found (pointer into the block and length).
std::uint32_t HTTP_StatusLine_Parse(HttpParseState* state, HTTP_BufferReader* reader);
void HTTP_StatusLine_Clear(HttpParseState* state);
std::uint32_t HTTP_Body_Read(HttpParseState* state, HTTP_BufferReader* reader, std::uint8_t** part,
                             std::uint32_t* length);
std::uint32_t HTTP_Body_ReadLength(HttpParseState* state, HTTP_BufferReader* reader, std::uint8_t** part,
                                   std::uint32_t* length);
std::uint32_t HTTP_Chunked_Read(HttpParseState* state, HTTP_BufferReader* reader, std::uint8_t** part,
                                std::uint32_t* length);
std::uint32_t HTTP_Chunked_ReadSize(HttpParseState* state, HTTP_BufferReader* reader);
std::uint32_t HTTP_Chunked_SkipCrLf(HttpParseState* state, HTTP_BufferReader* reader);
std::uint32_t HTTP_Chunked_SkipTrailer(HttpParseState* state, HTTP_BufferReader* reader);
void HTTP_Body_Clear(HttpParseState* state);

// The event functions between the engine and the handler table: each calls
// its handler when the slot is set.
std::uint32_t HTTP_RespParser_OnBegin(const HttpRespHandlers* events, HttpCoreTrans* trans);
// Hands code, reason and version over; marks 1xx, 204 and 304 responses as
// having no body.
std::uint32_t HTTP_RespParser_OnStatusLine(const HttpRespHandlers* events, HttpParseState* state);
// The headers event: decides the body framing, then hands the list over.
std::uint32_t HTTP_Core_Trans_ResponseBodyEncoding(const HttpRespHandlers* events, HttpParseState* state,
                                                   HTTP_List* headers);
std::uint32_t HTTP_RespParser_OnBody(const HttpRespHandlers* events, HttpCoreTrans* trans, std::uint8_t* data,
                                     std::uint32_t length);
// Removes the transaction's state, then calls the complete handler.
std::uint32_t HTTP_RespParser_OnComplete(const HttpRespHandlers* events, HttpRespParser* parser,
                                         HttpCoreTrans* trans);
std::uint32_t HTTP_RespParser_OnMore(const HttpRespHandlers* events, HttpCoreTrans* trans);
std::uint32_t HTTP_RespParser_OnError(const HttpRespHandlers* events, HttpCoreTrans* trans, std::uint32_t code);
