// homezoneApplication (object 0xC1): the home zone display. A SIM with the
// service gives up to four zones; the cell is looked up in the SIM's cell
// records and in the memory cache first, then the cell broadcast of
// message 221 is waited for and its coordinates checked against the zones.
#include "homezone_app.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "gsm_lib.h"
#include "indicator_app.h"
#include "kmf_msg.h"
#include "soft_ind_appl.h"

namespace {

using App = homezoneApplication;

// The one instance lives in static storage. homezoneApplication_create clears and builds it, and
// homezone_get hands it out while g_created is set.
App g_app;
bool g_created = false;

// The indication descriptors: the indicator of the idle row, and two text
// soft indications.
constexpr std::uint16_t kIndicatorId = 0x1D;
constexpr std::uint16_t kTagItem = 124;
constexpr std::uint16_t kCallItem = 113;

App* A(void* o) { return static_cast<App*>(o); }

void SendBytes(App* a, std::uint8_t resource, std::initializer_list<std::uint8_t> b, std::uint32_t size = 0) {
    CM_ComMgr_SendBytesToResource(resource, a, b, size);
}
std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
// The first byte is widened before the shift, since a promoted int shifted by 24 would overflow
// for values of 0x80 and above.
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// ---- Requests ----

void SimCheck(App* a, std::uint8_t state) {
    // The state is set before the request goes out, because Dispatch accepts the answer 0x091A in
    // the two check states alone. Which of the two it is decides whether SimChecked may still wait
    // for the card.
    a->state = state;
    SendBytes(a, HZ_RES_SIM, {0, 0x19, 0x2F});
}
void ReadCell(App* a) {
    a->state = HZ_READ_CELL;
    SendBytes(a, HZ_RES_NET, {0, 0x00});
}
void ReadCalls(App* a, bool for_cell) {
    a->state = HZ_READ_CALLS;
    // Both call status reads share one state, so this flag tells CallStatus whether a cell change
    // or the page time-out asked.
    a->calls_for_cell = for_cell ? 1 : 0;
    SendBytes(a, HZ_RES_CALL, {0, 0x20});
}
// The typed routing of message 221: its high byte at 8, its low byte at 9,
// the language byte 0 at 10 (the SMS server's layout).
void Broadcast(App* a, bool enable) {
    // Subscribing and unsubscribing wait in the same state. Callers therefore set the mode first,
    // as BroadcastAnswer picks the next step from it.
    a->state = HZ_WAIT_CB_ANSWER;
    SendBytes(a, HZ_RES_SMS,
              {0, 0x0E, static_cast<std::uint8_t>(enable ? 1 : 0), 8, 0, 1, 1, 0x55, Hi(HZ_CB_IDENTIFIER),
               Lo(HZ_CB_IDENTIFIER), 0});
}
void ReadSimRecord(App* a) {
    a->state = HZ_READ_SIM_CACHE;
    // Zones are counted from 0 here and from 1 on the card, so zone 2 is asked for as 3. Records
    // count from 1 on both sides.
    SendBytes(a, HZ_RES_SIM, {0, 0x62, 0x4D, static_cast<std::uint8_t>(a->zone + 1), a->sim_record});
}
// The cell's two values go to the card as it keeps them, big-endian (the
// SIM server gives them back so in 0x4D's answer).
void SendWrite(App* a, const HzSimWrite& w) {
    SendBytes(a, HZ_RES_SIM, {0, 0x62, 0x4E, w.zone, Hi(w.lac), Lo(w.lac), Hi(w.ci), Lo(w.ci), w.record}, 10);
}

// ---- Indications ----

void IndicatorOn(App* a) { ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(hz_indicator()), 0, 0); }
void IndicatorOff(App* a) { ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(hz_indicator()), 0, 0); }
void TagOff(App* a) { ooc_send(a, PANELAPP_SOFT_IND_3, ooc_ptr(hz_tag_indication()), 0, 0); }
void CallOff(App* a) { ooc_send(a, PANELAPP_SOFT_IND_3, ooc_ptr(hz_call_indication()), 0, 0); }
// The tag as a text parameter, none when its first character is 0xFF.
OocWord TagParam(App* a) {
    if (a->shown_tag[0] == 0xFF) return 0;
    // The parameter is kept in the application object, not on the stack, so the pointer is still
    // good after this function returns.
    a->tag_param = text_param_make(a->shown_tag);
    return ooc_ptr(&a->tag_param);
}
void TagOn(App* a) { ooc_send(a, PANELAPP_SOFT_IND_1, ooc_ptr(hz_tag_indication()), TagParam(a), 0); }
void CallOn(App* a) { ooc_send(a, PANELAPP_SOFT_IND_1, ooc_ptr(hz_call_indication()), TagParam(a), 0); }
void BothOff(App* a) {
    TagOff(a);
    IndicatorOff(a);
}
void SetTag(App* a, const ucs2_char* tag) {
    // The array has 13 places and at most 12 are filled, so the clearing supplies the terminating
    // zero even for a full-length tag.
    std::memset(a->shown_tag, 0, sizeof a->shown_tag);
    for (std::size_t k = 0; k < HZ_TAG && tag[k]; ++k) a->shown_tag[k] = tag[k];
}

