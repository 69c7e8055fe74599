/*
 * Drives the home zone check with coordinates and zones taken from the input, and holds its
 * result, the zone it names and its flags against each other. Both routes meet in Run, which works
 * out the zone kinds, calls the check on a copy of the starting flags and applies the rules that
 * hold for any input. Page adds a second run from the same start, which must come out identical.
 * The alphabet table has to be in place before the readers run, so it is set up first.
 */
#include "homezone_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "gsm_lib.h"
#include "homezone_app.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// An empty input still gets one byte, so the array is not of length zero.
std::unique_ptr<std::uint8_t[]> Copy(const std::uint8_t* data, std::size_t n) {
    auto b = std::make_unique<std::uint8_t[]>(n ? n : 1);
    if (n) std::memcpy(b.get(), data, n);
    return b;
}

// A home zone around (500000, 500000) and a city zone around (123456,
// 654321).
HzZoneParams FixedZones() {
    HzZoneParams p{};
    p.status = 1;
    p.zone[0] = HzZone{500000, 500000, 100000000, 1, {'H', 'o', 'm', 'e', 0}};
    p.zone[1] = HzZone{123456, 654321, 2500, 3, {'C', 'i', 't', 'y', 0}};
    return p;
}

struct Outcome {
    std::uint8_t result;
    unsigned zone;
    HzZoneFlags flags;
};

Outcome Run(const HzZoneParams& params, std::uint32_t x, std::uint32_t y, const HzZoneFlags& start) {
    std::uint8_t kinds[HZ_ZONES];
    hz_zone_kinds(params, kinds);
    // 99 marks a zone number that was not written: without a result it must still be there, and a
    // home or city result must replace it with a valid index.
    Outcome o{0, 99, start};
    o.result = hz_zone_check(params, kinds, &o.flags, x, y, &o.zone);
    Check(o.result == HZ_RESULT_HOME || o.result == HZ_RESULT_CITY || o.result == HZ_RESULT_NONE);
    if (o.result == HZ_RESULT_NONE) {
        Check(o.zone == 99);
        // Without a result the flags carried in from the start must have been cleared too: no home
        // zone may still be marked as inside and no city zone as city. Flags of zones of another
        // kind are not looked at.
        for (unsigned z = 0; z < HZ_ZONES; ++z) {
            Check(!(kinds[z] == HZ_KIND_HOME && o.flags.in_zone[z]));
            Check(!(kinds[z] == HZ_KIND_CITY && o.flags.city[z]));
        }
    } else {
        Check(o.zone < HZ_ZONES);
        Check(kinds[o.zone] == (o.result == HZ_RESULT_HOME ? HZ_KIND_HOME : HZ_KIND_CITY));
        Check(o.result == HZ_RESULT_HOME ? o.flags.in_zone[o.zone] != 0 : o.flags.city[o.zone] != 0);
    }
    for (unsigned z = 0; z < HZ_ZONES; ++z) {
        // One check cannot both enter and leave a zone, and only home zones report either.
        Check(!(o.flags.entered[z] && o.flags.left[z]));
        if (kinds[z] != HZ_KIND_HOME) Check(!o.flags.entered[z] && !o.flags.left[z]);
    }
    return o;
}

// The flags are compared byte for byte, so a difference in a zone that is not the one reported
// counts as well.
bool Same(const Outcome& a, const Outcome& b) {
    return a.result == b.result && a.zone == b.zone && std::memcmp(&a.flags, &b.flags, sizeof a.flags) == 0;
}

void Page(const std::uint8_t* data, std::size_t n, const HzZoneParams& params) {
    auto page = Copy(data, n);
    std::uint32_t x = 0, y = 0;
    if (!hz_coordinates_parse(page.get(), n, &x, &y)) return;
    Check(x <= 999999 && y <= 999999);
    std::uint32_t x2 = 0, y2 = 0;
    Check(hz_coordinates_parse(page.get(), n, &x2, &y2) && x2 == x && y2 == y);
    HzZoneFlags start{};
    start.in_zone[0] = 1;  // the phone was in the home zone
    const Outcome a = Run(params, x, y, start);
    Check(Same(a, Run(params, x, y, start)));
}

// Without the language pack's table (a process of its own): one in which
// GSM code c is the phone's character c, as it is for the digits and ':'.
void AlphabetEnsure() {
    // Static, so that the table outlives this call and serves the inputs after it.
    static std::uint8_t table[512];
    if (gsm_alphabet_table()) return;
    // Both halves get the same content: '0' (0x30) is found at 0x30 and at 0x130.
    for (unsigned i = 0; i < 256; ++i) table[i] = table[256 + i] = static_cast<std::uint8_t>(i);
    gsm_alphabet_table_set(table);
}

}  // namespace

int homezone_fuzz_one(const std::uint8_t* data, std::size_t size) {
    AlphabetEnsure();
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    ++data;
    --size;
    if (choice % 2 == 0) {
        Page(data, size, FixedZones());
        return 0;
    }
    // With 300 bytes after the choice byte, 228 are the parameters and 72 the page; exactly 228
    // leave no page and lead to the zones' centres.
    const std::size_t n = size < HZ_PARAMS_SIZE ? size : HZ_PARAMS_SIZE;
    auto answer = Copy(data, n);
    HzZoneParams params;
    const bool read = hz_zone_params_parse(answer.get(), n, &params);
    if (!read) return 0;
    for (const HzZone& z : params.zone) {
        std::size_t k = 0;
        while (k < HZ_TAG + 1 && z.tag[k]) ++k;
        // The scan stops one past HZ_TAG when no zero is found, so a tag without its terminator
        // aborts here.
        Check(k <= HZ_TAG);
    }
    if (size > HZ_PARAMS_SIZE) {
        Page(data + HZ_PARAMS_SIZE, size - HZ_PARAMS_SIZE, params);
        return 0;
    }
    // At each zone's centre: inside every zone of a kind there.
    for (unsigned z = 0; z < HZ_ZONES; ++z) {
        // The flags start cleared, so a home zone has to be reported as entered and not merely as
        // still inside.
        const Outcome o = Run(params, params.zone[z].x, params.zone[z].y, HzZoneFlags{});
        std::uint8_t kinds[HZ_ZONES];
        hz_zone_kinds(params, kinds);
        if (kinds[z] == HZ_KIND_HOME) Check(o.result == HZ_RESULT_HOME && o.flags.entered[z]);
        // A home zone may cover a city zone's centre, so the result may be either kind; the city
        // flag must be set all the same.
        if (kinds[z] == HZ_KIND_CITY) Check(o.result != HZ_RESULT_NONE && o.flags.city[z]);
    }
    return 0;
}
