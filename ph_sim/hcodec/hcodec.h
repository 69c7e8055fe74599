// The WSP header codec: HTTP header text ("Name: value" lines) to the binary
// header encoding of the Wireless Session Protocol and back. The runtime uses
// it for pushed content: the host's text headers become the headers of a WSP
// push, and the headers of a push the phone hands over become text for the
// host. Every call is synchronous and keeps its whole state for itself; the
// codec allocates nothing: each working area is a fixed 4096-byte buffer.
#pragma once

#include <cstdint>

// A code page the caller names besides page 1: a field name and its page.
struct HC_CodePage {
    const char* name;
    std::uint8_t page;
};

// Results: 0 success; an odd value is an error; an even non-zero value is a
// set of the status flags below (success with warnings).
constexpr std::uint32_t HC_OK = 0;
constexpr std::uint32_t HC_STATUS_DROPPED = 0x02;       // a value could not be converted
constexpr std::uint32_t HC_STATUS_UNKNOWN = 0x04;       // unknown name, or a field the codec drops
constexpr std::uint32_t HC_STATUS_NUMBER = 0x08;        // a number did not parse or fit
constexpr std::uint32_t HC_STATUS_PAGE_2_15 = 0x10;     // headers of pages 2 to 15 skipped
constexpr std::uint32_t HC_STATUS_PAGE_OTHER = 0x20;    // headers of other pages skipped

constexpr std::uint32_t HC_ERR_MALFORMED = 1;
constexpr std::uint32_t HC_ERR_ARGUMENT = 102;
constexpr std::uint32_t HC_ERR_OVERFLOW = 4097;         // a 4096-byte area, or a uintvar that runs on
constexpr std::uint32_t HC_ERR_OUTPUT_SMALL = 4099;
constexpr std::uint32_t HC_ERR_SHORT_INTEGER = 4101;
constexpr std::uint32_t HC_ERR_LINE_END = 4147;
constexpr std::uint32_t HC_ERR_NO_COLON = 4149;
constexpr std::uint32_t HC_ERR_QUALITY_TEXT = 4151;
constexpr std::uint32_t HC_ERR_NOT_DATE = 4153;
constexpr std::uint32_t HC_ERR_MONTH = 4155;
constexpr std::uint32_t HC_ERR_DATE_RANGE = 4157;
constexpr std::uint32_t HC_ERR_METHOD_TEXT = 4159;
constexpr std::uint32_t HC_ERR_DISPOSITION_TEXT = 4161;
constexpr std::uint32_t HC_ERR_CONTENT_RANGE_TEXT = 4163;
constexpr std::uint32_t HC_ERR_RANGE_TEXT = 4165;
constexpr std::uint32_t HC_ERR_WARNING_TEXT = 4167;
constexpr std::uint32_t HC_ERR_CREDENTIALS = 4169;
constexpr std::uint32_t HC_ERR_CHALLENGE = 4171;
constexpr std::uint32_t HC_ERR_MD5_TEXT = 4173;
constexpr std::uint32_t HC_ERR_FIELD = 4197;
constexpr std::uint32_t HC_ERR_ENCODING = 4201;
constexpr std::uint32_t HC_ERR_RANGE_UNIT = 4203;
constexpr std::uint32_t HC_ERR_CONNECTION = 4205;
constexpr std::uint32_t HC_ERR_TRANSFER_ENCODING = 4207;
constexpr std::uint32_t HC_ERR_QUALITY = 4209;
constexpr std::uint32_t HC_ERR_RETRY_AFTER = 4211;
constexpr std::uint32_t HC_ERR_LANGUAGE = 4213;
constexpr std::uint32_t HC_ERR_WELL_KNOWN = 4215;
constexpr std::uint32_t HC_ERR_CHARSET = 4217;
constexpr std::uint32_t HC_ERR_METHOD = 4219;
constexpr std::uint32_t HC_ERR_CACHE_DIRECTIVE = 4221;
constexpr std::uint32_t HC_ERR_DISPOSITION = 4223;
constexpr std::uint32_t HC_ERR_RANGE = 4225;
constexpr std::uint32_t HC_ERR_INTEGER = 4227;
constexpr std::uint32_t HC_ERR_VALUE_LENGTH = 4229;
constexpr std::uint32_t HC_ERR_VALUE_FILL = 4231;
constexpr std::uint32_t HC_ERR_EMPTY_TEXT = 4233;
constexpr std::uint32_t HC_ERR_PAST_END = 4235;
constexpr std::uint32_t HC_ERR_MD5 = 4237;
constexpr std::uint32_t HC_ERR_PARAMETER = 4239;
constexpr std::uint32_t HC_ERR_PROFILE_WARNING = 4241;

// Flags of both directions.
constexpr std::uint32_t HC_FLAG_HEADERS_ONLY = 0x01;  // no leading Content-Type value
constexpr std::uint32_t HC_FLAG_STOP = 0x02;          // stop at the first header that fails

// Decodes `inputLength` bytes of WSP headers into "Name: value" lines ended
// by CR LF. `bodyLength` is the length of the content the headers travel
// with (a Content-Range shows its last byte from it). `outputLength` holds
// the output's capacity and receives the text's length; when the text does
// not fit (it needs its length + 1), the result is 4099, nothing is copied
// and `outputLength` receives the size needed. No text: the output is left
// as it is and `outputLength` is 0.
std::uint32_t HC_DecodeHeaders(const std::uint8_t* input, std::uint16_t inputLength, std::uint32_t bodyLength,
                               const HC_CodePage* pages, std::uint32_t pageCount, std::uint32_t flags, char* output,
                               std::uint32_t* outputLength);

// Encodes the NUL-terminated header text into WSP headers. `outputLength`
// holds the output's capacity and receives the bytes written (or needed,
// with 4099).
std::uint32_t HC_EncodeHeaders(const char* text, const HC_CodePage* pages, std::uint32_t pageCount,
                               std::uint32_t flags, std::uint8_t* output, std::uint32_t* outputLength);
