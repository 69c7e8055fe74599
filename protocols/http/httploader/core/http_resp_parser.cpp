/*
 * Drives each transaction's response through status line, header block and body, resuming at any
 * byte because all progress is kept in its HttpParseState. Feed finds or creates that state and
 * Run loops over the phases, calling a phase reader and then the matching event function until the
 * block is used up, the message ends or something fails. The headers event settles the framing,
 * which picks the reader HTTP_Body_Read uses. Handlers may drop the state they are called for, so
 * after such a call the code looks the state up again or leaves it untouched.
 */
#include "http_resp_parser.h"

#include "http_trans.h"
#include "host/fatal.h"
#include "http_header_fields.h"
#include "http_str.h"

namespace {

// The phase moves forward only. kFailed is final: a failed state stays in the list and answers
// later calls with its stored result until it is removed.
enum : std::uint8_t { kStatusLine = 0, kHeaders = 1, kBody = 2, kFailed = 3 };
// Status-line sub-states.
enum : std::uint8_t { kSkipEmpty = 0, kCollect = 1, kAfterCr = 2 };
// Sub-states of the chunk phases.
enum : std::uint8_t {
    // The size-line and trailer values overlap and mean something only together with the phase
    // bits. Both lines start at 0, so one SetChunk with sub-state 0 can enter either the data or
    // the trailer phase. Values from kDataCr up mark the line end after chunk data, which
    // HTTP_Chunked_Read tests with >=.
    kSizeText = 0,     // in the size line
    kSizeCr = 2,       // after its CR
    kDataCr = 3,       // expecting the CR after chunk data
    kDataLf = 4,       // after that CR
    kTrailerStart = 0, // at the start of a trailer line
    kTrailerCr = 1,    // after a CR there
    kTrailerText = 2,  // inside a trailer line
    kTrailerTextCr = 3,
};

std::uint8_t ChunkPhase(const HttpParseState* s) { return s->chunk & 0xC0; }
std::uint8_t ChunkSub(const HttpParseState* s) { return s->chunk & 0x07; }
// Replaces phase and sub-state together, so a caller that only moves the sub-state must pass the
// current phase again.
void SetChunk(HttpParseState* s, std::uint8_t phase, std::uint8_t sub) { s->chunk = phase | sub; }

// The bytes from the reader's position to the end of its buffer.
std::uint8_t* Rest(const HTTP_BufferReader* reader, std::uint32_t* available) {
    const HTTP_Buffer* b = reader->buffer;
    if (!b || !b->data || reader->position >= b->length) {
        *available = 0;
        // With nothing left this is the end of the data, or null without a buffer, so callers must
        // go by the count and not by the pointer.
        return b && b->data ? b->data + b->length : nullptr;
    }
    *available = b->length - reader->position;
    return b->data + reader->position;
}

// The state must already be unlinked from its list, since the memory is gone afterwards. Strings
// and a header parser still held here belong to a message that did not get far enough to hand them
// over.
void FreeState(HttpParseState* s) {
    HTTP_StatusLine_Clear(s);
    HTTP_Str_Free(&s->version);
    HTTP_Str_Free(&s->reason);
    HTTP_HeaderParser_Free(&s->headerParser);
    HTTP_Body_Clear(s);
    HTTP_Mem_Free(&s);
}

// The status line in the line buffer split into version, code and reason.
std::uint32_t SplitStatusLine(HttpParseState* s) {
    const char* line = s->line;
    const std::uint32_t n = s->lineLength;
    const std::int32_t blank = line ? HTTP_Str_FindChar(line, n, ' ') : -1;
    std::uint32_t result = HTTP_PARSE_BAD_STATUS_LINE;
    if (blank >= 0) {
        const auto v = static_cast<std::uint32_t>(blank);
        // Exactly three digits with a blank on both sides are required. The test v + 4 < n comes
        // first and keeps the other indexes inside the line. For "HTTP/1.1 200 OK" v is 8 and n is
        // 15: the digits are at 9 to 11, the second blank at 12, and the reason takes 15 - 8 - 5 =
        // 2 bytes from 13.
        const bool coded = v + 4 < n && line[v + 4] == ' ' && HTTP_Char_IsDigit(line[v + 1]) &&
                           HTTP_Char_IsDigit(line[v + 2]) && HTTP_Char_IsDigit(line[v + 3]);
        if (coded) {
            s->code = static_cast<std::uint32_t>((line[v + 1] - '0') * 100 + (line[v + 2] - '0') * 10 +
                                                 (line[v + 3] - '0'));
            s->version = HTTP_Str_DupN(line, v);
            s->reason = HTTP_Str_DupN(line + v + 5, n - v - 5);
            // If only one copy succeeded it stays in the state, and FreeState releases it.
            result = s->version && s->reason ? HTTP_PARSE_DONE : HTTP_PARSE_NO_MEMORY;
        }
    }
    // The version and reason are copies, so the line buffer can go whatever the result.
    HTTP_StatusLine_Clear(s);
    return result;
}

// A chunk size: hexadecimal digits after optional blanks, up to the first
// other byte (a chunk extension). False when there is no digit ("-1", "zz",
// an empty line) or the size does not fit 32 bits.
bool ChunkSize(const std::uint8_t* line, std::uint32_t n, std::uint32_t* size) {
    std::uint32_t i = 0;
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::uint32_t first = i;
    std::uint64_t value = 0;
    for (; i < n && HTTP_Char_IsHexDigit(line[i]); ++i) {
        const int c = HTTP_Char_ToLower(line[i]);
        // Digits sort before letters in ASCII, so one comparison with '9' tells them apart. "1A;x"
        // gives 1 * 16 + 10 = 26 and stops at the semicolon.
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        // Tested after each digit, so the 64-bit value cannot overflow however many digits follow.
        // "FFFFFFFF" passes, "100000000" does not.
        if (value > 0xFFFFFFFFu) return false;
    }
    if (i == first) return false;
    *size = static_cast<std::uint32_t>(value);
    return true;
}

// Marks the state failed with the result and reports it.
std::uint32_t Fail(const HttpRespHandlers* events, HttpParseState* s, std::uint32_t result) {
    s->phase = kFailed;
    // From here on the field holds the parse result instead of the status code. Both fields are
    // set before the error event because its handler may drop the state, so s must not be used
    // after that call.
    s->code = result;
    HTTP_RespParser_OnError(events, s->trans, result);
    return result;
}

}  // namespace

