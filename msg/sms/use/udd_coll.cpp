// The use-details collectors (udd_coll.h).
#include "udd_coll.h"

#include <cstring>

#include "host/fatal.h"
#include "os_mem.h"

namespace {

// Runs message text, one UCS-2 unit at a time, through one of three scanners picked by the
// collector's kind, and keeps each new find as a heap copy. Scanner state lives in the collector,
// so text can arrive over several udd_coll_scan calls. udd_coll_flush closes a candidate still
// open at the end; until then the queries do not see it. Strings handed out by udd_coll_item
// belong to the collector and die with udd_coll_free.
constexpr ucs2_char kHttp[] = {'h', 't', 't', 'p', ':', '/', '/', 0};
constexpr ucs2_char kHttps[] = {'h', 't', 't', 'p', 's', ':', '/', '/', 0};
constexpr ucs2_char kWww[] = {'w', 'w', 'w', '.', 0};
constexpr ucs2_char kWap[] = {'w', 'a', 'p', '.', 0};

constexpr ucs2_char kNbsp = 0x00A0;
constexpr ucs2_char kLineFeed = 0x000A;

// Scanner states of the e-mail collector.
enum : std::uint32_t { EMAIL_BETWEEN, EMAIL_LOCAL, EMAIL_AFTER_AT, EMAIL_DOMAIN, EMAIL_SKIP };
// Scanner states of the web collector.
enum : std::uint32_t { WEB_BETWEEN, WEB_WORD, WEB_PREFIX, WEB_IN_ADDRESS, WEB_FULL };

bool in_set(ucs2_char c, const char* set) {
    for (; *set; ++set)
        if (c == static_cast<unsigned char>(*set)) return true;
    return false;
}

// Upper-case letters move 32 code points up; the letter table's upper-case
// letters all lie far below the top of the range.
ucs2_char lower(ucs2_char c) { return ucs2_isupper(c) ? static_cast<ucs2_char>(c + 32) : c; }

bool letter_or_digit(ucs2_char c) { return ucs2_isalpha(c) || ucs2_isdigit(c); }

// A copy of the first `n` units of `s` with a terminator; null without memory.
ucs2_char* copy_text(const ucs2_char* s, std::uint32_t n) {
    auto* p = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!p) return nullptr;
    std::memcpy(p, s, n * sizeof(ucs2_char));
    p[n] = 0;
    return p;
}

// A string literal is never null, so its negation is false and the check fails on each call.
void report_unknown_kind() { HOST_CHECK(!"FALSE"); }

// ---- Numbers ----