// ---- The flow ----

bool Ends(const HzCell& c) { return c.reg_state == 1 || c.reg_state == 4 || c.reg_state == 5; }
bool AnyKind(const App* a, std::uint8_t kind) {
    return std::find(std::begin(a->kinds), std::end(a->kinds), kind) != std::end(a->kinds);
}
// The search may start at HZ_ZONES, as it does when SimRecord has finished the last zone; the loop
// then does not run and the result is -1.
int FirstKind(const App* a, std::uint8_t kind, unsigned from = 0) {
    for (unsigned z = from; z < HZ_ZONES; ++z)
        if (a->kinds[z] == kind) return static_cast<int>(z);
    return -1;
}

void EvaluateCell(App* a, const HzCell& c);

// Forgets what was learned about the previous card. With kinds_saved at 0, the next ZoneParams
// takes the kinds it reads as its reference and queues no erasing. The state, the mode and the
// cells are left alone.
void ResetStatus(App* a) {
    a->reevaluate = 0;
    a->result = HZ_RESULT_NONE;
    a->calls_in_zone = 0;
    a->cache_index = HZ_NOT_CACHED;
    a->rotating_record = 1;
    a->kinds_saved = 0;
    a->cache_ready = 0;
    a->flags = HzZoneFlags{};
    // The empty status has to be written explicitly: it is 2, while 0 is HZ_CACHE_CITY, so zeroed
    // entries would count as city cells.
    for (HzCacheEntry& e : a->cache) e = HzCacheEntry{0, 0, {}, HZ_CACHE_EMPTY};
}

// The end of an evaluation: the zone buffers go; a pending re-evaluation
// runs now.
void EndStep(App* a) {
    a->params = HzZoneParams{};
    a->flags = HzZoneFlags{};
    a->page_stored = 0;
    a->write_count = a->write_next = 0;
    if (a->reevaluate) {
        // Cleared before the new evaluation starts; otherwise the next EndStep would start yet
        // another one without a new event.
        a->reevaluate = 0;
        EvaluateCell(a, a->new_cell);
        return;
    }
    a->state = HZ_IDLE;
}

// The cell reported: an invalid one or one without service ends here;
// otherwise the calls are asked for.
void EvaluateCell(App* a, const HzCell& c) {
    // An invalid report leaves both the stored cell and the display as they were, whereas loss of
    // service below switches the display off.
    if (!c.valid) {
        a->state = HZ_IDLE;
        return;
    }
    if (Ends(c)) {
        BothOff(a);
        a->state = HZ_IDLE;
        return;
    }
    // The cell becomes the current one before the calls are asked for, since the look-ups, the SIM
    // writes and a retry after a call work from a->cell.
    a->cell = c;
    ReadCalls(a, true);
}

// The broadcast subscribed (the mode tells its answer from those of the
// unsubscriptions).
void Subscribe(App* a) {
    // A mode left at HZ_MODE_PAGE or HZ_MODE_TIMEOUT would make BroadcastAnswer take the
    // subscription's answer for that of an unsubscription, and no page would be waited for.
    if (a->mode != HZ_MODE_FROM_CACHE) a->mode = HZ_MODE_OTHER_PAGE;
    Broadcast(a, true);
}

// A zone shown from a cache; the broadcast is still asked for.
void ShowFromCache(App* a, std::uint8_t result, const ucs2_char* tag) {
    a->mode = HZ_MODE_FROM_CACHE;
    a->result = result;
    // The tag is stored before TagOn, which builds its parameter from shown_tag.
    SetTag(a, tag);
    if (result == HZ_RESULT_HOME) IndicatorOn(a);
    else IndicatorOff(a);
    TagOn(a);
    Subscribe(a);
}

// The memory cache: a cell of a city or home zone shows it.
void MemoryLookup(App* a) {
    // Entries run from newest to oldest, so the first match is the latest one. An entry marked
    // outside is passed over, as it carries no tag to show.
    for (unsigned k = 0; k < HZ_CACHE_CELLS; ++k) {
        const HzCacheEntry& e = a->cache[k];
        if (e.status == HZ_CACHE_EMPTY || e.ci != a->cell.ci || e.lac != a->cell.lac) continue;
        if (e.status != HZ_CACHE_CITY && e.status != HZ_CACHE_HOME) continue;
        // Remembering the hit keeps CacheAndShow from inserting the same cell a second time.
        a->cache_index = static_cast<std::uint8_t>(k);
        ShowFromCache(a, e.status == HZ_CACHE_HOME ? HZ_RESULT_HOME : HZ_RESULT_CITY, e.tag);
        return;
    }
    a->cache_index = HZ_NOT_CACHED;
    Subscribe(a);
}

// The writes queued, one per answer; then `then`.
void StartWrites(App* a, std::uint8_t state, std::uint8_t then);
void AfterWrites(App* a);