// ---- Parser and states ----

HttpRespParser* HTTP_RespParser_New(const HttpRespHandlers* handlers, void* user) {
    auto* parser = static_cast<HttpRespParser*>(HTTP_Mem_Alloc(sizeof(HttpRespParser)));
    if (!parser) return nullptr;
    *parser = HttpRespParser{handlers ? *handlers : HttpRespHandlers{}, nullptr, user};
    return parser;
}

void HTTP_RespParser_Delete(HttpRespParser* parser) {
    if (!parser) return;
    while (HttpParseState* s = parser->states) {
        // The state leaves the list before it is freed, so the list head does not point at
        // released memory.
        parser->states = s->next;
        FreeState(s);
    }
    HTTP_Mem_Free(&parser);
}

HttpParseState* HTTP_RespParser_FindState(HttpParseState* list, HttpCoreTrans* trans) {
    for (HttpParseState* s = list; s; s = s->next) {
        if (s->trans == trans) return s;
    }
    return nullptr;
}

bool HTTP_RespParser_WholeAtClose(HttpParseState* list, HttpCoreTrans* trans) {
    const HttpParseState* s = HTTP_RespParser_FindState(list, trans);
    // A missing state counts as whole, so this answer is also true for a transaction that had no
    // bytes parsed at all.
    return !s || (s->phase == kBody && !s->chunked && s->untilClose);
}

