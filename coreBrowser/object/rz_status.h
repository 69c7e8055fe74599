// The status codes that browser functions return.
#pragma once

#include <cstdint>

using RZ_Status_t = std::uint32_t;

constexpr RZ_Status_t RZ_STAT_FAILURE = 0;
constexpr RZ_Status_t RZ_STAT_SUCCESS = 1;
constexpr RZ_Status_t RZ_STAT_MSG_NO_DESTINATION = 2;
constexpr RZ_Status_t RZ_STAT_OUT_OF_MEMORY = 10;
constexpr RZ_Status_t RZ_STAT_UNEXPECTED_ERROR = 11;
constexpr RZ_Status_t RZ_STAT_WAIT_TIMEOUT = 13;
constexpr RZ_Status_t RZ_STAT_BUFFER_TOO_SMALL = 14;
constexpr RZ_Status_t RZ_STAT_BAD_INPUT_PARAM = 15;
constexpr RZ_Status_t RZ_STAT_NULL_PARAM = 16;
constexpr RZ_Status_t RZ_STAT_BAD_URL = 17;
constexpr RZ_Status_t RZ_STAT_NOT_FOUND = 20;
// The style-sheet reader and grammar: the input ended; one item was read and
// more of its kind may follow; the enclosing construct ends here (the same
// value as the end of an iteration).
constexpr RZ_Status_t RZ_STAT_EOF = 21;
constexpr RZ_Status_t RZ_STAT_CSS_MORE = 22;
constexpr RZ_Status_t RZ_STAT_ITERATE_DONE = 23;
constexpr RZ_Status_t RZ_STAT_CSS_DONE = RZ_STAT_ITERATE_DONE;
constexpr RZ_Status_t RZ_STAT_UNSUPPORTED_SCHEME = 27;
constexpr RZ_Status_t RZ_STAT_WSP_STATUS = 36;
constexpr RZ_Status_t RZ_STAT_BAD_FORM_DATA = 145;
constexpr RZ_Status_t RZ_STAT_NO_CHARSET = 155;
constexpr RZ_Status_t RZ_STAT_LMGR_CONSTRAINED = 179;
constexpr RZ_Status_t RZ_STAT_LMGR_NOT_CONSTRAINED = 180;
constexpr RZ_Status_t RZ_STAT_LMGR_WIDENED = 181;
constexpr RZ_Status_t RZ_STAT_LMGR_SPLIT = 184;
constexpr RZ_Status_t RZ_STAT_LMGR_FLOAT_NOT_PLACED = 186;
constexpr RZ_Status_t RZ_STAT_DOM_ERROR = 189;
constexpr RZ_Status_t RZ_STAT_DOM_NODE_TYPE_ERR = 190;
constexpr RZ_Status_t RZ_STAT_DOM_NO_VALUE = 191;
constexpr RZ_Status_t RZ_STAT_WBXML_ERROR_BYTECODE = 192;
constexpr RZ_Status_t RZ_STAT_UNSUPPORTED_CHARSET = 193;
constexpr RZ_Status_t RZ_STAT_WBXML_ITERATE_MORE = 194;
constexpr RZ_Status_t RZ_STAT_WBXML_ITERATE_DONE = 195;
// A tag or attribute without a literal name.
constexpr RZ_Status_t RZ_STAT_WBXML_NO_NAME = 197;
// What the WBXML parser's descent knows of a tag; they never leave it.
constexpr RZ_Status_t RZ_STAT_WBXML_TAG_ATTRIBUTES = 198;
constexpr RZ_Status_t RZ_STAT_WBXML_TAG_CONTENT = 199;
constexpr RZ_Status_t RZ_STAT_WBXML_TAG_ATTRIBUTES_CONTENT = 200;
constexpr RZ_Status_t RZ_STAT_REQUEST_QUEUED = 206;

// How a caller passes a failure on: out of memory stays, every other failure
// becomes RZ_STAT_UNEXPECTED_ERROR; success stays success.
constexpr RZ_Status_t RZ_Status_Fold(RZ_Status_t status) {
    return (status == RZ_STAT_SUCCESS || status == RZ_STAT_OUT_OF_MEMORY) ? status : RZ_STAT_UNEXPECTED_ERROR;
}
