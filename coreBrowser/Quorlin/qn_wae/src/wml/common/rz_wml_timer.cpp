// The card timer (its value read from the card's timer element and kept in
// the timer's variable), the intrinsic events of the card and the deck's
// template, and the activation of a shown element by the user.
#include "rz_wml_timer.h"

#include "rz_wml_agent.h"
#include "rz_wml_format.h"
#include "rz_wml_interp.h"
#include "rz_wml_nav.h"
#include "rz_wml_select.h"
#include "rz_wml_task.h"

using namespace rz_wml_agent;

namespace {

// The longest period the 16-bit timer value holds, in tenths; a larger value
// runs as this one (its variable keeps the text as it was written).
constexpr RZ_Int32 kLongestPeriod = 65535;

// A positive decimal integer without trailing characters.
bool ReadPeriod(const RZ_Ucs2* text, RZ_Uint16* period) {
    // Null and empty text fail before the conversion, so the end checks below deal with real text.
    if (!text || !*text) return false;
    const RZ_Ucs2* end = nullptr;
    const RZ_Int32 value = RZ_Str_Strtol(text, &end, 10);
    // The whole text must be consumed and the number be above zero: "15" gives 15, "15x" fails
    // because the end stops at x, and "0" and "-3" fail on the range. "70000" passes and is cut to
    // 65535. A successful read therefore never yields 0, which leaves 0 free to mean "no timer"
    // for the callers.
    if (!end || end == text || *end != 0 || value <= 0) return false;
    *period = static_cast<RZ_Uint16>(value > kLongestPeriod ? kLongestPeriod : value);
    return true;
}

// 10 passes up; any other failure of a set leaves the variable as it was.
RZ_Status_t SetTimerVar(RZ_Wml_Interp_t* interp, const RZ_Ucs2* name, const RZ_Ucs2* value) {
    // Swallowing the other failures means that a name the variable store refuses does not keep the
    // timer from starting with the period already read.
    return RZ_Wml_SetVar(interp, name, value) == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_SUCCESS;
}

// Must pair the same events as EventName: FireOn looks for the attribute first and for an onevent
// child of that name second. Anything but the two entry events falls to ontimer, so FireOn asserts
// the event beforehand.
RZ_Uint16 EventAttribute(RZ_Uint32 event) {
    switch (event) {
        case RZ_WML_EVENT_ONENTERFORWARD: return RZ_WML_ATTR_ONENTERFORWARD;
        case RZ_WML_EVENT_ONENTERBACKWARD: return RZ_WML_ATTR_ONENTERBACKWARD;
        default: return RZ_WML_ATTR_ONTIMER;
    }
}

// The spelling is compared with the type attribute of an onevent element, so it has to be the WML
// name of the event.
const char* EventName(RZ_Uint32 event) {
    switch (event) {
        case RZ_WML_EVENT_ONENTERFORWARD: return "onenterforward";
        case RZ_WML_EVENT_ONENTERBACKWARD: return "onenterbackward";
        default: return "ontimer";
    }
}

// Separates the events that can chain from card to card without the user, and so are counted in
// entryEventCount, from the timer event, which is not counted.
bool IsEntryEvent(RZ_Uint32 event) {
    return event == RZ_WML_EVENT_ONENTERFORWARD || event == RZ_WML_EVENT_ONENTERBACKWARD;
}

// Lets the content handler stop an event before its task runs. A missing display table or a
// missing hook counts as consent; any status other than RZ_STAT_SUCCESS ends FireOn with that
// status.
RZ_Status_t AskHook(RZ_Wml_Interp_t* interp) {
    const RZ_Wml_DisplayApi_t* display = Display(interp);
    if (!display || !display->intrinsicEventHook) return RZ_STAT_SUCCESS;
    return display->intrinsicEventHook(interp->browser_app);
}

// One element (the card or the template): 1 handled, 0 nothing for the
// event, or a failure.
RZ_Status_t FireOn(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Uint32 event) {
    RZ_ASSERT(event == RZ_WML_EVENT_ONENTERFORWARD || event == RZ_WML_EVENT_ONENTERBACKWARD ||
              event == RZ_WML_EVENT_ONTIMER);
    RZ_Ucs2* url = nullptr;
    RZ_Status_t status = Attr(interp, element, EventAttribute(event), &url);
    // RZ_STAT_FAILURE does not end the search here: while url is null, control falls to the
    // onevent children below.
    if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE) return status;
    // The attribute wins over onevent children: once there is a URL, each path in this block
    // returns, and the child loop is not reached.
    if (url) {
        RZ_Ucs2* absolute = nullptr;
        status = RZ_Wml_ResolveUrl(interp, url, &absolute);
        RZ_Str_Delete(url);
        if (status == RZ_STAT_SUCCESS && absolute) {
            status = AskHook(interp);
            if (status == RZ_STAT_SUCCESS) {
                // RZ_Wml_FireIntrinsicEvent looks at taskType afterwards. Without this assignment,
                // a NOOP left by an earlier task could make the jump look as if nothing had
                // happened.
                interp->taskType = RZ_WML_TASK_GO;
                if (IsEntryEvent(event)) ++interp->entryEventCount;
                status = RZ_Wml_Go(interp, absolute, nullptr);
            }
            RZ_Str_Delete(absolute);
            if (status != RZ_STAT_SUCCESS) return status;
        } else {
            // A URL that could not be resolved still uses up the event: the result is
            // RZ_STAT_SUCCESS without a jump, so neither the onevent children nor the template get
            // a turn. Other failures, such as lack of memory, go up.
            RZ_Str_Delete(absolute);
            if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE) return status;
        }
        return RZ_STAT_SUCCESS;
    }

    RZ_Wml_ChildIter_t iter;
    if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, element) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&iter, &child)) {
        if (TypeOf(interp, &child) != RZ_WML_ELEM_ONEVENT) continue;
        if (IsEntryEvent(event)) ++interp->entryEventCount;
        // The first child whose type matches decides the event; a second onevent of the same type
        // further down is not run.
        if (!AttrIs(interp, &child, RZ_WML_ATTR_TYPE, EventName(event))) continue;
        status = AskHook(interp);
        if (status != RZ_STAT_SUCCESS) return status;
        status = RZ_Wml_ExecuteTask(interp, &child);
        // A task that merely failed has still claimed the event. Passing RZ_STAT_FAILURE up would
        // read as "nothing for the event" and make the caller try the template as well.
        if (status == RZ_STAT_SUCCESS || status == RZ_STAT_FAILURE) return RZ_STAT_SUCCESS;
        return status;
    }
    return RZ_STAT_FAILURE;
}

}  // namespace

