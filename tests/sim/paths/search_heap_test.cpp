#include "sim/paths/search_heap.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace tavro::sim {
namespace {

// Pops come in the order of cost, then of sequence, however pushes and pops
// interleave; a multiset of the same entries is the reference.
TEST(SearchHeap, PopsByCostThenSequence) {
    std::mt19937 random(11);
    SearchHeap heap;
    for (int round = 0; round < 20; ++round) {
        std::multiset<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> reference;
        heap.clear();
        std::uint32_t sequence = 0;
        for (int step = 0; step < 2000; ++step) {
            if (reference.empty() || random() % 3 != 0) {
                // Few distinct costs, so that many entries tie on cost.
                const std::uint32_t cost = random() % 2 == 0 ? random() % 8 : random();
                const std::uint32_t index = random() % 100;
                heap.push(SearchHeap::Entry{cost, sequence, index});
                reference.insert({cost, sequence, index});
                ++sequence;
            } else {
                const auto expected = *reference.begin();
                reference.erase(reference.begin());
                const SearchHeap::Entry entry = heap.pop();
                ASSERT_EQ(std::make_tuple(entry.cost, entry.sequence, entry.index), expected);
            }
            ASSERT_EQ(heap.size(), reference.size());
        }
        while (!reference.empty()) {
            const SearchHeap::Entry entry = heap.pop();
            ASSERT_EQ(std::make_tuple(entry.cost, entry.sequence, entry.index), *reference.begin());
            reference.erase(reference.begin());
        }
        EXPECT_TRUE(heap.empty());
    }
    heap.push(SearchHeap::Entry{UINT32_MAX, UINT32_MAX, 7});
    heap.push(SearchHeap::Entry{UINT32_MAX, 0, 8});
    EXPECT_EQ(heap.pop().index, 8u);
    EXPECT_EQ(heap.pop().index, 7u);
}

}  // namespace
}  // namespace tavro::sim