// After the kinds: the SIM cache of the home zones, the memory cache, or
// nothing to look up.
void LookUp(App* a) {
    // Home zones go first, because their known cells are on the card. City zones have no card
    // records here, so without a home zone the memory cache is the one source.
    const int home = FirstKind(a, HZ_KIND_HOME);
    if (home >= 0) {
        a->zone = static_cast<std::uint8_t>(home);
        a->sim_record = 1;
        ReadSimRecord(a);
        return;
    }
    if (AnyKind(a, HZ_KIND_CITY)) {
        MemoryLookup(a);
        return;
    }
    EndStep(a);
}

// Takes the zones read from the card, compares their kinds with those last seen, and goes on to
// LookUp either directly or after the erasing writes.
void ZoneParams(App* a, const std::uint8_t* p, std::uint32_t n) {
    if (!hz_zone_params_parse(p, n, &a->params)) {
        EndStep(a);
        return;
    }
    hz_zone_kinds(a->params, a->kinds);
    if (!a->kinds_saved) {
        std::memcpy(a->saved_kinds, a->kinds, sizeof a->kinds);
        a->kinds_saved = 1;
    }
    if (std::memcmp(a->saved_kinds, a->kinds, sizeof a->kinds) != 0) {
        // The cached tags and statuses were derived from the old zones, so none of them may be
        // shown under the new kinds.
        for (HzCacheEntry& e : a->cache) e = HzCacheEntry{0, 0, {}, HZ_CACHE_EMPTY};
        a->write_count = a->write_next = 0;
        for (unsigned z = 0; z < HZ_ZONES; ++z) {
            // Erasing concerns a zone that was home and no longer is; one that stays home keeps
            // its records.
            if (a->saved_kinds[z] != HZ_KIND_HOME || a->kinds[z] == HZ_KIND_HOME) continue;
            // Records 21 down to 1 are queued. Even with all four zones affected that makes 84
            // writes, within the 88 places of the array.
            for (std::uint8_t r = HZ_ROTATING_RECORDS; r >= 1; --r)
                a->writes[a->write_count++] = HzSimWrite{static_cast<std::uint8_t>(z + 1), r, 0, 0};
        }
        // The new kinds become the reference before the writes start, so a later evaluation does
        // not queue the same erasing again.
        std::memcpy(a->saved_kinds, a->kinds, sizeof a->kinds);
        if (a->write_count) {
            StartWrites(a, HZ_ERASE, 0);
            return;
        }
    }
    LookUp(a);
}

// The SIM cache of the home zones, one record per answer.
// The SIM server holds 21 cells per zone and answers a record it does not
// hold (the 22nd, or every one before it has read the card's cell files)
// with 0x24: that ends the zone's records; another failure ends the look-up.
constexpr std::uint8_t kSimNotHeld = 0x24;

// Handles one record and asks for the next, walking the records of each home zone in turn. After
// the last zone it shows what was found, or falls back to the memory cache or the broadcast.
void SimRecord(App* a, const std::uint8_t* p, std::uint32_t n) {
    const unsigned z = a->zone;
    const bool held = n >= 8 && p[3] == 1;
    if (!held && !(n >= 4 && p[3] == kSimNotHeld)) {
        Subscribe(a);
        return;
    }
    if (held) {
        const std::uint16_t lac = Be16(p + 4), ci = Be16(p + 6);
        if (lac == a->cell.lac && ci == a->cell.ci) {
            // Presetting in_zone lets hz_zone_check tell a known cell from a new one: coordinates
            // inside the circle then cause no second write, and coordinates outside mark the zone
            // as left, so that this record is cleared.
            a->flags.in_zone[z] = 1;
            a->found_record[z] = a->sim_record;
        } else if (lac == 0xFFFF && ci == 0xFFFF && a->empty_record[z] == 0) {
            a->empty_record[z] = a->sim_record;
        }
    }
    // A match does not stop the reading, because the remaining records and home zones can still
    // supply a free record or another match.
    if (held && a->sim_record < HZ_SIM_RECORDS) {
        ++a->sim_record;
        ReadSimRecord(a);
        return;
    }
    const int next = FirstKind(a, HZ_KIND_HOME, z + 1);
    if (next >= 0) {
        a->zone = static_cast<std::uint8_t>(next);
        a->sim_record = 1;
        ReadSimRecord(a);
        return;
    }
    // When the cell is recorded for several home zones, the one with the lowest index is shown.
    for (unsigned k = 0; k < HZ_ZONES; ++k)
        if (a->kinds[k] == HZ_KIND_HOME && a->flags.in_zone[k]) {
            a->shown_zone = static_cast<std::uint8_t>(k);
            ShowFromCache(a, HZ_RESULT_HOME, a->params.zone[k].tag);
            return;
        }
    if (AnyKind(a, HZ_KIND_CITY)) MemoryLookup(a);
    else Subscribe(a);
}

// Needs at least one queued write, as the first is sent without a check. With three queued, this
// sends the first, two answers send the others, and the third answer reaches AfterWrites.
void StartWrites(App* a, std::uint8_t state, std::uint8_t then) {
    a->state = state;
    a->writes_then = then;
    a->write_next = 0;
    SendWrite(a, a->writes[a->write_next++]);
}