void RZ_Wml_SetTimerStartFlag(RZ_Wml_Interp_t* interp, RZ_Uint8 value) {
    if (interp) interp->timerStarted = value;
}

RZ_Uint8 RZ_Wml_GetTimerStartFlag(RZ_Wml_Interp_t* interp) { return interp ? interp->timerStarted : 0; }

// Replaces a timer that is still running with one for the current card. The period comes from
// RZ_Wml_ReadCardTimer, and a failure there, such as an unreadable value, is returned without
// creating a timer.
RZ_Status_t RZ_Wml_StartCardTimer(RZ_Wml_Interp_t* interp) {
    const RZ_Wml_TimerApi_t* timer = Timer(interp);
    RZ_ASSERT(timer != nullptr);
    if (!timer) return RZ_STAT_BAD_INPUT_PARAM;
    // Raised before the card is examined, so the flag tells that a start was attempted, not that a
    // timer is running: it is also 1 for a card without a timer element.
    RZ_Wml_SetTimerStartFlag(interp, 1);
    if (TimerRunning(interp)) {
        const RZ_Status_t paused = timer->pause(interp->browser_app);
        // Both calls are made before either status is looked at, so a failed pause does not leave
        // the old timer undestroyed.
        const RZ_Status_t destroyed = timer->destroy(interp->browser_app);
        if (paused != RZ_STAT_SUCCESS) return paused;
        if (destroyed != RZ_STAT_SUCCESS) return destroyed;
    }
    RZ_Uint16 period = 0;
    const RZ_Status_t status = RZ_Wml_ReadCardTimer(interp, RZ_WML_TIMER_READ_VALUE, &period);
    if (status != RZ_STAT_SUCCESS) return status;
    // A period of 0 with RZ_STAT_SUCCESS means that the card has no timer element or that no value
    // was found for it; nothing is created then.
    return period ? timer->create(interp->browser_app, period) : RZ_STAT_SUCCESS;
}

