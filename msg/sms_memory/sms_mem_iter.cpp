/*
 * Walks the list of message memories and delivers a memory and a location for each IT_NEXT. Next
 * finds a memory that accepts the selector and folder, then sends IT_STEP to the object itself, so
 * a derived class changes what is delivered by replacing the step. A step that answers 0 has
 * finished with its memory, and the walk moves to the next entry. The current entry, the location
 * and the passed places carry the walk from call to call until IT_RESET clears them. The iterator
 * over concatenated parts replaces IT_NEXT itself and reads from its own table.
 */
#include "sms_mem_iter.h"

#include <cstring>

#include "sms_mem_events.h"
#include "sms_memories.h"
#include "sms_msg.h"
#include "sms_stored_msg.h"

namespace {

SMSMemoryIter* It(void* obj) { return static_cast<SMSMemoryIter*>(obj); }
SMSMemoryCritIter* Crit(void* obj) { return static_cast<SMSMemoryCritIter*>(obj); }
SMSMemoryConcatIter* Concat(void* obj) { return static_cast<SMSMemoryConcatIter*>(obj); }

std::uint16_t PlacesOf(void* memory) { return static_cast<std::uint16_t>(ooc_send0(memory, MM_GET_PLACES)); }

// ---- SMSMemoryIter ----

OocWord Construct(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    SMSMemoryIter* it = It(obj);
    it->selector = static_cast<std::uint8_t>(a2);
    it->folder = static_cast<std::uint8_t>(a3);
    it->current = nullptr;
    it->location = 0;
    it->passed = 0;
    it->accepted = 0;
    return ooc_ptr(obj);
}

// The walk resumes where the last call stopped: accepted stays 1 while the same memory is being
// stepped, so MM_ACCEPTS is asked once per memory however many locations it yields. At the end
// current rests on the null entry that closes the list, so further calls answer 0 until a reset.
OocWord Next(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryIter* it = It(obj);
    if (!it->current) {
        it->current = mm_list();
        it->accepted = 0;
    }
    for (; *it->current; ++it->current, it->accepted = 0) {
        void* memory = *it->current;
        // The continue still runs the loop's increment, which clears accepted for the next entry.
        // A refused memory adds nothing to passed, as its places are not part of this iterator's
        // numbering.
        if (it->selector != SMS_MEMORY_ALL && !it->accepted &&
            ooc_send(memory, MM_ACCEPTS, it->selector, it->folder, 0) != 1)
            continue;
        it->accepted = 1;
        if (ooc_send1(obj, IT_STEP, 0) == 1) {
            if (auto* out = ooc_as<void*>(a1)) *out = memory;
            if (auto* out = ooc_as<std::uint16_t>(a2)) *out = it->location;
            return 1;
        }
        // Added only once the step has ended, so passed holds the places in front of the current
        // memory and passed + location is a position in the combined numbering.
        it->passed = static_cast<std::uint16_t>(it->passed + PlacesOf(memory));
    }
    return 0;
}

// Delivers each memory once, with its number of places as the location. The first call finds
// location 0 and sets it, for example to 20; the second finds 20, puts it back to 0 and ends the
// memory. A memory with no places, which includes one that is not ready, is passed over.
OocWord Step(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryIter* it = It(obj);
    if (it->location == 0) {
        it->location = PlacesOf(*it->current);
        return it->location != 0;
    }
    it->location = 0;
    return 0;
}

// The location given here matters to the find iterator, which takes it as the number to look up.
// The selector and folder stay as constructed.
OocWord Reset(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SMSMemoryIter* it = It(obj);
    it->location = static_cast<std::uint16_t>(a1);
    it->current = nullptr;
    it->passed = 0;
    it->accepted = 0;
    return 0;
}

// Null both before the first IT_NEXT and after the last, when current points at the closing null
// entry.
void* Current(SMSMemoryIter* it) { return it->current ? *it->current : nullptr; }

OocWord GetMemory(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(Current(It(obj))); }
OocWord GetSelector(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return It(obj)->selector; }
OocWord GetFolder(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return It(obj)->folder; }

OocWord GetPosition(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryIter* it = It(obj);
    // Location 0 means that nothing is being delivered, so the position is 0 as well and not the
    // sum of the passed places.
    if (auto* out = ooc_as<std::uint16_t>(a1))
        *out = it->location ? static_cast<std::uint16_t>(it->passed + it->location) : 0;
    if (auto* out = ooc_as<std::uint16_t>(a2)) *out = it->location;
    return 0;
}

// Gives the current location in the numbering of another memory id and folder, which may span
// other memories than this iterator's own. It therefore adds up the places afresh instead of using
// passed. With memories of 10, 50 and 20 places, of which the first and third accept the pair,
// location 4 of the third gives 10 + 4 = 14. The answer is 0 if the current memory does not accept
// the pair.
OocWord GetPositionIn(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryIter* it = It(obj);
    void* memory = Current(it);
    if (it->location == 0 || !memory || ooc_send(memory, MM_ACCEPTS, a1, a2, 0) != 1) return 0;
    OocWord sum = 0;
    for (void* const* m = mm_list(); m != it->current && *m; ++m)
        if (ooc_send(*m, MM_ACCEPTS, a1, a2, 0) == 1) sum += PlacesOf(*m);
    return sum + it->location;
}

// Gives up the rest of the current memory. It makes the same changes as Next does when a step
// ends, adding the places to passed and clearing accepted, so that later positions stay right and
// the next memory is asked again.
OocWord SkipMemory(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryIter* it = It(obj);
    if (!Current(it)) return 0;
    it->passed = static_cast<std::uint16_t>(it->passed + PlacesOf(*it->current));
    it->location = 0;
    ++it->current;
    it->accepted = 0;
    return 0;
}

const OocEvent kIterEvents[] = {
    {OOC_CONSTRUCT, Construct},    {IT_NEXT, Next},           {IT_STEP, Step},
    {IT_RESET, Reset},             {IT_GET_MEMORY, GetMemory}, {IT_GET_SELECTOR, GetSelector},
    {IT_GET_FOLDER, GetFolder},    {IT_GET_POSITION, GetPosition}, {IT_GET_POSITION_IN, GetPositionIn},
    {IT_SKIP_MEMORY, SkipMemory},  {0, nullptr},
};

// ---- SMSMemoryFindIter ----

OocWord FindStep(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemoryIter* it = It(obj);
    if (it->location == 0) return 0;
    const std::uint16_t places = PlacesOf(*it->current);
    // Here location is what remains of the combined number. With memories of 10 and 20 places,
    // number 15 exceeds the first, leaves 15 - 10 = 5 and is found at location 5 of the second. A
    // number beyond all places runs off the end of the list, and IT_NEXT answers 0.
    if (places >= it->location) return 1;
    it->location = static_cast<std::uint16_t>(it->location - places);
    return 0;
}

const OocEvent kFindEvents[] = {{IT_STEP, FindStep}, {0, nullptr}};

// ---- SMSMemoryCritIter ----

OocWord CritConstruct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base constructor has to run first, because the folder of the selection depends on the
    // selector it stores.
    ooc_send_super(&SMSMemoryCritIter_Class, obj, id, a1, a2, a3);
    SMSMemoryCritIter* c = Crit(obj);
    c->selection.location = 0;
    c->selection.folder = c->it.selector == SMS_MEMORY_ALL ? 0 : static_cast<std::uint8_t>(a3);
    c->selection.status_mask = SMS_MASK_ANY;
    c->selection.type = SMS_TYPE_ANY;
    c->count = 0;
    return ooc_ptr(obj);
}

