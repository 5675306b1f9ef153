#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavro::ui {

// Numbers to places in one open table, probed in a line: one allocation for
// all of them where a tree makes a node for each (keys.cfg's readings look up
// a chord and a slot for every binding and line, a box selection thousands
// of units). No key may be all ones: that is the mark of a free cell.
class PlaceTable {
public:
    explicit PlaceTable(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < expected * 2) capacity *= 2;
        cells_.assign(capacity, Cell{});
    }

    // The place under the key, `absent` when it has none.
    std::size_t get(std::uint64_t key, std::size_t absent) const {
        for (std::size_t i = home(key);; i = next(i)) {
            if (cells_[i].key == key) return cells_[i].place;
            if (cells_[i].key == kFree) return absent;
        }
    }

    // Puts the place under the key unless it has one; false when it had.
    bool try_set(std::uint64_t key, std::size_t place) {
        if (get(key, kNone) != kNone) return false;
        set(key, place);
        return true;
    }

    // Puts the place under the key, over the one it had.
    void set(std::uint64_t key, std::size_t place) {
        if ((count_ + 1) * 2 > cells_.size()) grow();
        std::size_t i = home(key);
        while (cells_[i].key != kFree && cells_[i].key != key) i = next(i);
        if (cells_[i].key == kFree) ++count_;
        cells_[i] = Cell{key, place};
    }

    void erase(std::uint64_t key) {
        std::size_t hole = home(key);
        while (cells_[hole].key != key) {
            if (cells_[hole].key == kFree) return;
            hole = next(hole);
        }
        // The cells behind it in its run move up into the hole where their
        // home allows, so that no key stands behind a free cell.
        for (std::size_t i = next(hole); cells_[i].key != kFree; i = next(i)) {
            const std::size_t from_home = (i - home(cells_[i].key)) & mask();
            if (from_home >= ((i - hole) & mask())) {
                cells_[hole] = cells_[i];
                hole = i;
            }
        }
        cells_[hole] = Cell{};
        --count_;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::uint64_t kFree = ~std::uint64_t{0};
    struct Cell {
        std::uint64_t key = kFree;
        std::size_t place = 0;
    };

    std::size_t mask() const { return cells_.size() - 1; }
    std::size_t next(std::size_t i) const { return (i + 1) & mask(); }
    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask();
    }

    void grow() {
        std::vector<Cell> old(cells_.size() * 2);
        old.swap(cells_);
        count_ = 0;
        for (const Cell& cell : old) {
            if (cell.key != kFree) set(cell.key, cell.place);
        }
    }

    std::vector<Cell> cells_;
    std::size_t count_ = 0;
};

}  // namespace tavro::ui
