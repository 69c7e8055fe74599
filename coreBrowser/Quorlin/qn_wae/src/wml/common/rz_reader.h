// A cursor over caller-owned bytes: characters in the document's character
// set (by IANA MIB number), big-endian numbers and the multi-byte unsigned
// integers of WBXML and WSP, and a few text conversions. Allocates nothing.
#pragma once

#include "rz_types.h"

constexpr RZ_Uint16 RZ_READER_CHARSET_ASCII = 3;
constexpr RZ_Uint16 RZ_READER_CHARSET_LATIN1 = 4;
constexpr RZ_Uint16 RZ_READER_CHARSET_UTF8 = 106;
constexpr RZ_Uint16 RZ_READER_CHARSET_UNKNOWN = 253;  // read as ISO-8859-1
constexpr RZ_Uint16 RZ_READER_CHARSET_UCS2 = 1000;

struct RZ_Reader {
    const RZ_Uint8* buffer;  // not owned
    RZ_Uint32 readerSize;
    RZ_Uint32 readerPos;     // never beyond readerSize
    RZ_Uint16 charset;
    RZ_Uint32 lookahead;
};

// Set-up and position.
void RZ_Reader_Init(RZ_Reader* reader, const RZ_Uint8* buffer, RZ_Uint32 size, RZ_Uint16 charset);
RZ_Uint8 RZ_Reader_SetPosition(RZ_Reader* reader, RZ_Uint32 pos);
RZ_Uint32 RZ_Reader_GetPosition(const RZ_Reader* reader);
RZ_Uint8 RZ_Reader_Advance(RZ_Reader* reader, RZ_Uint32 n);

// Characters: the length in bytes (1 to 3), 0 when none or invalid.
RZ_Uint32 RZ_Reader_PeekChar(RZ_Reader* reader, RZ_Ucs2* out);
RZ_Uint32 RZ_Reader_PeekUcs2(RZ_Reader* reader, RZ_Ucs2* out);
RZ_Uint32 RZ_Reader_PeekUtf8(RZ_Reader* reader, RZ_Ucs2* out);
RZ_Uint32 RZ_Reader_PeekLatin1(RZ_Reader* reader, RZ_Ucs2* out);
RZ_Uint32 RZ_Reader_PeekAscii(RZ_Reader* reader, RZ_Ucs2* out);
RZ_Uint8 RZ_Reader_ReadChar(RZ_Reader* reader, RZ_Ucs2* out);

// Terminated strings.
RZ_Uint32 RZ_Reader_StringLength(RZ_Reader* reader);
RZ_Uint32 RZ_Reader_GetStringLength(RZ_Reader* reader);
RZ_Uint32 RZ_Reader_StringByteLength(RZ_Reader* reader);
RZ_Uint32 RZ_Reader_SkipString(RZ_Reader* reader);
RZ_Uint32 RZ_Reader_CountChars(RZ_Reader* reader, RZ_Int32 n);
RZ_Uint8 RZ_Reader_ReadString(RZ_Reader* reader, RZ_Ucs2* out);
RZ_Uint8 RZ_Reader_ReadCharsN(RZ_Reader* reader, RZ_Ucs2* out, RZ_Int32 n);

// Bytes and numbers.
RZ_Uint8 RZ_Reader_ReadByte(RZ_Reader* reader, RZ_Uint8* out);
RZ_Uint8 RZ_Reader_ReadBytes(RZ_Reader* reader, RZ_Uint8* dest, RZ_Uint32 n);
RZ_Uint8 RZ_Reader_ReadInt16(RZ_Reader* reader, RZ_Uint16* out);
RZ_Uint8 RZ_Reader_ReadInt32(RZ_Reader* reader, RZ_Uint32* out);
float RZ_Reader_ReadFloat32(RZ_Reader* reader);
RZ_Uint8 RZ_Reader_PeekMbUint32(RZ_Reader* reader, RZ_Uint32* out);
RZ_Uint8 RZ_Reader_ReadMbUint32(RZ_Reader* reader, RZ_Uint32* out);
RZ_Uint32 RZ_Reader_SkipMbUint32(RZ_Reader* reader);

// Text conversions.
RZ_Uint32 RZ_Ucs2_ToUtf8(RZ_Ucs2 c, RZ_Uint8* out);
RZ_Uint32 RZ_Ucs2_ToUtf16BE(RZ_Ucs2 c, RZ_Uint8* out);
RZ_Uint32 RZ_Ucs2_Utf8Length(const RZ_Ucs2* s);
RZ_Ucs2* RZ_Ascii_ToUcs2(RZ_Ucs2* dest, const char* src);
char* RZ_Ucs2_ToAscii(char* dest, const RZ_Ucs2* src);
RZ_Uint32 RZ_Wae_StrNLen(const char* s, RZ_Uint32 n);
RZ_Uint32 RZ_Wae_Ucs2NLen(const RZ_Uint8* data, RZ_Uint32 n);
RZ_Uint32 RZ_Wae_Utf8DecodeChar(const RZ_Uint8* bytes, RZ_Ucs2* out);
void RZ_Wae_Utf8ToUcs2(const RZ_Uint8* src, RZ_Ucs2* dest);
void RZ_Wae_Utf8ToLatin1(const RZ_Uint8* src, char* dest);