// The criteria step with `header` (or none).
OocWord CritStepWith(void* obj, SmsMessageHeader* header) {
    SMSMemoryCritIter* c = Crit(obj);
    // The search starts one behind the last hit: after a hit at 4 it starts at 5, and in a new
    // memory, where location is 0, at 1. MM_FIND_NEXT works on the selection itself, whose
    // location is read back as the place of the hit.
    c->selection.location = static_cast<std::uint16_t>(c->it.location + 1);
    if (ooc_send2(*c->it.current, MM_FIND_NEXT, ooc_ptr(&c->selection), ooc_ptr(header)) == 1) {
        c->it.location = c->selection.location;
        ++c->count;
        return 1;
    }
    // Back to 0, so that the next memory is searched from its first location.
    c->it.location = 0;
    return 0;
}

// Next sends the step with no header, so a plain criteria walk yields locations only. The step
// uses the current list entry, so it may be sent directly only while a memory is current.
OocWord CritStep(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return CritStepWith(obj, ooc_as<SmsMessageHeader>(a1));
}

// Calls Reset directly and does not send IT_RESET, since on a search iterator that event would
// arrive at SearchReset, which reads its argument as a message and calls this function again.
OocWord CritResetWith(void* obj, OocWord mask, OocWord type) {
    SMSMemoryCritIter* c = Crit(obj);
    c->selection.status_mask = static_cast<std::uint8_t>(mask);
    c->selection.type = static_cast<std::uint8_t>(type);
    c->count = 0;
    return Reset(obj, IT_RESET, 0, 0, 0);
}

