/*
 * Queues the commands the card path sends and, when a test calls pump(), runs them on a simulated
 * card and hands the answers back through the access layer. attach() has to come first, because it
 * makes the card and installs Queue as the sender; detach() undoes both. The card and the queue
 * are file-level state, so there is one card at a time.
 */
#include "wim_sim_card_pump.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "wim_access.h"
#include "wim_pemba.h"
#include "wimi_wm_card.h"

namespace wscp {

namespace {

std::unique_ptr<simwim::Card> g_card;
std::deque<std::pair<std::uint8_t, simwim::Bytes>> g_queue;

const std::string& Fixture() {
    static const std::string folder = simwim::make_fixture(WIMI_CARD_SCRIPT);
    return folder;
}

void Queue(std::uint8_t tag, std::uint16_t length, const std::uint8_t* command) {
    g_queue.emplace_back(tag, simwim::Bytes(command, command + length));
}

}  // namespace

bool attach(bool fixture) {
    g_card = std::make_unique<simwim::Card>();
    g_queue.clear();
    if (fixture && !simwim::load(*g_card, Fixture())) return false;
    wimi_card_sender_set(Queue);
    return true;
}

void pump() {
    while (!g_queue.empty() && g_card) {
        // Copied out before the pop destroys the entry. Answering may send a further command,
        // which lands in the queue through Queue and is taken by this same loop.
        auto [tag, command] = g_queue.front();
        g_queue.pop_front();
        const simwim::Bytes answer = g_card->apdu(command);
        auto* block = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(answer.size())));
        if (!block) continue;
        std::memcpy(block, answer.data(), answer.size());
        wim_access_card_response(tag, 0, static_cast<std::uint16_t>(answer.size()), block);
    }
}

void detach() {
    g_queue.clear();
    wimi_card_wim_context_drop();
    wimi_card_sender_set(nullptr);
    g_card.reset();
}

simwim::Card& card() { return *g_card; }

const std::string& folder() { return Fixture(); }

}  // namespace wscp
