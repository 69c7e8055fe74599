// URL and file loading: web URLs go to the phone's browser as navigate
// packets; local files, given as file URLs, go by their extension to the
// browser, the push path or the Java installer. Also serves the browser's
// loads of file URLs and holds the extension and content-type tables.
#pragma once

#include <cstddef>
#include <cstdint>

// WSP status bytes of a file load.
constexpr std::uint8_t SIM_LOAD_OK = 0x20;
constexpr std::uint8_t SIM_LOAD_NOT_FOUND = 0x44;
constexpr std::uint8_t SIM_LOAD_TOO_LARGE = 0x4D;
constexpr std::uint8_t SIM_LOAD_UNSUPPORTED = 0x4F;
// Content code for "no code".
constexpr std::uint8_t SIM_NO_CONTENT_CODE = 253;
constexpr std::size_t SIM_URL_BYTES = 1024;
constexpr std::size_t SIM_WSP_HEADER_BYTES = 16384;

void SimLoadUrl(const char* url);

// "/home/a/b.wml" gives "file:///home/a/b.wml": bytes from '!' to 'z' but '%'
// as they are, others as %XX. Returns the end of the written text, or null
// (and an empty buffer) when it does not fit into `size` bytes.
char* SimPathToFileUrl(char* buffer, std::size_t size, const char* path);

// Either output may be null; the media type belongs to the table.
void SimContentTypeByExtension(const char* extension, std::uint8_t* code, const char** mediaType);

// The browser's load of a file URL (UCS-2). On 0x20 the outputs hold the
// file's length and bytes, its content code, a copy of its media type (or
// null) and the character set 4; data and media type are phone memory blocks
// (SimPhone().uiEventBlockFree) that the caller frees.
std::uint8_t QLNSDK_LoadFile(const std::uint16_t* url, std::uint16_t* length, std::uint8_t** data,
                             std::uint8_t* code, char** mediaType, std::uint16_t* charset);

// "media type\ncharset name"; the caller frees it with std::free. Null when
// memory is short.
char* SimContentTypeLine(int contentCode, int charsetCode);
// The header text in binary WSP form in a new buffer of 16384 bytes (freed
// with std::free), or null when it cannot be encoded or does not fit.
std::uint8_t* SimHeadersToWsp(const char* text, std::size_t length, std::size_t* encodedLength);
// Posts the content of a push message file (extension "http").
void SimPushFileLoad(const char* path);
// The trimmed value of "Content-Type" in the first `length` characters (freed
// with std::free), or null.
char* SimContentTypeOfHeaders(const char* text, std::size_t length);