OocWord CritReset(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) { return CritResetWith(obj, a1, a2); }

const OocEvent kCritEvents[] = {
    {OOC_CONSTRUCT, CritConstruct}, {IT_STEP, CritStep}, {IT_RESET, CritReset}, {0, nullptr}};

// ---- SMSMemorySearchIter ----

SMSMemorySearchIter* Search(void* obj) { return static_cast<SMSMemorySearchIter*>(obj); }

// The header may be null if the allocation fails. The object is still built, and its step then
// finds nothing.
OocWord SearchConstruct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SMSMemorySearchIter_Class, obj, id, a1, a2, a3);
    Search(obj)->message = nullptr;
    Search(obj)->header = static_cast<SmsMessageHeader*>(sms_buf_alloc(sizeof(SmsMessageHeader)));
    return ooc_ptr(obj);
}

// Releases the header before the base classes finalize the object. The message belongs to the
// caller and is left alone.
OocWord SearchFinalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    sms_buf_free(Search(obj)->header);
    Search(obj)->header = nullptr;
    return ooc_send_super(&SMSMemorySearchIter_Class, obj, id, a1, a2, a3);
}

// Stays within the current memory until a stored header satisfies the message, or the memory has
// no more candidates. The count of the criteria part therefore includes candidates that TM_MATCHES
// turned down.
OocWord SearchStep(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SMSMemorySearchIter* s = Search(obj);
    if (!s->header || !s->message) return 0;
    while (CritStepWith(obj, s->header) == 1)
        if (ooc_send1(s->message, TM_MATCHES, ooc_ptr(s->header)) == 1) return 1;
    return 0;
}

// Narrows the walk to the message's own type, so that other stored types are not offered to
// TM_MATCHES. The message must outlive the walk, as only its pointer is kept.
OocWord SearchReset(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    SMSMemorySearchIter* s = Search(obj);
    s->message = ooc_as<void>(a1);
    return CritResetWith(obj, SMS_MASK_ANY, s->message ? ooc_send0(s->message, TM_GET_TYPE) : SMS_TYPE_ANY);
}

// TM_MATCHES without a header asks the message itself first; an answer of 0 ends the search before
// any memory is stepped.
OocWord SearchNext(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    SMSMemorySearchIter* s = Search(obj);
    if (!s->message || ooc_send1(s->message, TM_MATCHES, 0) == 0) return 0;
    return ooc_send_super(&SMSMemorySearchIter_Class, obj, id, a1, a2, a3);
}

const OocEvent kSearchEvents[] = {{OOC_CONSTRUCT, SearchConstruct}, {OOC_FINALIZE, SearchFinalize},
                                  {IT_STEP, SearchStep},           {IT_RESET, SearchReset},
                                  {IT_NEXT, SearchNext},           {0, nullptr}};

// ---- SMSMemoryBrowseIter ----

SMSMemoryBrowseIter* Browse(void* obj) { return static_cast<SMSMemoryBrowseIter*>(obj); }

OocWord BrowseConstruct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SMSMemoryBrowseIter_Class, obj, id, a1, a2, a3);
    Browse(obj)->header = static_cast<SmsMessageHeader*>(sms_buf_alloc(sizeof(SmsMessageHeader)));
    return ooc_ptr(obj);
}

OocWord BrowseFinalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    sms_buf_free(Browse(obj)->header);
    Browse(obj)->header = nullptr;
    return ooc_send_super(&SMSMemoryBrowseIter_Class, obj, id, a1, a2, a3);
}

// Uses the iterator's own header because IT_NEXT passes none to the step. The next step hands the
// same buffer to MM_FIND_NEXT again, so a caller should take what it needs before going on.
OocWord BrowseStep(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Browse(obj)->header ? CritStepWith(obj, Browse(obj)->header) : 0;
}

const OocEvent kBrowseEvents[] = {{OOC_CONSTRUCT, BrowseConstruct},
                                  {OOC_FINALIZE, BrowseFinalize},
                                  {IT_STEP, BrowseStep},
                                  {0, nullptr}};

// ---- SMSMemoryConcatIter ----

OocWord ConcatConstruct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SMSMemoryConcatIter_Class, obj, id, a1, a2, a3);
    SMSMemoryConcatIter* c = Concat(obj);
    std::memset(c->locations, 0, sizeof c->locations);
    std::memset(c->memories, 0, sizeof c->memories);
    c->folder = 0;
    c->cursor = 0;
    return ooc_ptr(obj);
}

