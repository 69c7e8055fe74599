// The well-known names and numbers of the MMS PDU and of the WSP value
// forms. Every table is a constant array made by the compiler: nothing is
// filled at start. Tables of one-octet codes end with a row without a name;
// lookups go from the first row to the last and take the first match, so the
// order of the rows matters.
#pragma once

#include <cstddef>
#include <cstdint>

struct MmsCodeName {
    std::uint8_t code;
    const char* name;
};

struct MmsCharsetName {
    std::uint16_t mib;
    const char* name;
};

// MMS header fields by field code (the octet on the wire is 0x80 + code).
inline constexpr MmsCodeName mms_header_table[] = {
    {1, "Bcc"},
    {2, "Cc"},
    {3, "X-Mms-Content-Location"},
    {4, "Content-Type"},
    {5, "Date"},
    {6, "X-Mms-Delivery-Report"},
    {7, "X-Mms-Delivery-Time"},
    {8, "X-Mms-Expiry"},
    {9, "From"},
    {10, "X-Mms-Message-Class"},
    {11, "Message-Id"},
    {12, "X-Mms-Message-Type"},
    {13, "X-Mms-Mms-Version"},
    {14, "X-Mms-Message-Size"},
    {15, "X-Mms-Priority"},
    {16, "X-Mms-Read-Reply"},
    {17, "X-Mms-Report-Allowed"},
    {18, "X-Mms-Response-Status"},
    {19, "X-Mms-Response-Text"},
    {20, "X-Mms-Sender-Visibility"},
    {21, "X-Mms-Status"},
    {22, "Subject"},
    {23, "To"},
    {24, "X-Mms-Transaction-Id"},
    {0, nullptr},
};

// The message class octets of "X-Mms-Message-Class".
inline constexpr MmsCodeName mms_message_class_table[] = {
    {0x80, "Personal"},
    {0x81, "Advertisement"},
    {0x82, "Informational"},
    {0x83, "Auto"},
    {0, nullptr},
};

// Part headers by code (the octet on the wire is 0x80 + code).
inline constexpr MmsCodeName mms_part_header_table[] = {
    {0x0C, "Content-Language"},
    {0x0E, "Content-Location"},
    {0x11, "Content-Type"},
    {0x2E, "Content-Disposition"},
    {0x40, "Content-Id"},
    {0, nullptr},
};

// Well-known parameters. "Type" stands twice: by name it is 0x09 (the type
// of a multipart/related body), while 0x03 still reads as "Type".
inline constexpr MmsCodeName mms_parameter_table[] = {
    {0x00, "Q"},
    {0x01, "Charset"},
    {0x02, "Level"},
    {0x09, "Type"},
    {0x03, "Type"},
    {0x05, "Name"},
    {0x06, "Filename"},
    {0x07, "Differences"},
    {0x08, "Padding"},
    {0x0A, "Start"},
    {0x0B, "Start-info"},
    {0x0C, "Comment"},
    {0x0D, "Domain"},
    {0x0E, "Max-age"},
    {0x0F, "Path"},
    {0x10, "Secure"},
    {0, nullptr},
};

inline constexpr std::uint8_t MMS_PARAM_CHARSET = 0x01;
inline constexpr std::uint8_t MMS_PARAM_TYPE = 0x09;
inline constexpr std::uint8_t MMS_PARAM_TYPE_OLD = 0x03;
inline constexpr std::uint8_t MMS_PARAM_PADDING = 0x08;

// Content-Disposition values.
inline constexpr MmsCodeName mms_disposition_table[] = {
    {0x80, "Form-data"},
    {0x81, "Attachment"},
    {0, nullptr},
};

