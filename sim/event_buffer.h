#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tavro::sim {

// The events of one kind, oldest first. Positions are absolute: `dropped`
// counts every entry ever removed from the front, by trimming or by a reader
// taking them, so a reader that remembers `next_position()` finds exactly the
// events that came after, and one that fell behind notices it.
template <typename T>
struct EventBuffer {
    // Above kLimit entries only the newest kKeep stay: memory is bounded and
    // trimming copies at most once per kKeep + 1 pushes.
    static constexpr std::size_t kLimit = 8192;
    static constexpr std::size_t kKeep = 4096;

    std::vector<T> entries;
    std::uint64_t dropped = 0;

    // The absolute position the next event will have.
    std::uint64_t next_position() const { return dropped + entries.size(); }

    void trim() {
        if (entries.size() > kLimit) {
            const std::size_t gone = entries.size() - kKeep;
            entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(gone));
            dropped += gone;
        }
    }

    // Trims first, so a buffer holds at most kLimit + 1 entries after a push.
    void push(T event) {
        trim();
        entries.push_back(std::move(event));
    }

    // Moves every event of `from` to the end (leaving `from` empty with its
    // memory), then trims.
    void append(std::vector<T>& from) {
        entries.insert(entries.end(), std::make_move_iterator(from.begin()),
                       std::make_move_iterator(from.end()));
        from.clear();
        trim();
    }

    // Hands every retained event to a reader that consumes them all.
    std::vector<T> take() {
        std::vector<T> taken = std::move(entries);
        entries.clear();
        dropped += taken.size();
        return taken;
    }
};

}  // namespace tavro::sim