// Copies the table, so the caller's record need not outlive the call. Without a record the earlier
// parts stay and only the folder changes.
OocWord ConcatSetParts(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryConcatIter* c = Concat(obj);
    if (const auto* parts = ooc_as<const SmsConcatParts>(a1)) {
        for (std::uint8_t i = 0; i < SMS_CONCAT_SLOTS; ++i) {
            c->locations[i] = parts->location[i];
            c->memories[i] = parts->memory[i];
        }
    }
    c->folder = static_cast<std::uint8_t>(a2);
    return 0;
}

// The cursor moves on before the slot is examined, so after a delivery it equals the part's number
// counted from 1. Locations {5, 0, 9} give 5 with cursor 1, then 9 with cursor 3, then the end. A
// part whose memory is not in the list also answers 0, but only when the caller asks for the
// memory; otherwise no lookup is made.
OocWord ConcatNext(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SMSMemoryConcatIter* c = Concat(obj);
    while (c->cursor < SMS_CONCAT_SLOTS) {
        const std::uint8_t part = c->cursor++;
        if (c->locations[part] == 0) continue;
        if (auto* out = ooc_as<void*>(a1)) {
            *out = mm_list_find(c->memories[part], c->folder);
            if (!*out) return 0;
        }
        if (auto* out = ooc_as<std::uint16_t>(a2)) *out = c->locations[part];
        c->it.location = c->locations[part];
        return 1;
    }
    return 0;
}

OocWord ConcatMemoryId(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return a1 < SMS_CONCAT_SLOTS ? Concat(obj)->memories[a1] : 0;
}
OocWord ConcatLocation(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return a1 < SMS_CONCAT_SLOTS ? Concat(obj)->locations[a1] : 0;
}
OocWord ConcatCursor(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Concat(obj)->cursor; }
OocWord ConcatSelector(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Concat(obj)->folder; }

// The CI_ events reuse numbers of base events: CI_SET_PARTS is IT_RESET, CI_GET_MEMORY_ID is
// IT_GET_MEMORY, CI_GET_LOCATION is IT_GET_FOLDER and CI_GET_CURSOR is IT_GET_POSITION. On this
// class those numbers have the meaning given here, so code holding a base iterator must not send
// them blindly.
const OocEvent kConcatEvents[] = {
    {OOC_CONSTRUCT, ConcatConstruct}, {CI_SET_PARTS, ConcatSetParts}, {IT_NEXT, ConcatNext},
    {CI_GET_MEMORY_ID, ConcatMemoryId}, {IT_GET_SELECTOR, ConcatSelector}, {CI_GET_LOCATION, ConcatLocation},
    {CI_GET_CURSOR, ConcatCursor},    {0, nullptr},
};

}  // namespace

// The number after the table is its count of entries without the closing {0, nullptr}, here 10,
// and has to change together with the table.
const OocClass SMSMemoryIter_Class = {&SMSMemoryIter_Class, &Object_Class, kIterEvents, 10, sizeof(SMSMemoryIter),
                                      "SMSMemoryIter"};
// Adds no fields, hence the size of the base structure.
const OocClass SMSMemoryFindIter_Class = {&SMSMemoryFindIter_Class, &SMSMemoryIter_Class, kFindEvents, 1,
                                          sizeof(SMSMemoryIter), "SMSMemoryFindIter"};
const OocClass SMSMemoryCritIter_Class = {&SMSMemoryCritIter_Class, &SMSMemoryIter_Class, kCritEvents, 3,
                                          sizeof(SMSMemoryCritIter), "SMSMemoryCritIter"};
const OocClass SMSMemorySearchIter_Class = {&SMSMemorySearchIter_Class, &SMSMemoryCritIter_Class, kSearchEvents, 5,
                                            sizeof(SMSMemorySearchIter), "SMSMemorySearchIter"};
const OocClass SMSMemoryBrowseIter_Class = {&SMSMemoryBrowseIter_Class, &SMSMemoryCritIter_Class, kBrowseEvents, 3,
                                            sizeof(SMSMemoryBrowseIter), "SMSMemoryBrowseIter"};
const OocClass SMSMemoryConcatIter_Class = {&SMSMemoryConcatIter_Class, &SMSMemoryIter_Class, kConcatEvents, 7,
                                            sizeof(SMSMemoryConcatIter), "SMSMemoryConcatIter"};