// The well-known content types 0x00 to 0x36. The WAP multipart forms
// 0x22 to 0x26 carry the names of the plain multipart types and stand before
// 0x0B to 0x0F, so that writing a multipart type gives the WAP code while
// both codes read as the same name.
inline constexpr MmsCodeName mms_content_type_table[] = {
    {0x00, "*/*"},
    {0x01, "text/*"},
    {0x02, "text/html"},
    {0x03, "text/plain"},
    {0x04, "text/x-hdml"},
    {0x05, "text/x-ttml"},
    {0x06, "text/x-vCalendar"},
    {0x07, "text/x-vCard"},
    {0x08, "text/vnd.wap.wml"},
    {0x09, "text/vnd.wap.wmlscript"},
    {0x0A, "text/vnd.wap.channel"},
    {0x10, "application/*"},
    {0x11, "application/java-vm"},
    {0x12, "application/x-www-form-urlencoded"},
    {0x13, "application/x-hdmlc"},
    {0x14, "application/vnd.wap.wmlc"},
    {0x15, "application/vnd.wap.wmlscriptc"},
    {0x16, "application/vnd.wap.channelc"},
    {0x17, "application/vnd.wap.uaprof"},
    {0x18, "application/vnd.wap.wtls-ca-certificate"},
    {0x19, "application/vnd.wap.wtls-user-certificate"},
    {0x1A, "application/x-x509-ca-cert"},
    {0x1B, "application/x-x509-user-cert"},
    {0x1C, "image/*"},
    {0x1D, "image/gif"},
    {0x1E, "image/jpeg"},
    {0x1F, "image/tiff"},
    {0x20, "image/png"},
    {0x21, "image/vnd.wap.wbmp"},
    {0x22, "multipart/*"},
    {0x23, "multipart/mixed"},
    {0x24, "multipart/form-data"},
    {0x25, "multipart/byteranges"},
    {0x26, "multipart/alternative"},
    {0x0B, "multipart/*"},
    {0x0C, "multipart/mixed"},
    {0x0D, "multipart/form-data"},
    {0x0E, "multipart/byteranges"},
    {0x0F, "multipart/alternative"},
    {0x27, "application/xml"},
    {0x28, "text/xml"},
    {0x29, "application/vnd.wap.wbxml"},
    {0x2A, "application/x-x968-cross-cert"},
    {0x2B, "application/x-x968-ca-cert"},
    {0x2C, "application/x-x968-user-cert"},
    {0x2D, "text/vnd.wap.si"},
    {0x2E, "application/vnd.wap.sic"},
    {0x2F, "text/vnd.wap.sl"},
    {0x30, "application/vnd.wap.slc"},
    {0x31, "text/vnd.wap.co"},
    {0x32, "application/vnd.wap.coc"},
    {0x33, "multipart/related"},
    {0x34, "application/vnd.wap.sia"},
    {0x35, "text/vnd.wap.connectivity-xml"},
    {0x36, "application/vnd.wap.connectivity-wbxml"},
    {0, nullptr},
};

// Character sets by IANA MIB number.
inline constexpr MmsCharsetName mms_charset_table[] = {
    {3, "US-ASCII"},
    {4, "ISO-8859-1"},
    {106, "UTF-8"},
    {1000, "ISO-10646-UCS-2"},
    {1012, "UTF-7"},
    {1013, "UTF-16BE"},
    {1014, "UTF-16LE"},
    {1015, "UTF-16"},
};

// The name a charset number not in the table reads as.
inline constexpr const char* MMS_CHARSET_UNKNOWN = "UNKNOWN";

// The number of rows of a table of one-octet codes, without its end row.
template <std::size_t N>
constexpr std::size_t mms_table_rows(const MmsCodeName (&)[N]) {
    return N - 1;
}
static_assert(mms_table_rows(mms_header_table) == 24);
static_assert(mms_table_rows(mms_content_type_table) == 55);
static_assert(mms_table_rows(mms_parameter_table) == 16);

namespace mms_tables_detail {
constexpr bool HeadersInCodeOrder() {
    for (std::size_t i = 0; i < mms_table_rows(mms_header_table); ++i) {
        if (mms_header_table[i].code != i + 1) return false;
    }
    return mms_header_table[mms_table_rows(mms_header_table)].name == nullptr;
}
// Every code 0x00 to 0x36 once.
constexpr bool ContentTypesCoverTheCodes() {
    for (unsigned code = 0; code <= 0x36; ++code) {
        int seen = 0;
        for (std::size_t i = 0; i < mms_table_rows(mms_content_type_table); ++i) {
            if (mms_content_type_table[i].code == code) ++seen;
        }
        if (seen != 1) return false;
    }
    return mms_content_type_table[mms_table_rows(mms_content_type_table)].name == nullptr;
}
}  // namespace mms_tables_detail
static_assert(mms_tables_detail::HeadersInCodeOrder());
static_assert(mms_tables_detail::ContentTypesCoverTheCodes());
