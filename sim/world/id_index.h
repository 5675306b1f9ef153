#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/world/search_steps.h"

namespace tavro::sim {

// Turns the fixed 32-bit id of a ship or land unit into its position in the
// World's vector. Appends keep it current cheaply, erasures renumber it in one
// pass, and any other change of the vector leaves it stale, so the next lookup
// rebuilds it. The element type only needs a u32 `id` member.
struct IdIndex {
    struct Entry {
        std::uint32_t id = 0;
        std::uint32_t index = 0;
    };

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Sorted by id, then by index. Mutable because lookups are const
    // operations of the World that may rebuild the index.
    mutable std::vector<Entry> entries;
    mutable const void* synced_data = nullptr;  // null = stale
    mutable std::uint64_t synced_count = 0;
    mutable std::uint32_t synced_next_id = 0;

    // A copy describes the source's vector, not the copy's, so it starts stale.
    IdIndex() = default;
    IdIndex(const IdIndex& other) : entries(other.entries) {}
    IdIndex& operator=(const IdIndex& other) {
        entries = other.entries;
        synced_data = nullptr;
        return *this;
    }
    IdIndex(IdIndex&& other) noexcept : entries(std::move(other.entries)) { other.synced_data = nullptr; }
    IdIndex& operator=(IdIndex&& other) noexcept {
        entries = std::move(other.entries);
        synced_data = nullptr;
        other.synced_data = nullptr;
        return *this;
    }

    template <typename T>
    bool in_sync(const std::vector<T>& items, std::uint32_t next_id) const {
        return synced_data != nullptr && synced_data == static_cast<const void*>(items.data()) &&
               synced_count == items.size() && synced_next_id == next_id;
    }

    void mark_stale() const { synced_data = nullptr; }

    // After one element was pushed to the back.
    template <typename T>
    void appended(const std::vector<T>& items, bool was_in_sync, std::uint32_t next_id) {
        if (was_in_sync && !items.empty() && (entries.empty() || entries.back().id < items.back().id)) {
            entries.push_back({items.back().id, static_cast<std::uint32_t>(items.size() - 1)});
            record(items, next_id);
        } else {
            mark_stale();
        }
    }

    // Position of the element with this id (the lowest position among equal
    // ids), or kNone.
    template <typename T>
    std::size_t find(const std::vector<T>& items, std::uint32_t id, std::uint32_t next_id) const {
        if (in_sync(items, next_id)) {
            const auto it = lower(id);
            if (it == entries.end() || it->id != id) {
                return kNone;
            }
            if (it->index < items.size() && items[it->index].id == id) {
                return it->index;
            }
        }
        rebuild(items, next_id);
        const auto it = lower(id);
        return it != entries.end() && it->id == id ? it->index : kNone;
    }

    // After the elements at the ascending positions `removed` were taken out
    // and the rest closed up in order.
    template <typename T>
    void erased(const std::vector<T>& items, bool was_in_sync, const std::vector<std::uint32_t>& removed) {
        if (!was_in_sync) {
            mark_stale();
            return;
        }
        std::size_t kept = 0;
        for (const Entry& entry : entries) {
            const auto at = std::lower_bound(removed.begin(), removed.end(), entry.index);
            if (at != removed.end() && *at == entry.index) {
                continue;
            }
            const auto below = static_cast<std::uint32_t>(at - removed.begin());
            entries[kept++] = {entry.id, entry.index - below};
        }
        entries.resize(kept);
        synced_data = items.data();
        synced_count = items.size();
    }

    template <typename T>
    void rebuild(const std::vector<T>& items, std::uint32_t next_id) const {
        search_steps += items.size();
        entries.clear();
        entries.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            entries.push_back({items[i].id, static_cast<std::uint32_t>(i)});
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.id < b.id; });
        record(items, next_id);
    }

private:
    template <typename T>
    void record(const std::vector<T>& items, std::uint32_t next_id) const {
        synced_data = items.data();
        synced_count = items.size();
        synced_next_id = next_id;
    }

    std::vector<Entry>::const_iterator lower(std::uint32_t id) const {
        // Ids are handed out in order and seldom erased, so an id's entry is
        // most often as far from the first entry as the id from the first id;
        // the panels and the map input look units up by the thousand.
        if (!entries.empty() && id >= entries.front().id) {
            const std::uint64_t guess = std::uint64_t{id} - entries.front().id;
            if (guess < entries.size() && entries[guess].id == id &&
                (guess == 0 || entries[guess - 1].id < id)) {
                return entries.cbegin() + static_cast<std::ptrdiff_t>(guess);
            }
        }
        return std::lower_bound(entries.cbegin(), entries.cend(), id,
                                [](const Entry& e, std::uint32_t value) { return e.id < value; });
    }
};

}  // namespace tavro::sim