void HTTP_RespParser_RemoveState(HttpParseState** list, HttpCoreTrans* trans) {
    if (!list) return;
    // Walks the links rather than the states, so removing the first state and removing a later one
    // are the same assignment. At most one state is removed.
    for (HttpParseState** at = list; *at; at = &(*at)->next) {
        if ((*at)->trans != trans) continue;
        HttpParseState* s = *at;
        *at = s->next;
        FreeState(s);
        return;
    }
}

void HTTP_RespParser_DropTrans(HttpRespParser* parser, HttpCoreTrans* trans) {
    if (!parser) return;
    // The state goes first, so the begin handler runs with no parse progress left for the
    // transaction.
    HTTP_RespParser_RemoveState(&parser->states, trans);
    HTTP_RespParser_OnBegin(&parser->handlers, trans);
}

void HTTP_RespParser_SetFraming(HttpParseState* state, std::uint8_t chunked, std::uint32_t length,
                                std::uint8_t untilClose) {
    state->chunked = chunked;
    state->untilClose = untilClose;
    state->expected = length;
    // Resetting the count and the chunk position lets the body readers start fresh. The function
    // may therefore be called repeatedly before the body, the last call deciding, but not in the
    // middle of one.
    state->counted = 0;
    SetChunk(state, HTTP_CHUNK_SIZE_LINE, kSizeText);
}

std::uint32_t HTTP_RespParser_Feed(HttpRespParser* parser, HttpCoreTrans* trans, HTTP_BufferReader* reader) {
    if (!HOST_CHECK(parser != nullptr && reader != nullptr)) return 5;
    HttpParseState* state = HTTP_RespParser_FindState(parser->states, trans);
    if (!state) {
        state = static_cast<HttpParseState*>(HTTP_Mem_Alloc(sizeof(HttpParseState)));
        if (!state) return HTTP_PARSE_NO_MEMORY;
        *state = HttpParseState{};
        state->trans = trans;
        state->next = parser->states;
        parser->states = state;
        HTTP_RespParser_OnBegin(&parser->handlers, trans);
        // The begin handler may have removed the new state, so the pointer is looked up again
        // rather than trusted. If it is gone there is nothing to parse, and that is not an error.
        state = HTTP_RespParser_FindState(parser->states, trans);
        if (!state) return 1;
    }
    return HTTP_RespParser_Run(state, reader, &parser->handlers, parser, trans);
}

std::uint32_t HTTP_RespParser_Run(HttpParseState* state, HTTP_BufferReader* reader, const HttpRespHandlers* events,
                                  HttpRespParser* parser, HttpCoreTrans* trans) {
    if (!HOST_CHECK(state && reader && events && parser)) return 5;
    // A handler may drop the state (the transaction ended): then stop.
    auto alive = [&] { return HTTP_RespParser_FindState(parser->states, trans) == state; };
    for (;;) {
        std::uint32_t r;
        switch (state->phase) {
        case kStatusLine:
            r = HTTP_StatusLine_Parse(state, reader);
            if (r == HTTP_PARSE_MORE) {
                HTTP_RespParser_OnMore(events, trans);
                return 1;
            }
            if (r != HTTP_PARSE_DONE) return Fail(events, state, r);
            // The phase moves on before the handler is called. A handler result other than 1 ends
            // this run without marking the state failed, and the next run goes on with the header
            // block.
            state->phase = kHeaders;
            r = HTTP_HeaderParser_Init(&state->headerParser);
            if (r != 1) return Fail(events, state, r);
            r = HTTP_RespParser_OnStatusLine(events, state);
            if (!alive()) return 1;
            if (r != 1) return r;
            break;
        case kHeaders: {
            r = HTTP_HeaderParser_Parse(&state->headerParser, reader);
            if (r == HTTP_PARSE_MORE) {
                HTTP_RespParser_OnMore(events, trans);
                return 1;
            }
            if (r != HTTP_PARSE_DONE) return Fail(events, state, r);
            state->phase = kBody;
            HTTP_List* headers = state->headerParser.headers;
            // The list is taken out of the header parser before that is freed, because ownership
            // passes to the headers event.
            state->headerParser.headers = nullptr;
            HTTP_HeaderParser_Free(&state->headerParser);
            r = HTTP_Core_Trans_ResponseBodyEncoding(events, state, headers);
            if (!alive()) return 1;
            if (r != 1) return r;
            break;
        }
        case kBody: {
            std::uint8_t* part = nullptr;
            std::uint32_t length = 0;
            r = HTTP_Body_Read(state, reader, &part, &length);
            if (r != HTTP_PARSE_DONE && r != HTTP_PARSE_MORE) return Fail(events, state, r);
            // The end of the message is always reported as a part, even with length 0, while an
            // empty part in the middle is skipped.
            if (r == HTTP_PARSE_DONE || length) {
                const std::uint32_t b = HTTP_RespParser_OnBody(events, trans, part, length);
                if (!alive()) return 1;
                if (b != 1) return b;
            }
            if (r == HTTP_PARSE_DONE) {
                // This frees the state, so nothing may read it afterwards. The reader is left
                // where the message ended, and following bytes are for the next Feed.
                HTTP_RespParser_OnComplete(events, parser, trans);
            } else {
                HTTP_RespParser_OnMore(events, trans);
            }
            return 1;
        }
        // A failed state reads no more bytes and raises no second error event.
        default:
            return state->code;
        }
    }
}

