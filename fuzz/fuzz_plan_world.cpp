// A world plan from settings read off the bytes (sides from 150 and players
// from 0, so some are refused; the landscape's numbers as they come) over a
// fixed template list: a refusal only for settings out of range, otherwise a
// plan that keeps its rules, and settings seen again in the run must give the
// plan they gave the first time.
//
// A side is 150 to 649 tiles (most of them up to 449), or 4001 to 4100
// (refused) when its top bit is set. The planner's rules are the same at
// every size, and a larger world only gives it more islands to place, each
// tried against those placed: sides of up to 849 made an input cost some
// 5 ms (of up to 4,000, 20 ms), nearly all of it in those tries. Sides of up
// to 649 still reach the giant template class (from 350,000 tiles) and
// crowded own worlds; the planner's tests plan the largest and most crowded
// (4,000 tiles a side, 250 islands). The tries are still most of an input's
// 2 ms or less: in a full own world most miss what little room is left; the
// planner skips only those of sides it finds fit nowhere and leaves untested
// those where not even its least island fits. An input plans once: the
// planner's tests plan the same settings twice and on several threads, and a
// repeat here (see generation_repeats.h) checks it after other inputs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz/generation_repeats.h"
#include "halvkit/core/byte_io.h"
#include "sim/generation/world_planner.h"
#include "tests/sim/generation/planner_fixture.h"

namespace {

namespace sim = tavro::sim;

// Seven values in eight give a side of 150 to 449, the eighth one of 450 to
// 649: most inputs plan worlds of a few dozen islands, and every size stays
// within reach.
std::uint32_t plan_side(std::uint16_t value) {
    if ((value & 0x8000) != 0) return 4001 + (value & 0x7fff) % 100;
    if ((value & 7) == 7) return 450 + (value >> 3) % 200;
    return 150 + value % 300;
}

sim::WorldSettings plan_settings_of(std::span<const std::uint8_t> bytes) {
    halvkit::core::ByteReader in(bytes);
    sim::WorldSettings s;
    s.width = plan_side(in.u16().value_or(350));
    s.height = plan_side(in.u16().value_or(200));
    s.players = static_cast<std::uint8_t>(in.u8().value_or(4) % 14);
    const std::uint8_t amounts = in.u8().value_or(0);
    s.islands = static_cast<sim::WorldSettings::Amount>(amounts & 3);
    s.villages = static_cast<sim::WorldSettings::Amount>((amounts >> 2) & 3);
    s.volcano_islands = static_cast<sim::WorldSettings::Amount>((amounts >> 4) & 3);
    s.level = static_cast<std::uint8_t>(amounts >> 6);
    const std::uint8_t kinds = in.u8().value_or(0);
    s.island_sizes = static_cast<sim::IslandSizes>(kinds % 3);
    s.island_shapes = static_cast<sim::IslandShapes>((kinds / 3) % 3);
    s.starts_together = (kinds & 0x80) != 0;
    s.gold_islands = in.u8().value_or(0);
    auto& l = s.landscape;
    l.land = in.u8().value_or(15);
    l.min_side = in.u16().value_or(30);
    l.max_side = in.u16().value_or(100);
    const std::uint8_t shape = in.u8().value_or(0);
    l.spread = static_cast<sim::WorldSettings::Landscape::Spread>(shape % 3);
    l.gap = static_cast<sim::WorldSettings::Landscape::Gap>((shape / 3) % 3);
    l.outline = static_cast<sim::WorldSettings::Landscape::Outline>((shape / 9) % 3);
    l.veins = in.u16().value_or(100);
    s.seed = in.u64().value_or(0);
    return s;
}

std::uint64_t plan_settings_key(tavro_fuzz::GenerationDigest& d, const sim::WorldSettings& s) {
    d.add(s.width).add(s.height).add(s.players).add(static_cast<std::uint8_t>(s.islands));
    d.add(static_cast<std::uint8_t>(s.villages))
        .add(static_cast<std::uint8_t>(s.volcano_islands))
        .add(s.level);
    d.add(static_cast<std::uint8_t>(s.island_sizes)).add(static_cast<std::uint8_t>(s.island_shapes));
    d.add(s.starts_together).add(s.gold_islands).add(s.seed);
    const auto& l = s.landscape;
    d.add(l.land).add(l.min_side).add(l.max_side).add(static_cast<std::uint8_t>(l.spread));
    d.add(static_cast<std::uint8_t>(l.gap)).add(static_cast<std::uint8_t>(l.outline)).add(l.veins);
    return d.finish();
}

// Every value of the plan.
std::uint64_t plan_digest(tavro_fuzz::GenerationDigest& d, const sim::WorldPlan& plan) {
    sim::planner_fixture::add_plan_values(d, plan);
    return d.finish();
}

bool plan_refusable(const sim::WorldSettings& s) {
    return s.width < 200 || s.width > 4000 || s.height < 200 || s.height > 4000 || s.players == 0 ||
           s.players > 12;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<sim::TemplateInfo> templates = sim::planner_fixture::template_list();
    static tavro_fuzz::GenerationRepeats repeats;
    static tavro_fuzz::GenerationDigest digest;
    const sim::WorldSettings settings = plan_settings_of(std::span<const std::uint8_t>(data, size));
    std::vector<std::string> warnings;
    const auto plan = sim::plan_world(settings, templates, &warnings);
    if (!plan.ok()) {
        if (!plan_refusable(settings)) std::abort();
        return 0;
    }
    if (plan_refusable(settings)) std::abort();
    if (!sim::planner_fixture::plan_faults(settings, plan.value()).empty()) std::abort();
    const std::uint64_t key = plan_settings_key(digest, settings);
    if (!repeats.same_as_before(key, plan_digest(digest, plan.value()))) std::abort();
    return 0;
}
