/*
 * Takes edits into and out of the world and moves their steps between two lists: undo takes the
 * back of the undo list to the back of the redo list, and redo goes the other way. A new edit
 * passes through enter, which empties the redo list, then through trim, which forgets undo steps
 * from the front while the memory total is over the limit. That total covers both lists, so undo
 * and redo leave it alone.
 */
#include "editor/history.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tavro::editor {

namespace {

template <typename List>
void destroy_newest_first(List& steps) {
    // Clearing a container promises no order among its elements, so the steps are popped one at a
    // time.
    while (!steps.empty()) {
        steps.pop_back();
    }
}

}  // namespace

History::History(std::uint64_t limit) : limit_(limit) {}

History::History(History&& other)
    : limit_(other.limit_),
      used_(std::exchange(other.used_, 0)),
      next_serial_(other.next_serial_),
      dropped_serial_(std::exchange(other.dropped_serial_, 0)),
      undo_list_(std::move(other.undo_list_)),
      redo_list_(std::move(other.redo_list_)) {
    // A moved-from container is only promised to be valid, not empty; the source's total is 0 by
    // now, so its lists must be empty too.
    other.undo_list_.clear();
    other.redo_list_.clear();
}

History& History::operator=(History&& other) noexcept {
    if (this != &other) {
        // Own steps go first, so the swaps below hand the source two empty lists.
        destroy_steps();
        limit_ = other.limit_;
        used_ = std::exchange(other.used_, 0);
        next_serial_ = other.next_serial_;
        dropped_serial_ = std::exchange(other.dropped_serial_, 0);
        undo_list_.swap(other.undo_list_);
        redo_list_.swap(other.redo_list_);
    }
    return *this;
}

History::~History() {
    destroy_steps();
}

void History::destroy_steps() {
    destroy_newest_first(redo_list_);
    destroy_newest_first(undo_list_);
}

void History::perform(sim::World& world, std::unique_ptr<Operation> operation) {
    if (!operation) {
        return;
    }
    operation->apply(world);
    try {
        enter(operation);
    } catch (...) {
        operation->revert(world);
        throw;
    }
    trim();
}

void History::record(std::unique_ptr<Operation> operation) {
    if (!operation) {
        return;
    }
    enter(operation);
    trim();
}

void History::enter(std::unique_ptr<Operation>& operation) {
    drop_redo_steps();
    // Read before append_step, which leaves the pointer null.
    const std::uint64_t memory = operation->memory();
    append_step(operation);
    used_ += memory;
    ++next_serial_;
}

// A new edit ends the chance to redo.
void History::drop_redo_steps() {
    std::uint64_t memory = 0;
    for (const Step& step : redo_list_) {
        memory += step.operation->memory();
    }
    used_ -= memory;
    destroy_newest_first(redo_list_);
}

// The deque's push_back changes nothing when it fails, so the Operation is
// still the caller's then.
void History::append_step(std::unique_ptr<Operation>& operation) {
    // The serial is used up only when enter increments it, so a failed append leaves no gap.
    Step step{std::move(operation), next_serial_};
    try {
        undo_list_.push_back(std::move(step));
    } catch (...) {
        operation = std::move(step.operation);
        throw;
    }
}

// The newest step always survives, even alone beyond the budget.
void History::trim() {
    // With a limit of 100 and steps of 60, 30 and 50, the total of 140 falls to 80 once the 60 is
    // forgotten, and the loop stops.
    while (used_ > limit_ && undo_list_.size() >= 2) {
        Step& oldest = undo_list_.front();
        used_ -= oldest.operation->memory();
        dropped_serial_ = oldest.serial;
        undo_list_.pop_front();
    }
}

bool History::undo(sim::World& world) {
    if (undo_list_.empty()) {
        return false;
    }
    // Room first, so that a step once taken back always lands on the redo list.
    if (redo_list_.size() == redo_list_.capacity()) {
        redo_list_.reserve(std::max<std::size_t>(8, 2 * redo_list_.capacity()));
    }
    Step& step = undo_list_.back();
    step.operation->revert(world);
    redo_list_.push_back(std::move(step));
    undo_list_.pop_back();
    return true;
}

bool History::redo(sim::World& world) {
    if (redo_list_.empty()) {
        return false;
    }
    Step& step = redo_list_.back();
    step.operation->apply(world);
    try {
        // The Operation is moved only once the deque has room, so after a failure the step still
        // owns it for the revert.
        undo_list_.push_back(std::move(step));
    } catch (...) {
        step.operation->revert(world);
        throw;
    }
    redo_list_.pop_back();
    return true;
}

std::string_view History::next_undo() const {
    return undo_list_.empty() ? std::string_view{} : undo_list_.back().operation->kind();
}

std::string_view History::next_redo() const {
    return redo_list_.empty() ? std::string_view{} : redo_list_.back().operation->kind();
}

void History::clear() {
    destroy_steps();
    used_ = 0;
    dropped_serial_ = 0;
}

std::uint64_t History::current_serial() const {
    // With step 4 forgotten and 5 and 6 on the list this is 6, after one undo 5, and after two 4.
    return undo_list_.empty() ? dropped_serial_ : undo_list_.back().serial;
}

}  // namespace tavro::editor