// Finds the card's first timer element and, depending on the mode, reads its period, stores "0" in
// its variable on expiry, or saves the time left. The period pointer must not be null in any mode,
// as it is written before anything is checked.
RZ_Status_t RZ_Wml_ReadCardTimer(RZ_Wml_Interp_t* interp, RZ_Uint32 mode, RZ_Uint16* period) {
    *period = 0;
    RZ_Wml_Element_t card;
    if (!interp || !CurrentCard(interp, &card)) return RZ_STAT_FAILURE;
    RZ_Wml_ChildIter_t iter;
    if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, &card) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_Wml_Element_t timerElement;
    bool found = false;
    // Testing found first stops the iterator from stepping on, so timerElement still holds the
    // match after the loop.
    while (!found && RZ_Wml_Decoder_ChildIterNext(&iter, &timerElement))
        found = TypeOf(interp, &timerElement) == RZ_WML_ELEM_TIMER;
    if (!found) return RZ_STAT_SUCCESS;

    RZ_Ucs2* name = nullptr;
    if (Attr(interp, &timerElement, RZ_WML_ATTR_NAME, &name) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    // An empty name is turned into no name, so the branches below need only the null test to know
    // whether there is a variable to read or write.
    if (name && !*name) {
        RZ_Str_Delete(name);
        name = nullptr;
    }
    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (mode == RZ_WML_TIMER_READ_VALUE) {
        RZ_Ucs2* value = nullptr;
        // The variable goes before the value attribute, which acts as its default. With value "50"
        // and the variable unset, the period is 50 and the variable becomes "50"; if 20 tenths
        // were later saved as remaining, the next start runs for 20.
        const RZ_Status_t got = name ? RZ_Wml_GetVar(interp, name, &value) : RZ_STAT_FAILURE;
        if (got == RZ_STAT_OUT_OF_MEMORY) {
            status = RZ_STAT_OUT_OF_MEMORY;
        } else if (got == RZ_STAT_SUCCESS && value) {
            // A variable that is set but not a positive number fails without falling back to the
            // attribute. After an expiry has stored "0", a new start thus gets RZ_STAT_FAILURE and
            // no timer until the variable changes.
            if (!ReadPeriod(value, period)) status = RZ_STAT_FAILURE;
        } else {
            // The pointer is about to be reused for the attribute, so whatever the variable read
            // left in it is released first.
            RZ_Str_Delete(value);
            value = nullptr;
            const RZ_Status_t read = Attr(interp, &timerElement, RZ_WML_ATTR_VALUE, &value);
            if (read == RZ_STAT_OUT_OF_MEMORY) {
                status = RZ_STAT_OUT_OF_MEMORY;
            } else if (value) {
                // The default reaches the variable only after it has proved to be a usable period,
                // so a malformed attribute does not overwrite anything.
                if (!ReadPeriod(value, period))
                    status = RZ_STAT_FAILURE;
                else if (name)
                    status = SetTimerVar(interp, name, value);
            }
        }
        RZ_Str_Delete(value);
    } else if (mode == RZ_WML_TIMER_READ_EXPIRY) {
        if (name) {
            const RZ_Ucs2 zero[] = {'0', 0};
            status = SetTimerVar(interp, name, zero);
        }
    } else {
        // Any mode other than the first two lands here. The timer must still exist, because the
        // time left is asked from it.
        const RZ_Wml_TimerApi_t* timer = Timer(interp);
        RZ_Uint16 remaining = 0;
        status = timer ? timer->read(interp->browser_app, &remaining) : RZ_STAT_BAD_INPUT_PARAM;
        if (status == RZ_STAT_SUCCESS) {
            *period = remaining;
            if (name) {
                // Twelve units are ample: a 16-bit number has at most five digits, as in 65535,
                // plus the terminator.
                RZ_Ucs2 text[12];
                RZ_Str_Itoa(remaining, text);
                status = SetTimerVar(interp, name, text);
            }
        }
    }
    // A failed value read reports 0 even if the period was already parsed, for instance when
    // storing the default ran out of memory. In the remaining mode the period is kept, since the
    // timer did deliver it.
    if (status != RZ_STAT_SUCCESS && mode == RZ_WML_TIMER_READ_VALUE) *period = 0;
    RZ_Str_Delete(name);
    return status;
}