// Each answer releases the next write whatever its status says, so a refused record does not hold
// up the rest.
void WriteAnswer(App* a) {
    if (a->write_next < a->write_count) {
        SendWrite(a, a->writes[a->write_next++]);
        return;
    }
    a->write_count = a->write_next = 0;
    AfterWrites(a);
}

// After the SIM writes of an evaluated page: the memory cache and the
// display.
void CacheAndShow(App* a) {
    // A cell found in the memory cache keeps its entry and position; any other is put in front.
    if (a->cache_index == HZ_NOT_CACHED) {
        // The entries move from the end backwards and the oldest drops out. Copying from the front
        // would spread entry 0 over the whole array.
        for (unsigned k = HZ_CACHE_CELLS - 1; k > 0; --k) a->cache[k] = a->cache[k - 1];
        HzCacheEntry& e = a->cache[0];
        e = HzCacheEntry{a->cell.ci, a->cell.lac, {}, HZ_CACHE_OUTSIDE};
        auto Tag = [&](const ucs2_char* t) {
            std::memset(e.tag, 0, sizeof e.tag);
            for (std::size_t k = 0; k < HZ_TAG && t[k]; ++k) e.tag[k] = t[k];
        };
        // The city zones are looked at before the home zones, so that a home zone overwrites both
        // status and tag when the cell lies in both.
        for (unsigned z = 0; z < HZ_ZONES; ++z)
            if (a->kinds[z] == HZ_KIND_CITY && a->flags.city[z]) {
                e.status = HZ_CACHE_CITY;
                Tag(a->params.zone[z].tag);
                break;
            }
        for (unsigned z = 0; z < HZ_ZONES; ++z)
            if (a->kinds[z] == HZ_KIND_HOME && a->flags.in_zone[z]) {
                e.status = HZ_CACHE_HOME;
                Tag(a->params.zone[z].tag);
                break;
            }
    }
    // With a newer event pending the result is already out of date, so nothing is drawn and
    // EndStep starts the next evaluation.
    if (a->result == HZ_RESULT_NONE || a->reevaluate) {
        EndStep(a);
        return;
    }
    a->mode = HZ_MODE_EVALUATED;
    SetTag(a, a->params.zone[a->shown_zone].tag);
    if (a->result == HZ_RESULT_HOME) IndicatorOn(a);
    else IndicatorOff(a);
    TagOn(a);
    // This path does not go through EndStep, so the zone buffers stay filled while the zone is
    // shown, until a cell change, SIM event or call end clears them.
    a->state = HZ_SHOWN;
}

void AfterWrites(App* a) {
    if (a->writes_then == 0) LookUp(a);
    else CacheAndShow(a);
}

// An evaluated page: the zone check, then the SIM records of the zones
// left (cleared) and entered (the cell).
void Evaluate(App* a) {
    std::uint32_t x = 0, y = 0;
    if (!a->page_stored || !hz_coordinates_parse(a->page, a->page_length, &x, &y)) {
        EndStep(a);
        return;
    }
    a->x = x;
    a->y = y;
    unsigned zone = 0;
    a->result = hz_zone_check(a->params, a->kinds, &a->flags, x, y, &zone);
    a->shown_zone = static_cast<std::uint8_t>(zone);
    if (a->result == HZ_RESULT_NONE) BothOff(a);
    a->write_count = 0;
    for (unsigned z = 0; z < HZ_ZONES; ++z) {
        const auto number = static_cast<std::uint8_t>(z + 1);
        // The cell turned out to lie outside a zone whose record names it, so that record is
        // overwritten with zeros.
        if (a->flags.left[z] && a->found_record[z]) a->writes[a->write_count++] = {number, a->found_record[z], 0, 0};
        if (!a->flags.entered[z]) continue;
        // A record seen free during the reading is used first. Otherwise the rotating number picks
        // one to overwrite, running from 1 to 21 and back to 1: after 21 is used the next is 1.
        // All zones share this number.
        std::uint8_t record = a->empty_record[z];
        if (record == 0) {
            record = a->rotating_record;
            a->rotating_record = static_cast<std::uint8_t>(record >= HZ_ROTATING_RECORDS ? 1 : record + 1);
        }
        a->writes[a->write_count++] = {number, record, a->cell.lac, a->cell.ci};
    }
    if (a->write_count) {
        // The value 1 sends AfterWrites to CacheAndShow; the erasing in ZoneParams passes 0 and
        // goes on to LookUp instead.
        StartWrites(a, HZ_WRITE_SIM_CACHE, 1);
        return;
    }
    CacheAndShow(a);
}