// ---- Events ----

std::uint32_t HTTP_RespParser_OnBegin(const HttpRespHandlers* events, HttpCoreTrans* trans) {
    // An empty slot counts as 1, the result that lets the run carry on. The other event functions
    // follow the same rule.
    return events && events->begin ? events->begin(trans) : 1;
}

std::uint32_t HTTP_RespParser_OnStatusLine(const HttpRespHandlers* events, HttpParseState* state) {
    const std::uint32_t code = state->code;
    // Must be noted before the handler is called, as the state may be gone afterwards, and it is
    // needed when the headers event chooses the framing.
    if ((code >= 100 && code <= 199) || code == 204 || code == 304) state->noBody = 1;
    char* reason = state->reason;
    char* version = state->version;
    // The state gives up both strings before the call. If the handler drops the state, FreeState
    // would otherwise release strings the handler now owns.
    state->reason = nullptr;
    state->version = nullptr;
    if (events && events->statusLine) return events->statusLine(state->trans, code, reason, version);
    HTTP_Str_Free(&reason);
    HTTP_Str_Free(&version);
    return 1;
}

std::uint32_t HTTP_Core_Trans_ResponseBodyEncoding(const HttpRespHandlers* events, HttpParseState* state,
                                                   HTTP_List* headers) {
    if (state->noBody || HTTP_Core_Trans_GetMethod(state->trans) == HTTP_CORE_METHOD_HEAD) {
        // No body whatever the headers say (RFC 2616 section 4.4).
        HTTP_RespParser_SetFraming(state, 0, 0, 0);
    } else {
        // The framings are tried from weakest to strongest, each overwriting the one before: until
        // close, then a length, then chunked. With "Content-Length: 5" and chunked coding
        // together, the chunks decide and the 5 is ignored.
        HTTP_RespParser_SetFraming(state, 0, 0, 1);
        const std::int32_t length = HTTP_Headers_GetContentLength(headers);
        if (length >= 0) HTTP_RespParser_SetFraming(state, 0, static_cast<std::uint32_t>(length), 0);
        if (HTTP_Headers_FirstItemIs(headers, "Transfer-Encoding", "chunked")) {
            HTTP_RespParser_SetFraming(state, 1, 0, 0);
        } else if (HTTP_Headers_ContentLengthUnreadable(headers)) {
            // A length that is no number (or none this loader can hold) says
            // nothing of where the body ends: reading until the close would
            // show a part as the whole (RFC 9112, section 6.3).
            HTTP_Headers_Delete(headers);
            // The list was not handed over, so it is deleted above. The state may be gone on
            // return, which is why the caller checks before using it.
            return Fail(events, state, HTTP_PARSE_BAD_LENGTH);
        }
    }
    if (events && events->headers) return events->headers(state->trans, headers);
    HTTP_Headers_Delete(headers);
    return 1;
}