// The order matters: the variable is zeroed and the timer destroyed before ontimer fires. The
// event may navigate, and since the timer element is looked up in the current card, doing this
// afterwards could affect the new card's variable and timer. Only lack of memory in the first step
// stops the event; a card that cannot be read does not.
RZ_Status_t RZ_Wml_CardTimerExpired(RZ_Wml_Interp_t* interp) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Uint16 period = 0;
    if (RZ_Wml_ReadCardTimer(interp, RZ_WML_TIMER_READ_EXPIRY, &period) == RZ_STAT_OUT_OF_MEMORY)
        return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Wml_TimerApi_t* timer = Timer(interp);
    if (timer) {
        const RZ_Status_t status = timer->destroy(interp->browser_app);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_Wml_FireIntrinsicEvent(interp, RZ_WML_EVENT_ONTIMER);
}

// Asks the card first and the deck's template only when the card had nothing for the event, so a
// card's binding shadows the template's. The interpreter must not be null, as it is used without a
// check.
RZ_Status_t RZ_Wml_FireIntrinsicEvent(RZ_Wml_Interp_t* interp, RZ_Uint32 event) {
    RZ_Status_t status = RZ_STAT_FAILURE;
    RZ_Wml_Element_t element;
    if (CurrentCard(interp, &element)) {
        status = FireOn(interp, &element, event);
        if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE) return status;
    }
    if (status == RZ_STAT_FAILURE && interp->decoder &&
        RZ_Wml_Decoder_GetTemplateElement(interp->decoder, &element)) {
        status = FireOn(interp, &element, event);
        if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE) return status;
    }
    // A noop task counts as handled, which keeps the template out, but is reported as
    // RZ_STAT_FAILURE, so the caller sees that no action followed.
    return status == RZ_STAT_SUCCESS && interp->taskType != RZ_WML_TASK_NOOP ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

// Translates the id given to a shown element into its place in the element table and lets the
// element's type choose the action. inputValue matters for input elements alone. An unknown id, or
// an element of another type, gives RZ_STAT_FAILURE.
RZ_Status_t RZ_Wml_ActivateElement(RZ_Wml_Interp_t* interp, RZ_Int16 id, const RZ_Ucs2* inputValue) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Int32 index = RZ_Wml_ElementIndex(interp, id);
    if (index < 0 || !interp->decoder) return RZ_STAT_FAILURE;
    const RZ_Wml_Element_t* element = interp->elementTable[index];
    RZ_Uint16 token = 0;
    if (RZ_Wml_Decoder_GetElementType(interp->decoder, element, &token) != RZ_STAT_SUCCESS)
        return RZ_STAT_OUT_OF_MEMORY;
    switch (token) {
        case RZ_WML_ELEM_A:
        case RZ_WML_ELEM_ANCHOR:
        case RZ_WML_ELEM_DO: return RZ_Wml_ExecuteTask(interp, element);
        // With a null valid pointer the caller does not learn that a value broke the format:
        // InputEvent then unsets the variable and returns RZ_STAT_SUCCESS.
        case RZ_WML_ELEM_INPUT: return RZ_Wml_InputEvent(interp, element, inputValue, true, nullptr);
        case RZ_WML_ELEM_OPTION: return RZ_Wml_PickOption(interp, element);
        default: return RZ_STAT_FAILURE;
    }
}