// The call status after a cell change (no calls: the zone parameters are
// read) and after the page time-out.
void CallStatus(App* a, std::uint8_t calls) {
    if (!a->calls_for_cell) {
        // After the time-out.
        if (calls) {
            // The unsubscription is put off until CallEnded. A page arriving meanwhile is dropped,
            // as Dispatch passes pages on in HZ_WAIT_PAGE alone.
            a->state = HZ_CALLS_AFTER_TIMEOUT;
            return;
        }
        BothOff(a);
        a->mode = HZ_MODE_TIMEOUT;
        Broadcast(a, false);
        return;
    }
    if (calls) {
        a->state = HZ_CALLS_AFTER_CELL;
        return;
    }
    // Without the service the evaluation stops here, after the calls were checked, and no zone
    // parameters are requested.
    if (a->home_sim != HZ_SIM_SERVICE) {
        IndicatorOff(a);
        a->state = HZ_IDLE;
        return;
    }
    BothOff(a);
    // Each evaluation starts from empty flags and record numbers, since they describe one cell.
    // The saved kinds, the memory cache and the rotating number carry over from one evaluation to
    // the next.
    a->params = HzZoneParams{};
    a->flags = HzZoneFlags{};
    std::memset(a->found_record, 0, sizeof a->found_record);
    std::memset(a->empty_record, 0, sizeof a->empty_record);
    a->page_stored = 0;
    a->result = HZ_RESULT_NONE;
    a->cache_index = HZ_NOT_CACHED;
    a->state = HZ_READ_PARAMS;
    SendBytes(a, HZ_RES_SIM, {0, 0x62, 0x4C});
}

// The answer to the SIM check.
void SimChecked(App* a, const std::uint8_t* p, std::uint32_t n) {
    // The answer 0xFB puts off the decision until SimReady repeats the check. In
    // HZ_SIM_CHECK_AGAIN the same answer counts as no service, so there is no second wait.
    if (a->state == HZ_SIM_CHECK && n >= 4 && p[3] == 0xFB) {
        a->state = HZ_WAIT_SIM;
        return;
    }
    // For the repeated check SimReady has already done this reset.
    if (a->state == HZ_SIM_CHECK) ResetStatus(a);
    // MCC 262, MNC 07: the high 4 bits of byte 5 are not looked at.
    const bool service = n >= 7 && p[2] == 0x2F && p[3] == 1 && p[4] == 0x62 && (p[5] & 0x0F) == 2 && p[6] == 0x70;
    a->home_sim = service ? HZ_SIM_SERVICE : HZ_SIM_NO_SERVICE;
    if (service) {
        for (HzCacheEntry& e : a->cache) e = HzCacheEntry{0, 0, {}, HZ_CACHE_EMPTY};
        a->cache_ready = 1;
    }
    // The cell is read with or without the service; CallStatus later separates the two cases by
    // home_sim.
    ReadCell(a);
}

void StartTimer(App* a) {
    // HZ_PAGE_TICKS is 12000 for 60 seconds, which makes a tick 5 ms.
    CM_Timer_Start(a->timer, HZ_PAGE_TICKS);
    a->timer_running = 1;
}
void StopTimer(App* a) {
    CM_Timer_Stop(a->timer);
    a->timer_running = 0;
}

// The mode tells which request is being answered. A failure matters for the subscription alone;
// after an unsubscription the flow continues either way.
void BroadcastAnswer(App* a, const std::uint8_t* p, std::uint32_t n) {
    const bool done = n >= 3 && p[2] == 0;
    switch (a->mode) {
    case HZ_MODE_PAGE: Evaluate(a); break;
    case HZ_MODE_TIMEOUT: EndStep(a); break;
    default:
        // The subscription.
        if (!done) {
            // Without a subscription no page will come, so the evaluation ends instead of waiting
            // for the time-out. A zone already shown from a cache stays on display.
            EndStep(a);
            break;
        }
        a->state = HZ_WAIT_PAGE;
        StartTimer(a);
        break;
    }
}

// A broadcast page. Only a page of message 221 ends the wait and its
// timer: one of another message leaves both running (stopping the timer
// for it would leave the application waiting for good).
void Page(App* a, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4 || p[3] == 0) return;
    const std::uint8_t* page = p + 4;
    // The copy is limited to the page buffer, and page_length records how much really arrived for
    // hz_coordinates_parse to check.
    const std::size_t have = std::min<std::size_t>(n - 4, HZ_PAGE_SIZE);
    if (have < 8) {
        SimTraceWrite("homezone: a short broadcast page dropped\n");
        return;
    }
    if (Be16(page + 4) != HZ_CB_IDENTIFIER) return;
    StopTimer(a);
    // The high 4 bits are the page number, so 0x11 is stored and 0x22 is not. A later page still
    // ends the wait, but Evaluate then finds nothing stored.
    if ((page[7] >> 4) <= 1) {
        std::memset(a->page, 0, sizeof a->page);
        std::memcpy(a->page, page, have);
        a->page_length = static_cast<std::uint8_t>(have);
        a->page_stored = 1;
    }
    // Evaluation waits for the answer to this unsubscription: BroadcastAnswer calls Evaluate when
    // it sees HZ_MODE_PAGE.
    a->mode = HZ_MODE_PAGE;
    Broadcast(a, false);
}