std::uint32_t HTTP_RespParser_OnBody(const HttpRespHandlers* events, HttpCoreTrans* trans, std::uint8_t* data,
                                     std::uint32_t length) {
    return events && events->body ? events->body(trans, data, length) : 1;
}

std::uint32_t HTTP_RespParser_OnComplete(const HttpRespHandlers* events, HttpRespParser* parser,
                                         HttpCoreTrans* trans) {
    // The state is removed before the handler is called, so a handler that feeds the next message
    // for the same transaction starts with a new state.
    if (parser) HTTP_RespParser_RemoveState(&parser->states, trans);
    return events && events->complete ? events->complete(trans) : 1;
}

std::uint32_t HTTP_RespParser_OnMore(const HttpRespHandlers* events, HttpCoreTrans* trans) {
    return events && events->more ? events->more(trans) : 1;
}

std::uint32_t HTTP_RespParser_OnError(const HttpRespHandlers* events, HttpCoreTrans* trans, std::uint32_t code) {
    return events && events->error ? events->error(trans, code) : 1;
}

// ---- Status line ----

std::uint32_t HTTP_StatusLine_Parse(HttpParseState* state, HTTP_BufferReader* reader) {
    for (;;) {
        const std::uint8_t* at = HTTP_BufferReader_Next(reader);
        // The bytes collected so far and the sub-state stay in the state, so the next block
        // continues in the middle of the line.
        if (!at) return HTTP_PARSE_MORE;
        const std::uint8_t c = *at;
        switch (state->lineState) {
        case kSkipEmpty:
            // Line ends before the status line are skipped, such as blank lines left between two
            // messages on one connection.
            if (c == '\r' || c == '\n') continue;
            state->lineState = kCollect;
            [[fallthrough]];
        case kCollect:
            if (c == '\r') {
                state->lineState = kAfterCr;
            } else if (c == '\n') {
                // A bare LF ends the line as well as CR LF does. A CR, however, must be followed
                // by LF.
                return SplitStatusLine(state);
            } else if (state->lineLength >= HTTP_STATUS_LINE_MAX) {
                return HTTP_PARSE_BAD_STATUS_LINE;
            } else if (HTTP_CharBuf_Append(&state->line, &state->lineCapacity, &state->lineLength, c) != 1) {
                return HTTP_PARSE_NO_MEMORY;
            }
            break;
        default:
            if (c != '\n') return HTTP_PARSE_BAD_STATUS_LINE;
            return SplitStatusLine(state);
        }
    }
}

void HTTP_StatusLine_Clear(HttpParseState* state) {
    HTTP_Mem_Free(&state->line);
    state->lineLength = 0;
    state->lineCapacity = 0;
    state->lineState = kSkipEmpty;
}

// ---- Body ----

std::uint32_t HTTP_Body_Read(HttpParseState* state, HTTP_BufferReader* reader, std::uint8_t** part,
                             std::uint32_t* length) {
    if (state->chunked) return HTTP_Chunked_Read(state, reader, part, length);
    if (!state->untilClose) return HTTP_Body_ReadLength(state, reader, part, length);
    // Until the connection closes: every byte there is.
    *part = Rest(reader, length);
    reader->position += *length;
    // This framing has no end of its own, so it does not report DONE. The state stays until it is
    // removed, and HTTP_RespParser_WholeAtClose accepts it when the connection closes.
    return HTTP_PARSE_MORE;
}

std::uint32_t HTTP_Body_ReadLength(HttpParseState* state, HTTP_BufferReader* reader, std::uint8_t** part,
                                   std::uint32_t* length) {
    std::uint32_t available;
    *part = Rest(reader, &available);
    // With 10 bytes expected and blocks of 4 and 8, the first call counts 4 and asks for more. The
    // second wants 6, reports DONE and leaves 2 bytes unread. A length of 0 wants nothing and is
    // done at once, even on an empty reader, which is how messages without a body complete.
    const std::uint32_t wanted = state->expected - state->counted;
    if (available < wanted) {
        *length = available;
        state->counted += available;
        reader->position += available;
        return HTTP_PARSE_MORE;
    }
    *length = wanted;
    reader->position += wanted;
    state->counted = 0;
    return HTTP_PARSE_DONE;
}