// Checks an entered value against maxlength and format and, when store is set, puts it in the
// input's variable. Without store it is a pure check, and the status carries the verdict. A null
// value is treated as the empty string.
RZ_Status_t RZ_Wml_InputEvent(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* input, const RZ_Ucs2* value,
                              RZ_Bool store, RZ_Uint8* valid) {
    if (!interp || !input) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Uint32 publicId = 0;
    RZ_Status_t status = RZ_Wml_GetDeckPublicId(interp, &publicId);
    if (status != RZ_STAT_SUCCESS) return status;
    const RZ_Ucs2 empty[] = {0};
    if (!value) value = empty;

    RZ_Ucs2 *name = nullptr, *format = nullptr, *emptyOk = nullptr, *maxLength = nullptr;
    // Releases the four attribute strings and passes the result through. Each return from here on
    // must go through it, or the strings leak.
    const auto done = [&](RZ_Status_t result) {
        RZ_Str_Delete(name);
        RZ_Str_Delete(format);
        RZ_Str_Delete(emptyOk);
        RZ_Str_Delete(maxLength);
        return result;
    };
    if (Attr(interp, input, RZ_WML_ATTR_NAME, &name) == RZ_STAT_OUT_OF_MEMORY ||
        Attr(interp, input, RZ_WML_ATTR_FORMAT, &format) == RZ_STAT_OUT_OF_MEMORY ||
        Attr(interp, input, RZ_WML_ATTR_EMPTYOK, &emptyOk) == RZ_STAT_OUT_OF_MEMORY ||
        Attr(interp, input, RZ_WML_ATTR_MAXLENGTH, &maxLength) == RZ_STAT_OUT_OF_MEMORY)
        return done(RZ_STAT_OUT_OF_MEMORY);

    // A maxlength that is not an integer, or is negative, sets no limit. With a limit of 3, "abcd"
    // fails here in both modes, before the variable or the valid flag is touched.
    if (maxLength && RZ_Str_IsValidInt(maxLength)) {
        const RZ_Int32 limit = RZ_Str_Atoi(maxLength);
        if (limit >= 0 && static_cast<RZ_Int32>(RZ_Str_Strlen(value)) > limit) return done(RZ_STAT_FAILURE);
    }
    // Three states, so that the validator can tell a missing attribute from an explicit one: 0 for
    // absent or any other text, 1 for "true", 2 for "false".
    RZ_Uint32 emptyOkValue = 0;
    if (emptyOk && RZ_Str_StrcmpConst(emptyOk, "true") == 0)
        emptyOkValue = 1;
    else if (emptyOk && RZ_Str_StrcmpConst(emptyOk, "false") == 0)
        emptyOkValue = 2;

    const bool ok = RZ_Wml_ValidateInput(value, format, emptyOkValue, false, publicId);
    if (valid) *valid = ok ? 1 : 0;
    // The verdict has consequences only if the input has a format; without one the value is stored
    // whatever the validator said. With one, a bad value clears the variable when storing, so no
    // stale earlier entry survives, and fails when only checking.
    if (format && !ok) {
        if (!store) return done(RZ_STAT_FAILURE);
        if (name) RZ_Wml_UnsetVar(interp, name);
        return done(RZ_STAT_SUCCESS);
    }
    if (!store) return done(RZ_STAT_SUCCESS);
    status = RZ_Wml_SetVar(interp, name, value);
    // A refused set is not an error for the user's input, so RZ_STAT_FAILURE becomes
    // RZ_STAT_SUCCESS; lack of memory still goes up.
    return done(status == RZ_STAT_SUCCESS || status == RZ_STAT_FAILURE ? RZ_STAT_SUCCESS : status);
}