void TimedOut(App* a) {
    a->timer_running = 0;
    // An expiry that arrives after the wait has ended must not disturb the step now running.
    if (a->state != HZ_WAIT_PAGE) return;
    a->mode = HZ_MODE_TIMEOUT;
    ReadCalls(a, false);
}

// ---- Indications and answers ----

bool Valid(const HzCell& c) { return c.valid != 0; }

void CellChanged(App* a, const std::uint8_t* p, std::uint32_t n) {
    // The report is kept in every state, so that an evaluation put off until EndStep works with
    // the latest cell.
    a->new_cell = hz_cell_parse(p, n);
    const HzCell& c = a->new_cell;
    switch (a->state) {
    case HZ_IDLE: EvaluateCell(a, c); break;
    case HZ_SHOWN:
    case HZ_SHOWN_IN_CALL:
        // While a zone is shown, an incomplete report is ignored unless its registration state
        // says that service has ended.
        if (!Valid(c) && !Ends(c)) break;
        if (a->state == HZ_SHOWN_IN_CALL) CallOff(a);
        a->calls_in_zone = 0;
        BothOff(a);
        a->mode = HZ_MODE_CELL_CHANGED;
        // EndStep clears the buffers and, because of this flag, evaluates new_cell at once.
        a->reevaluate = 1;
        EndStep(a);
        break;
    default:
        // A running sequence of requests is not interrupted; the flag is picked up when it reaches
        // EndStep.
        if (Valid(c)) a->reevaluate = 1;
        break;
    }
}

void SimReady(App* a) {
    switch (a->state) {
    case HZ_WAIT_SIM:
        ResetStatus(a);
        SimCheck(a, HZ_SIM_CHECK_AGAIN);
        break;
    // The last report is preferred, with the current cell as the fallback when that report was
    // incomplete.
    case HZ_IDLE: EvaluateCell(a, a->new_cell.valid ? a->new_cell : a->cell); break;
    case HZ_SHOWN:
    case HZ_SHOWN_IN_CALL:
        if (a->state == HZ_SHOWN_IN_CALL) CallOff(a);
        a->calls_in_zone = 0;
        BothOff(a);
        a->mode = HZ_MODE_SIM_EVENT;
        a->reevaluate = 1;
        EndStep(a);
        break;
    default: a->reevaluate = 1; break;
    }
}

void CallUp(App* a) {
    if (a->state != HZ_SHOWN && a->state != HZ_SHOWN_IN_CALL) return;
    // The call indication is switched on for the first call; further calls raise the count alone.
    if (a->state == HZ_SHOWN) CallOn(a);
    ++a->calls_in_zone;
    a->state = HZ_SHOWN_IN_CALL;
}

void CallEnded(App* a) {
    switch (a->state) {
    // The call status is asked for again, since calls are not counted in this state. If another
    // call is still up, CallStatus returns to the same state.
    case HZ_CALLS_AFTER_CELL: EvaluateCell(a, a->cell); break;
    case HZ_CALLS_AFTER_TIMEOUT:
        BothOff(a);
        a->mode = HZ_MODE_TIMEOUT;
        Broadcast(a, false);
        break;
    case HZ_SHOWN_IN_CALL:
        // With two calls the first end lowers the count from 2 to 1 and stops here; the second
        // brings it to 0 and the zone is evaluated afresh.
        if (a->calls_in_zone && --a->calls_in_zone) break;
        CallOff(a);
        BothOff(a);
        a->mode = HZ_MODE_CALL_ENDED;
        a->reevaluate = 1;
        EndStep(a);
        break;
    default: break;
    }
}

void StoreChanged(App* a) {
    // Acts on record 0 alone, and when the card lacks the service but a cell in service is known.
    if (a->store_record != 0 || a->home_sim == HZ_SIM_SERVICE || !a->cell.valid || Ends(a->cell)) return;
    if (a->state == HZ_IDLE) ReadCalls(a, true);
    else if (a->state != HZ_SHOWN) a->reevaluate = 1;
}