std::uint32_t HTTP_Chunked_Read(HttpParseState* state, HTTP_BufferReader* reader, std::uint8_t** part,
                                std::uint32_t* length) {
    // The data of every chunk met in this block, moved together behind the first.
    std::uint8_t* gathered = nullptr;
    std::uint32_t count = 0;
    *part = nullptr;
    *length = 0;
    for (;;) {
        std::uint32_t r;
        switch (ChunkPhase(state)) {
        case HTTP_CHUNK_SIZE_LINE:
            // After chunk data the phase is the size line again, but its CR LF has to be passed
            // before a size can be read.
            r = ChunkSub(state) >= kDataCr ? HTTP_Chunked_SkipCrLf(state, reader)
                                           : HTTP_Chunked_ReadSize(state, reader);
            break;
        case HTTP_CHUNK_DATA: {
            std::uint8_t* data;
            std::uint32_t n;
            r = HTTP_Body_ReadLength(state, reader, &data, &n);
            if (n) {
                if (!gathered) {
                    gathered = data;
                } else if (gathered + count != data) {
                    // Closes the gap left by the framing between chunks, overwriting only bytes
                    // already parsed. In "4\r\nWiki\r\n5\r\npedia\r\n" the first data lies at 3
                    // and the second at 12, so 5 bytes move from 12 to 7 and the part is 9 bytes
                    // at 3. The two ranges can overlap when a chunk is longer than the gap.
                    HTTP_Mem_Move(gathered + count, data, n);
                }
                count += n;
            }
            if (r == HTTP_PARSE_DONE) SetChunk(state, HTTP_CHUNK_SIZE_LINE, kDataCr);
            break;
        }
        default:
            r = HTTP_Chunked_SkipTrailer(state, reader);
            if (r == HTTP_PARSE_DONE) {
                // Back to the starting position, as the trailer reader leaves the phase bits alone
                // when it finishes.
                SetChunk(state, HTTP_CHUNK_SIZE_LINE, kSizeText);
                *part = gathered;
                *length = count;
                return HTTP_PARSE_DONE;
            }
            break;
        }
        // Whatever was gathered from this block is handed out now, since the pointers are good
        // only for the block being parsed. A failure below gives no part at all, even if chunks
        // were gathered before it.
        if (r == HTTP_PARSE_MORE) {
            *part = gathered;
            *length = count;
            return HTTP_PARSE_MORE;
        }
        if (r != HTTP_PARSE_DONE) return r;
    }
}

