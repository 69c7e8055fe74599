// The built-in help table: entry n is the help text of help index n.
#include <utility>

#include "help_app.h"
#include "text.h"

namespace {

// Entries 1 to 194 take the help texts in order; entries 195 to 199 show
// texts that serve two topics; 0 and 200 are empty.
constexpr std::uint16_t IdOf(std::size_t index) {
    if (index == 0 || index >= HELP_INDEX_MAX) return 0;
    if (index <= HELP_TEXT_LAST - HELP_TEXT_FIRST + 1) return static_cast<std::uint16_t>(HELP_TEXT_FIRST + index - 1);
    return static_cast<std::uint16_t>(HELP_TEXT_FIRST + 2 * (index - 195));
}

template <std::size_t... I>
constexpr std::array<const std::uint16_t*, HELP_TABLE_SIZE> Make(std::index_sequence<I...>) {
    return {{(IdOf(I) != 0 ? &text_id_table[IdOf(I)] : nullptr)...}};
}

static_assert(IdOf(194) == HELP_TEXT_LAST && IdOf(199) == HELP_TEXT_FIRST + 8 && IdOf(200) == 0);

}  // namespace

constinit const std::array<const std::uint16_t*, HELP_TABLE_SIZE> help_table =
    Make(std::make_index_sequence<HELP_TABLE_SIZE>());
