/*
 * Maps loader error codes and HTTP statuses to text ids by a linear search of two constant tables,
 * one for each lookup. A value without a row gets the default id of its lookup, so a row is needed
 * where the text differs from that default or is to be stated outright.
 */
#include "java_ui_text_ids.h"

namespace {

struct LoaderRow {
    std::uint32_t code;
    std::uint16_t text;
};

// First match wins; codes without a row show the default.
constexpr LoaderRow kLoaderRows[] = {
    {0, 0x0C07},  {1, JAVA_NO_TEXT_ID}, {2, 0x0C0B},  {3, 0x0C07},  {4, 0x0C11},  {5, 0x0C07},  {6, 0x0C07},
    {7, 0x0C09},  {8, JAVA_NO_TEXT_ID}, {9, 0x0C07},  {18, 0x0C11}, {19, 0x0C07}, {20, 0x0C07}, {21, 0x0C06},
    {22, 0x0C07}, {23, 0x0C07}, {24, 0x0C07}, {25, 0x0C07}, {26, 0x0C07}, {27, 0x0C07}, {28, 0x0C07},
    {40, 0x0C07}, {41, 0x0C11}, {42, 0x0C07}, {43, 0x0C07}, {50, 0x0C07}, {51, 0x0C07}, {52, 0x0C07},
    {53, 0x0C11}, {60, 0x0BEE}, {61, 0x0BEE}, {70, 0x04D0}, {71, 0x04BC}, {72, 0x04BC}, {73, 0x04C5},
};
// Adding or removing a row means changing this count too.
static_assert(sizeof kLoaderRows / sizeof kLoaderRows[0] == 35);

struct HttpRow {
    std::uint16_t status;
    std::uint16_t text;
};

constexpr HttpRow kHttpRows[] = {
    {100, 0x0C19}, {101, 0x0C19}, {201, 0x0C19}, {202, 0x0C19}, {203, 0x0C19}, {204, 0x0C19}, {205, 0x0C19},
    {206, 0x0C19}, {300, 0x0C17}, {301, 0x0C17}, {302, 0x0C17}, {303, 0x0C17}, {304, 0x0C19}, {305, 0x0C19},
    {400, 0x0C08}, {401, 0x0C08}, {402, 0x0C19}, {403, 0x0C10}, {404, 0x0C09}, {405, 0x0C10}, {406, 0x0C12},
    {407, 0x0C08}, {408, 0x0C15}, {409, 0x0C12}, {410, 0x0C0A}, {411, 0x0C19}, {412, 0x0C19}, {413, 0x0C0B},
    {414, 0x0C03}, {415, 0x0C18}, {416, 0x0C18}, {417, 0x0C18}, {500, 0x0C11}, {501, 0x0C19}, {502, 0x0C0E},
    {503, 0x0C16}, {504, 0x0C06}, {505, 0x0C19},
};
static_assert(sizeof kHttpRows / sizeof kHttpRows[0] == 38);

}  // namespace

// Code 7 gives 0x0C09, code 1 gives JAVA_NO_TEXT_ID, and code 10, which has no row, gives the
// default 0x0C07.
std::uint16_t java_loader_error_text_id(std::uint32_t code) {
    for (const LoaderRow& row : kLoaderRows)
        if (row.code == code) return row.text;
    return JAVA_LOADER_ERROR_DEFAULT_TEXT_ID;
}

std::uint16_t java_http_status_text_id(std::uint32_t status) {
    // The higher bits are dropped before the search: 0x10194 is looked up as 0x0194, which is 404,
    // and gives 0x0C09.
    const auto low = static_cast<std::uint16_t>(status);
    for (const HttpRow& row : kHttpRows)
        if (row.status == low) return row.text;
    return JAVA_HTTP_STATUS_DEFAULT_TEXT_ID;
}