bool number_part(ucs2_char c) { return (c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+'; }

// Closes the current candidate. One shorter than UDD_NUMBER_MIN is dropped, but the reset at the
// end runs in all cases, so the next number starts empty and unquoted.
void number_end(udd_number_coll* n) {
    if (n->len >= UDD_NUMBER_MIN) {
        int found = -1;
        int last_quoted = -1;
        for (int i = 0; i < n->count; ++i) {
            // The loop goes on after a match because it also looks for the last quoted entry,
            // which a full list may give up.
            if (n->entries[i].quoted) last_quoted = i;
            if (found < 0 && ucs2_strcmp(n->entries[i].text, n->cur) == 0) found = i;
        }
        if (found >= 0) {
            // A repeat adds no entry; it can only raise the flags of the stored one, never clear
            // them.
            if (n->in_quotes) n->entries[found].quoted = 1;
            if (n->cur_cut) n->entries[found].cut = 1;
        } else if (n->count < UDD_MAX_ITEMS) {
            if (ucs2_char* text = copy_text(n->cur, n->len)) {
                n->entries[n->count++] = {text, n->in_quotes, n->cur_cut};
            }
        } else if (n->in_quotes && last_quoted >= 0) {
            // A quoted number takes the place of the last quoted one.
            if (ucs2_char* text = copy_text(n->cur, n->len)) {
                // The old text is released only once the new copy exists, so a failed allocation
                // leaves the entry intact.
                os_block_dealloc(n->entries[last_quoted].text);
                n->entries[last_quoted] = {text, n->in_quotes, n->cur_cut};
            }
        }
    }
    n->len = 0;
    n->cur[0] = 0;
    n->cur_cut = 0;
    n->in_quotes = 0;
}

void number_feed(udd_number_coll* n, ucs2_char c) {
    // Grouping characters vanish without ending the number: "040-123 45" is collected as
    // "04012345".
    if (c == ' ' || c == '-' || c == '.' || c == kNbsp) return;
    if (c == '"') {
        // Read before number_end, which clears in_quotes. An opening quote thus sets the flag for
        // the number that follows, and a closing one stores that number as quoted and leaves the
        // flag at 0.
        const std::uint8_t was = n->in_quotes;
        number_end(n);
        n->in_quotes = was ? 0 : 1;
        return;
    }
    if (!number_part(c)) {
        number_end(n);
        return;
    }
    if (n->len == UDD_NUMBER_MAX) {
        // Keep the last 48 characters.
        std::memmove(n->cur, n->cur + 1, (UDD_NUMBER_MAX - 1) * sizeof(ucs2_char));
        // With 48 characters held, the 49th pushes out the first: 47 move down, the new one goes
        // to index 47 and the terminator to index 48.
        --n->len;
        n->cur_cut = 1;
    }
    n->cur[n->len++] = c;
    n->cur[n->len] = 0;
}

void number_free(udd_number_coll* n) {
    for (int i = 0; i < n->count; ++i) os_block_dealloc(n->entries[i].text);
    n->count = 0;
}

// ---- E-mail addresses ----

bool email_char(ucs2_char c) { return letter_or_digit(c) || in_set(c, "_-."); }

bool email_separator(ucs2_char c) {
    return in_set(c, " ,;:!?/\"(){}[]") || c == kLineFeed || c == kNbsp;
}

// A null buf means that no address is open; email_append relies on this to start a new one.
void email_discard(udd_email_coll* e) {
    os_block_dealloc(e->buf);
    e->buf = nullptr;
    e->len = 0;
    e->cur_cut = 0;
}

// False when no buffer could be had (the address is lost).
bool email_append(udd_email_coll* e, ucs2_char c) {
    if (!e->buf) {
        // Allocated once at full size, with one unit for the terminator, so later appends need no
        // growth.
        e->buf = static_cast<ucs2_char*>(os_block_alloc((UDD_EMAIL_MAX + 1) * sizeof(ucs2_char)));
        if (!e->buf) return false;
        e->len = 0;
    }
    // Characters past the limit are dropped but still count as success; false is kept for a
    // missing buffer.
    if (e->len >= UDD_EMAIL_MAX) {
        e->cur_cut = 1;
        return true;
    }
    e->buf[e->len++] = c;
    e->buf[e->len] = 0;
    return true;
}

bool stored(ucs2_char* const* items, std::uint8_t count, const ucs2_char* s) {
    for (int i = 0; i < count; ++i)
        if (ucs2_strcmp(items[i], s) == 0) return true;
    return false;
}

void email_complete(udd_email_coll* e) {
    // Domain is reached only after a local character, '@' and a domain
    // character.
    if (!HOST_CHECK(e->buf != nullptr && e->len >= 3)) {
        email_discard(e);
        return;
    }
    // Noted before the duplicate and capacity tests, so a shortened address marks the collector
    // even if it is not stored.
    if (e->cur_cut) e->cut = 1;
    if (e->buf[e->len - 1] == '.') e->buf[--e->len] = 0;
    if (e->buf[e->len - 1] != '@' && e->count < UDD_MAX_ITEMS && !stored(e->items, e->count, e->buf)) {
        if (ucs2_char* text = copy_text(e->buf, e->len)) e->items[e->count++] = text;
    }
    email_discard(e);
}

void email_feed(udd_email_coll* e, ucs2_char c) {
    c = lower(c);
    const bool address = email_char(c);
    const bool separator = email_separator(c);
    switch (e->state) {
        case EMAIL_BETWEEN:
            if (address)
                e->state = email_append(e, c) ? EMAIL_LOCAL : EMAIL_SKIP;
            else if (!separator)
                e->state = EMAIL_SKIP;
            break;
        case EMAIL_LOCAL:
            // An '@' that comes too late fails this test, and being neither address character nor
            // separator it discards the word and skips the rest.
            if (c == '@' && e->len < UDD_EMAIL_AT_BEFORE) {
                // The result can be ignored here and in the later states: the buffer already
                // exists, and email_append fails only when it cannot get one.
                email_append(e, c);
                e->state = EMAIL_AFTER_AT;
            } else if (address) {
                email_append(e, c);
            } else {
                email_discard(e);
                e->state = separator ? EMAIL_BETWEEN : EMAIL_SKIP;
            }
            break;
        case EMAIL_AFTER_AT:
            if (address) {
                email_append(e, c);
                e->state = EMAIL_DOMAIN;
            } else {
                email_discard(e);
                e->state = separator ? EMAIL_BETWEEN : EMAIL_SKIP;
            }
            break;
        case EMAIL_DOMAIN:
            if (address) {
                email_append(e, c);
            } else {
                email_complete(e);
                e->state = EMAIL_BETWEEN;
            }
            break;
        case EMAIL_SKIP:
            if (separator) e->state = EMAIL_BETWEEN;
            break;
        default:
            email_discard(e);
            e->state = EMAIL_SKIP;
            break;
    }
}

void email_free(udd_email_coll* e) {
    email_discard(e);
    for (int i = 0; i < e->count; ++i) os_block_dealloc(e->items[i]);
    e->count = 0;
}

// ---- Web addresses ----

bool web_char(ucs2_char c) { return letter_or_digit(c) || in_set(c, "$-_.+!*'(),{}|\\^~[]`;/?:@&=<>#%<>"); }

// Some of these are also in web_char's set; web_feed tests for separators first, so they end an
// address.
bool web_separator(ucs2_char c) { return c == ' ' || c == ';' || c == '{' || c == '}' || c == kNbsp; }

void web_discard(udd_web_coll* w) {
    os_block_dealloc(w->buf);
    w->buf = nullptr;
    w->len = 0;
    w->cap = 0;
    w->last_slash = 0;
    w->cur_cut = 0;
}

// False when the buffer could not grow (the address is lost).
bool web_append(udd_web_coll* w, ucs2_char c) {
    // Two free units are needed, one for the character and one for the terminator.
    if (!w->buf || w->cap - w->len < 2) {
        const std::uint16_t cap = static_cast<std::uint16_t>(w->buf ? w->cap + UDD_WEB_GROW : UDD_WEB_GROW);
        auto* p = static_cast<ucs2_char*>(os_block_alloc(cap * sizeof(ucs2_char)));
        // The old buffer stays in place on failure, so a caller with an address open must discard
        // it.
        if (!p) return false;
        if (w->buf) std::memcpy(p, w->buf, w->len * sizeof(ucs2_char));
        os_block_dealloc(w->buf);
        w->buf = p;
        w->cap = cap;
    }
    w->buf[w->len++] = c;
    w->buf[w->len] = 0;
    return true;
}

void web_complete(udd_web_coll* w) {
    // The length is 0 when an overlong address had no recorded '/' to be shortened at; nothing is
    // stored then.
    if (w->len > 0) {
        if (w->count < UDD_MAX_ITEMS && !stored(w->items, w->count, w->buf)) {
            if (ucs2_char* text = copy_text(w->buf, w->len)) w->items[w->count++] = text;
        }
        if (w->cur_cut) w->cut = 1;
    }
    web_discard(w);
}

bool web_prefix_match(const udd_web_coll* w) {
    for (const ucs2_char* prefix : udd_web_prefixes)
        if (w->len == ucs2_strlen(prefix) && ucs2_strncmp(w->buf, prefix, w->len) == 0) return true;
    return false;
}

void web_feed(udd_web_coll* w, ucs2_char c) {
    if (w->last_slash == 0) c = lower(c);
    const bool separator = web_separator(c);
    switch (w->state) {
        case WEB_BETWEEN:
            if (separator) break;
            if (c == 'w' || c == 'h')
                w->state = web_append(w, c) ? WEB_PREFIX : WEB_WORD;
            else
                w->state = WEB_WORD;
            break;
        case WEB_WORD:
            if (separator) w->state = WEB_BETWEEN;
            break;
        case WEB_PREFIX:
            if (separator) {
                web_discard(w);
                w->state = WEB_BETWEEN;
            } else if (web_prefix_match(w)) {
                if (web_append(w, c)) {
                    w->state = WEB_IN_ADDRESS;
                } else {
                    web_discard(w);
                    w->state = WEB_WORD;
                }
            } else if (w->len >= UDD_WEB_PREFIX_MAX || !web_append(w, c)) {
                web_discard(w);
                w->state = WEB_WORD;
            }
            break;
        case WEB_IN_ADDRESS:
            if (separator) {
                if (w->buf[w->len - 1] == '.') w->buf[--w->len] = 0;
                web_complete(w);
                // Once the list is full the scanner stays in WEB_FULL and ignores the rest of the
                // text.
                w->state = w->count >= UDD_MAX_ITEMS ? WEB_FULL : WEB_BETWEEN;
            } else if (!web_char(c)) {
                // Unlike an e-mail domain, an address broken by a foreign character is thrown
                // away, not stored.
                web_discard(w);
                w->state = WEB_WORD;
            } else if (w->len < UDD_WEB_MAX) {
                // Taken before the append, which advances len, so it is the index of the '/'
                // itself.
                const std::uint16_t at = w->len;
                if (!web_append(w, c)) {
                    web_discard(w);
                    w->state = WEB_WORD;
                } else if (c == '/') {
                    w->last_slash = at;
                }
            } else {
                // Too long: keep what lies before the last '/', unless the
                // address breaks off at a '/' anyway. Either way it is cut.
                if (c != '/') {
                    // The '/' at last_slash goes too, since the length becomes its index.
                    w->len = w->last_slash;
                    w->buf[w->len] = 0;
                }
                w->cur_cut = 1;
                web_complete(w);
                // WEB_WORD skips the remainder of the overlong address, so its tail cannot be
                // taken for a new one.
                w->state = w->count >= UDD_MAX_ITEMS ? WEB_FULL : WEB_WORD;
            }
            break;
        case WEB_FULL:
            break;
        default:
            web_discard(w);
            w->state = WEB_WORD;
            break;
    }
}

void web_free(udd_web_coll* w) {
    web_discard(w);
    for (int i = 0; i < w->count; ++i) os_block_dealloc(w->items[i]);
    w->count = 0;
}

void feed(udd_attr_coll* coll, ucs2_char c) {
    switch (coll->kind) {
        case UDD_KIND_NUMBERS: number_feed(&coll->coll.number, c); break;
        case UDD_KIND_EMAILS: email_feed(&coll->coll.email, c); break;
        case UDD_KIND_WEB: web_feed(&coll->coll.web, c); break;
        default: break;
    }
}

// Rejects kinds above UDD_KIND_WEB, which lets the queries below treat their default case as web.
bool known_kind(const udd_attr_coll* coll) {
    if (coll->kind <= UDD_KIND_WEB) return true;
    report_unknown_kind();
    return false;
}

}  // namespace

// Lower case, because web_feed folds the text before comparing. Their order does not matter, as a
// match needs equal length.
const ucs2_char* const udd_web_prefixes[UDD_WEB_PREFIX_COUNT] = {kHttp, kHttps, kWww, kWap};

udd_attr_coll* udd_coll_new(std::uint32_t kind) {
    if (kind > UDD_KIND_WEB) {
        report_unknown_kind();
        return nullptr;
    }
    auto* coll = static_cast<udd_attr_coll*>(os_block_alloc(sizeof(udd_attr_coll)));
    if (!coll) return nullptr;
    // All zeros is a valid start: both state machines are in their BETWEEN state, no buffer is
    // open and the lists are empty.
    std::memset(coll, 0, sizeof *coll);
    coll->kind = kind;
    return coll;
}

void udd_coll_scan(udd_attr_coll* coll, const ucs2_char* text) {
    if (!coll || !text || !known_kind(coll)) return;
    for (; *text; ++text) feed(coll, *text);
}

void udd_coll_flush(udd_attr_coll* coll) {
    if (!coll || !known_kind(coll)) return;
    // Each scanner needs a character that ends its candidate. A space would not do for numbers,
    // which skip it, so 'X' is used there; for the other two a space is a separator.
    feed(coll, coll->kind == UDD_KIND_NUMBERS ? 'X' : ' ');
}

void udd_coll_free(udd_attr_coll* coll) {
    if (!coll) return;
    switch (coll->kind) {
        case UDD_KIND_NUMBERS: number_free(&coll->coll.number); break;
        case UDD_KIND_EMAILS: email_free(&coll->coll.email); break;
        case UDD_KIND_WEB: web_free(&coll->coll.web); break;
        // An unknown kind is reported and its contents left alone, but the collector block itself
        // is still released.
        default: report_unknown_kind(); break;
    }
    os_block_dealloc(coll);
}

bool udd_coll_is_empty(const udd_attr_coll* coll) {
    if (!coll || !known_kind(coll)) return true;
    switch (coll->kind) {
        case UDD_KIND_NUMBERS: return coll->coll.number.count == 0;
        case UDD_KIND_EMAILS: return coll->coll.email.count == 0;
        default: return coll->coll.web.count == 0;
    }
}

bool udd_coll_has_cut(const udd_attr_coll* coll) {
    if (!coll || !known_kind(coll)) return false;
    switch (coll->kind) {
        case UDD_KIND_NUMBERS: {
            const udd_number_coll& n = coll->coll.number;
            // Numbers carry the flag per entry, so a shortened number that was later replaced no
            // longer counts; the other kinds keep one flag for the whole collector.
            for (int i = 0; i < n.count; ++i)
                if (n.entries[i].cut) return true;
            return false;
        }
        case UDD_KIND_EMAILS: return coll->coll.email.cut != 0;
        default: return coll->coll.web.cut != 0;
    }
}

const ucs2_char* udd_coll_item(const udd_attr_coll* coll, std::uint32_t n) {
    if (!coll || !known_kind(coll)) return nullptr;
    switch (coll->kind) {
        // An index past the end gives null, so a caller can step through the items until null.
        case UDD_KIND_NUMBERS: return n < coll->coll.number.count ? coll->coll.number.entries[n].text : nullptr;
        case UDD_KIND_EMAILS: return n < coll->coll.email.count ? coll->coll.email.items[n] : nullptr;
        default: return n < coll->coll.web.count ? coll->coll.web.items[n] : nullptr;
    }
}