std::uint32_t HTTP_Chunked_ReadSize(HttpParseState* state, HTTP_BufferReader* reader) {
    const std::uint32_t start = reader->position;
    for (;;) {
        const std::uint8_t* at = HTTP_BufferReader_Next(reader);
        if (!at) {
            // After the CR the size is already known, so there is no text to keep; nor is there
            // when this block gave no byte.
            if (ChunkSub(state) != kSizeText || reader->position == start) return HTTP_PARSE_MORE;
            // The line goes on in the next block.
            const std::uint32_t n = reader->position - start;
            if (HTTP_Block_AppendFromReader(&state->sizeLine, state->sizeLineLength, reader, start, n) != 1) {
                return HTTP_PARSE_NO_MEMORY;
            }
            state->sizeLineLength += n;
            return HTTP_PARSE_MORE;
        }
        if (ChunkSub(state) == kSizeCr) {
            if (*at != '\n') return HTTP_PARSE_BAD_CHUNK;
            // The size was stored at the CR and is acted on only at the LF. Size 0 is the last
            // chunk, so the trailer follows instead of data.
            SetChunk(state, state->expected ? HTTP_CHUNK_DATA : HTTP_CHUNK_TRAILER, 0);
            state->counted = 0;
            return HTTP_PARSE_DONE;
        }
        // Counts the bytes kept from earlier blocks too, so splitting a line does not get it past
        // the limit. Extensions count as well.
        const std::uint32_t inLine = state->sizeLineLength + (reader->position - start);
        if (*at != '\r') {
            if (inLine > HTTP_CHUNK_SIZE_LINE_MAX) return HTTP_PARSE_BAD_CHUNK;
            continue;
        }
        // The line without its CR: the part kept from earlier blocks, then this one's.
        const std::uint32_t here = reader->position - 1 - start;
        bool fits;
        std::uint32_t size = 0;
        if (state->sizeLine) {
            if (HTTP_Block_AppendFromReader(&state->sizeLine, state->sizeLineLength, reader, start, here) != 1) {
                return HTTP_PARSE_NO_MEMORY;
            }
            fits = ChunkSize(state->sizeLine, state->sizeLineLength + here, &size);
            // The test of sizeLine above decides whether text was kept, so the pointer has to be
            // null again before the next size line.
            HTTP_Mem_Free(&state->sizeLine);
            state->sizeLineLength = 0;
        } else {
            fits = ChunkSize(reader->buffer->data + start, here, &size);
        }
        if (!fits) return HTTP_PARSE_BAD_CHUNK;
        state->expected = size;
        SetChunk(state, HTTP_CHUNK_SIZE_LINE, kSizeCr);
    }
}

std::uint32_t HTTP_Chunked_SkipCrLf(HttpParseState* state, HTTP_BufferReader* reader) {
    for (;;) {
        const std::uint8_t* at = HTTP_BufferReader_Next(reader);
        if (!at) return HTTP_PARSE_MORE;
        if (ChunkSub(state) == kDataCr) {
            // Anything but the CR is dropped.
            if (*at == '\r') {
                SetChunk(state, HTTP_CHUNK_SIZE_LINE, kDataLf);
                continue;
            }
        } else if (*at != '\n') {
            // The byte was just taken from this block, so stepping back stays inside it even when
            // the CR ended the previous block.
            --reader->position;  // a lone CR: this byte starts the size line
        }
        // Reached after the LF, after a byte that was given back, and after a byte other than CR
        // straight behind the data. A bare LF there is thus enough: "\n5\r\n" leaves "5" as the
        // next size line.
        SetChunk(state, HTTP_CHUNK_SIZE_LINE, kSizeText);
        return HTTP_PARSE_DONE;
    }
}

std::uint32_t HTTP_Chunked_SkipTrailer(HttpParseState* state, HTTP_BufferReader* reader) {
    for (;;) {
        const std::uint8_t* at = HTTP_BufferReader_Next(reader);
        if (!at) return HTTP_PARSE_MORE;
        const std::uint8_t c = *at;
        std::uint8_t sub = ChunkSub(state);
        switch (sub) {
        case kTrailerStart:
        case kTrailerCr:
            // Only a line without text ends the trailer. "X: y\r\n\r\n" goes through text, CR and
            // back to the start, and then the second CR LF ends it. The trailer fields themselves
            // are dropped.
            if (c == '\n') return HTTP_PARSE_DONE;  // the empty line
            sub = c == '\r' ? kTrailerCr : kTrailerText;
            break;
        case kTrailerText:
            sub = c == '\r' ? kTrailerTextCr : c == '\n' ? kTrailerStart : kTrailerText;
            break;
        default:
            // A CR inside a line ends it only when LF follows. A further CR keeps waiting for that
            // LF, and any other byte returns to the text.
            sub = c == '\n' ? kTrailerStart : c == '\r' ? kTrailerTextCr : kTrailerText;
            break;
        }
        SetChunk(state, HTTP_CHUNK_TRAILER, sub);
    }
}

void HTTP_Body_Clear(HttpParseState* state) {
    // Needed when a message is given up while a size line is split between blocks; otherwise the
    // line was freed once its size was read.
    HTTP_Mem_Free(&state->sizeLine);
    state->sizeLineLength = 0;
}
