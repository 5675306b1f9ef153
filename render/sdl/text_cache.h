#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavro::render {

// Rendered texts by (text, font, colour), most recently used first. It keeps
// at most `capacity` entries, except that it never drops an entry used in
// the current frame, so a frame may hold more texts than that.
template <class Value>
class TextCache {
public:
    static constexpr std::size_t kCapacity = 512;

    struct Key {
        std::string_view text;
        std::int32_t font = 0;    // font number + 4 × art size
        std::int64_t colour = 0;  // slot and colour
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Entry {
        std::string text;
        std::int32_t font = 0;
        std::int64_t colour = 0;
        Value value{};
        std::uint64_t last_used = 0;
    };

    std::size_t capacity = kCapacity;
    std::uint64_t frame = 0;

    // The value of a key, now the most recently used; null when missing.
    Value* find(const Key& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        it->second->last_used = frame;
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->value;
    }

    // Puts the value in front, first dropping an entry of the same key and
    // then the least recently used ones not used this frame while the cache
    // is full; `release` gets the value of every entry dropped.
    template <class Release>
    Value& insert(const Key& key, Value value, Release release) {
        if (const auto it = index_.find(key); it != index_.end()) erase(it->second, release);
        while (entries_.size() >= capacity && !entries_.empty() && entries_.back().last_used != frame) {
            erase(std::prev(entries_.end()), release);
        }
        entries_.push_front(Entry{std::string(key.text), key.font, key.colour, std::move(value), frame});
        Entry& entry = entries_.front();
        index_.emplace(Key{entry.text, entry.font, entry.colour}, entries_.begin());
        return entry.value;
    }

    template <class Release>
    void clear(Release release) {
        for (Entry& entry : entries_) release(entry.value);
        index_.clear();
        entries_.clear();
    }

    std::size_t size() const { return entries_.size(); }
    // Entries from the most recently used on.
    const std::list<Entry>& entries() const { return entries_; }

private:
    struct Hash {
        std::size_t operator()(const Key& key) const {
            std::size_t h = std::hash<std::string_view>{}(key.text);
            h ^= std::hash<std::int64_t>{}((std::int64_t{key.font} << 40) ^ key.colour) +
                 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            return h;
        }
    };

    template <class Release>
    void erase(typename std::list<Entry>::iterator it, Release& release) {
        index_.erase(Key{it->text, it->font, it->colour});
        release(it->value);
        entries_.erase(it);
    }

    std::list<Entry> entries_;
    // Keys view the texts their entries own; list nodes never move.
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
};

}  // namespace tavro::render