// The key holds the resource in its high byte and the message in its low byte, and an answer is
// its request plus one: 0x19 sent to the SIM resource returns as 0x091A. The state checks drop
// answers that no step is waiting for.
void Dispatch(App* a, const std::uint8_t* p, std::uint16_t key, std::uint32_t n) {
    switch (key) {
    case 0x091A:
        if (n >= 3 && (a->state == HZ_SIM_CHECK || a->state == HZ_SIM_CHECK_AGAIN)) SimChecked(a, p, n);
        break;
    case 0x0963:
        if (n < 4) break;
        // The sub-code is not tested here because hz_zone_params_parse does it; an answer with
        // another one ends the evaluation.
        if (a->state == HZ_READ_PARAMS) ZoneParams(a, p, n);
        else if (a->state == HZ_READ_SIM_CACHE && p[2] == 0x4D) SimRecord(a, p, n);
        else if ((a->state == HZ_ERASE || a->state == HZ_WRITE_SIM_CACHE) && p[2] == 0x4E) WriteAnswer(a);
        break;
    case 0x09EF:
        if (n < 4) break;
        a->sim_event[0] = p[2];
        a->sim_event[1] = p[3];
        if (p[2] == 13 && p[3] == 11) SimReady(a);
        break;
    case 0x0A01:
        if (a->state != HZ_READ_CELL) break;
        a->new_cell = hz_cell_parse(p, n);
        if (n < 3 || p[2] != 0) a->state = HZ_IDLE;
        else EvaluateCell(a, a->new_cell);
        break;
    case 0x0A02: CellChanged(a, p, n); break;
    case 0x0121:
        if (a->state == HZ_READ_CALLS && n >= 3) CallStatus(a, p[2]);
        break;
    case 0x0103: CallUp(a); break;
    case 0x0104:
    case 0x0109: CallEnded(a); break;
    case 0x020F:
        if (a->state == HZ_WAIT_CB_ANSWER) BroadcastAnswer(a, p, n);
        break;
    case 0x0210:
        if (a->state == HZ_WAIT_PAGE) Page(a, p, n);
        break;
    case 0x7A01:
        if (n < 3) break;
        a->store_record = p[2];
        StoreChanged(a);
        break;
    default: break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&homezoneApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    // The base constructor has already filled the PanelApp part at the front, so the clearing
    // starts behind it.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // These are the unrequested indications that Dispatch handles, ended by 0. The arrays are
    // static so that they outlast this call.
    static const std::uint16_t kIndications[] = {0xFFFF, 0x0103, 0x0109, 0x0104, 0x7A01, 0x09EF, 0x0A02, 0x0210, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->timer = CM_Timer_Create(0, HZ_TIMER_USER, o);
    // Has to follow the clearing, since zero is wrong for some fields: the rotating record starts
    // at 1 and empty cache entries have status 2.
    ResetStatus(a);
    a->home_sim = HZ_SIM_NO_SERVICE;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&homezoneApplication_Class, o, id, a1, a2, a3);
    SimCheck(A(o), HZ_SIM_CHECK);
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // Two bytes are the minimum for any message; the handlers check for more where they read
    // further. The base class gets the message in either case.
    if (p && n >= 2) Dispatch(A(o), p, static_cast<std::uint16_t>(a3), n);
    return ooc_send_super(&homezoneApplication_Class, o, id, a1, a2, a3);
}

OocWord Timer(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    App* a = A(o);
    // Both the timer and its user value must match before the expiry counts as the page time-out.
    if (static_cast<std::uint32_t>(a1) == a->timer && static_cast<std::uint8_t>(a2) == HZ_TIMER_USER) TimedOut(a);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {CM_TIMER_EXPIRY, Timer},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing zero entry of the table.
const OocClass homezoneApplication_Class = {&homezoneApplication_Class, &PanelApp_Class, kEvents,
                                            static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                            sizeof(homezoneApplication), "homezoneApplication"};

const PANEL_CHILD_ENTRY* hz_indicator() { return indicator_descriptor(kIndicatorId); }
const PANEL_CHILD_ENTRY* hz_tag_indication() { return soft_ind_definition(kTagItem); }
const PANEL_CHILD_ENTRY* hz_call_indication() { return soft_ind_definition(kCallItem); }

// ---- The pure parts ----

bool hz_zone_params_parse(const std::uint8_t* p, std::size_t n, HzZoneParams* out) {
    *out = HzZoneParams{};
    // Working on a zero-filled copy of full size lets the fixed offsets below be read without
    // further checks: the zones start at 68 and four of 40 bytes end exactly at 228.
    std::uint8_t b[HZ_PARAMS_SIZE] = {};
    if (p) std::memcpy(b, p, std::min(n, sizeof b));
    if (n < 4 || b[1] != 0x63 || b[2] != 0x4C) return false;
    out->status = b[3];
    if (b[3] != 1) return false;
    for (unsigned z = 0; z < HZ_ZONES; ++z) {
        const std::uint8_t* q = b + HZ_PARAMS_ZONES + HZ_PARAMS_ZONE_SIZE * z;
        HzZone& e = out->zone[z];
        e.x = Be32(q);
        e.y = Be32(q + 4);
        // The radius is held squared, so hz_zone_check compares it with a squared distance and
        // needs no root.
        e.radius2 = Be32(q + 8);
        e.flags = q[13];
        // The tag: UCS-2 big-endian from 14, at most 12 characters.
        for (std::size_t k = 0; k < HZ_TAG; ++k) {
            const ucs2_char c = Be16(q + 14 + 2 * k);
            if (!c) break;
            e.tag[k] = c;
        }
    }
    return true;
}

void hz_zone_kinds(const HzZoneParams& params, std::uint8_t (&kinds)[HZ_ZONES]) {
    for (unsigned z = 0; z < HZ_ZONES; ++z) {
        const std::uint8_t k = params.zone[z].flags & 3;
        kinds[z] = k == 1 ? HZ_KIND_HOME : k == 3 ? HZ_KIND_CITY : HZ_KIND_NONE;
    }
}

bool hz_coordinates_parse(const std::uint8_t* page, std::size_t n, std::uint32_t* x, std::uint32_t* y) {
    constexpr std::uint16_t kChars = 12;
    // Twelve characters of 7 bits are 84 bits, which rounds up to 11 octets, so a record needs at
    // least 19 bytes.
    constexpr std::size_t kOctets = (kChars * 7 + 7) / 8;
    if (!page || std::min(n, HZ_PAGE_SIZE) < HZ_PAGE_TEXT + kOctets) return false;
    std::uint8_t octets[kOctets];
    std::memcpy(octets, page + HZ_PAGE_TEXT, kOctets);
    std::uint8_t codes[kChars + 1] = {};
    gsm_unpack_7bit(codes, octets, kChars);
    gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, codes, kChars);
    std::uint32_t v[2] = {0, 0};
    for (unsigned k = 0; k < kChars; ++k) {
        // The digit 5 is 0x35 and gives 5, while a colon, 0x3A, gives 10 and rejects the page.
        const unsigned digit = codes[k] & 0x0F;
        if (digit > 9) return false;
        // The first six characters build X and the last six Y: 004512 becomes 4512. The outputs
        // are written after all twelve have passed.
        v[k / 6] = v[k / 6] * 10 + digit;
    }
    *x = v[0];
    *y = v[1];
    return true;
}

std::uint8_t hz_zone_check(const HzZoneParams& params, const std::uint8_t (&kinds)[HZ_ZONES], HzZoneFlags* f,
                           std::uint32_t x, std::uint32_t y, unsigned* zone) {
    for (unsigned z = 0; z < HZ_ZONES; ++z) {
        const bool home = kinds[z] == HZ_KIND_HOME, city = kinds[z] == HZ_KIND_CITY;
        if (!home && !city) continue;
        const HzZone& e = params.zone[z];
        // The smaller value is taken from the larger because an unsigned difference the other way
        // round would wrap.
        const std::uint32_t dx = e.x > x ? e.x - x : x - e.x;
        const std::uint32_t dy = e.y > y ? e.y - y : y - e.y;
        // This test must come before the squares: six-digit coordinates can differ by 999999,
        // whose square does not fit in 32 bits.
        if (dx > HZ_COORDINATE_LIMIT || dy > HZ_COORDINATE_LIMIT) {
            if (home && f->in_zone[z]) {
                f->in_zone[z] = 0;
                f->left[z] = 1;
            }
            f->city[z] = 0;
            continue;
        }
        const std::uint32_t d = dx * dx + dy * dy;  // at most 2 x 10^8
        // The edge counts as inside: distances of 300 and 400 give 250000, which a squared radius
        // of 250000 still includes.
        if (d <= e.radius2) {
            if (home && !f->in_zone[z]) {
                f->in_zone[z] = 1;
                f->entered[z] = 1;
            }
            if (city) f->city[z] = 1;
        } else if (home && f->in_zone[z]) {
            f->in_zone[z] = 0;
            f->left[z] = 1;
        }
    }
    // Home zones are searched before city zones, so home wins where they overlap, and the lowest
    // index wins within a kind.
    for (unsigned z = 0; z < HZ_ZONES; ++z)
        if (kinds[z] == HZ_KIND_HOME && f->in_zone[z]) {
            *zone = z;
            return HZ_RESULT_HOME;
        }
    for (unsigned z = 0; z < HZ_ZONES; ++z)
        if (kinds[z] == HZ_KIND_CITY && f->city[z]) {
            *zone = z;
            return HZ_RESULT_CITY;
        }
    return HZ_RESULT_NONE;
}

HzCell hz_cell_parse(const std::uint8_t* p, std::size_t n) {
    HzCell c{};
    if (!p || n < 4) return c;
    bool reg = false, cell = false;
    std::size_t at = 4;
    // The walk ends at the announced count or at the end of the data, whichever comes first.
    for (unsigned k = 0; k < p[3] && at + 2 <= n; ++k) {
        const std::uint8_t id = p[at], length = p[at + 1];
        // The length includes the two header bytes. A smaller one would leave the position on the
        // same block or inside its header, and one past the end would lead to reads beyond the
        // message.
        if (length < 2 || at + length > n) break;
        if (id == 0 && length >= 3) {
            c.reg_state = p[at + 2];
            reg = true;
        } else if (id == 9 && length >= 8) {
            c.lac = Be16(p + at + 2);
            c.ci = Be16(p + at + 6);
            cell = true;
        }
        at += length;
    }
    c.valid = reg && cell ? 1 : 0;
    return c;
}

void homezoneApplication_create(std::uint16_t object) {
    // A second call keeps the running instance and its state as long as it is still registered.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Set after the clearing, which would leave 0 here, and before ooc_new, whose constructor
    // registers the object.
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&homezoneApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

homezoneApplication* homezone_get() { return g_created ? &g_app : nullptr; }

// Deletes the timer before the object is unregistered. Afterwards homezone_get returns null, a
// second call does nothing, and the instance can be created again.
void homezone_destroy() {
    if (!g_created) return;
    if (g_app.timer) CM_Timer_Delete(g_app.timer);
    g_app.timer = 0;
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
