/*
 * Plays one scripted campaign on two simulations built from the same inputs and checks after the
 * steps that they have not drifted apart. Each step runs a method of the campaign on both twins,
 * compares their states and prints one line. The steps build on each other, so a failed one keeps
 * the later ones from running, while the closing timeline is printed either way, from the first
 * twin's records.
 */
#include "tools/stage/land_forces_sample.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/sim/land_campaign.h"

namespace {

namespace ts = tavro::sim;
namespace fx = tavro::sim::fixture;

std::string ticks_text(const std::vector<std::uint64_t>& ticks) {
    std::string text;
    for (const std::uint64_t t : ticks) {
        text += (text.empty() ? "" : ", ") + std::to_string(t);
    }
    return text.empty() ? "none" : text;
}

// Runs a step on both twins; false when it fails on either or they part.
bool step(fx::LandCampaign& a, fx::LandCampaign& b, const char* what, bool (fx::LandCampaign::*run)()) {
    // Both twins run before either result is looked at, so a failure on the first does not leave
    // the second a step behind.
    const bool done_a = (a.*run)();
    const bool done_b = (b.*run)();
    // The lists are compared directly as well as through the state hash.
    const bool alike =
        a.sim->state_hash() == b.sim->state_hash() && a.world().soldiers == b.world().soldiers &&
        a.world().cost_buildings == b.world().cost_buildings && a.world().ships == b.world().ships;
    std::printf("  tick %5llu: %s%s; twins %s\n", static_cast<unsigned long long>(a.ticks), what,
                done_a && done_b ? "" : " FAILED", alike ? "agree" : "DIFFER");
    return done_a && done_b && alike;
}

}  // namespace

bool show_land_forces(const ts::World& skirmish, const tavro::assets::BuildingTable& buildings,
                      const tavro::assets::FigureTable& figures) {
    fx::LandCampaign a(skirmish, buildings, figures);
    fx::LandCampaign b(skirmish, buildings, figures);
    if (!a.found) {
        std::printf("Land forces: the skirmish lacks its castle, its ship or the rival's tower\n");
        return false;
    }
    std::printf("Land forces on twins: the castle trains two swordsmen, they sail and take a tower:\n");
    bool ok = step(a, b, "two swordsmen queued (one paid from the castle's stock)",
                   &fx::LandCampaign::queue_swordsmen);
    ok = ok && step(a, b, "both trained", &fx::LandCampaign::train);
    if (ok) {
        // Does not go through the step helper, so the twins are next compared after boarding. When
        // the first release fails the second is not tried.
        const bool released = a.release() && b.release();
        std::printf("  tick %5llu: released toward the half cell (%u, %u) in square formation:%s\n",
                    static_cast<unsigned long long>(a.ticks), fx::LandCampaign::kMusterX,
                    fx::LandCampaign::kMusterY, released ? "" : " FAILED");
        for (const ts::Soldier& s : a.world().soldiers) {
            std::printf("    soldier %u goes to (%u, %u)\n", s.id, s.target.x, s.target.y);
        }
        ok = released;
    }
    ok = ok && step(a, b, "both aboard the ship", &fx::LandCampaign::board);
    ok = ok && step(a, b, "the ship moved beside the second island; both landed", &fx::LandCampaign::land);
    ok = ok && step(a, b, "the rival's tower attacked", &fx::LandCampaign::attack);
    ok = ok && step(a, b, "the rival's tower fell", &fx::LandCampaign::take_tower);
    const auto& e = a.event_ticks;
    // Joins two lists one after the other, so the ticks are in order within each list but not
    // necessarily across both.
    std::vector<std::uint64_t> fallen = e[3];  // destroyed, or taken
    fallen.insert(fallen.end(), e[14].begin(), e[14].end());
    constexpr std::uint8_t kSwords = fx::LandCampaign::kSwords;
    // A stock list too short to hold the swords' slot counts as none kept.
    const std::uint32_t kept =
        a.world().cities[0].stock.size() > kSwords ? a.world().cities[0].stock[kSwords] : 0;
    // After an early failure the events not reached have empty lists and read "none".
    std::printf(
        "  castle: swords asked for at tick %s, delivered at tick %s (the town keeps %u of %u); units "
        "trained at ticks %s\n",
        ticks_text(a.request_ticks).c_str(), ticks_text(a.delivery_ticks).c_str(), kept,
        static_cast<unsigned>(halvwrite::kSkirmishStoreSwords), ticks_text(e[9]).c_str());
    std::printf("  boarded at ticks %s; landed at tick %s; peace ended at tick %s; tower down at tick %s\n",
                ticks_text(e[12]).c_str(), ticks_text(e[11]).c_str(), ticks_text(e[8]).c_str(),
                ticks_text(fallen).c_str());
    return ok;
}
