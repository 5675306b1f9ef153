#pragma once

// The undo and redo lists of the world under edit, within a memory budget.

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "editor/operation.h"

namespace tavro::editor {

// Every Operation the history holds is either on the undo list (oldest first)
// or on the redo list (the next to redo last). Each step keeps its serial for
// life, so the document can tell by `current_serial` whether the world is the
// one it last saved. Runs on the thread that owns the document.
class History {
public:
    struct Step {
        std::unique_ptr<Operation> operation;
        std::uint64_t serial = 0;
    };

    explicit History(std::uint64_t limit);
    History(const History&) = delete;
    History& operator=(const History&) = delete;
    History(History&& other);
    History& operator=(History&& other) noexcept;
    // Destroys the redo steps, then the undo steps, each newest first.
    ~History();

    // Applies the Operation and enters it; nothing for null. When entering
    // fails, the Operation is taken out of the world again before the
    // exception leaves, so the world never holds a change no step takes back.
    void perform(sim::World& world, std::unique_ptr<Operation> operation);
    // Enters an Operation whose change is already in the world; nothing for
    // null. Ends every chance to redo and forgets the oldest steps beyond the
    // budget (never the newest).
    void record(std::unique_ptr<Operation> operation);
    // False when there is nothing to undo (redo).
    bool undo(sim::World& world);
    bool redo(sim::World& world);
    // The kind of the step undo (redo) would take; empty when none.
    std::string_view next_undo() const;
    std::string_view next_redo() const;
    // Forgets every step; serials already given are never given again.
    void clear();
    // The newest undo step's serial, else the newest forgotten one's (0 when
    // none was forgotten).
    std::uint64_t current_serial() const;

    std::uint64_t limit() const { return limit_; }
    std::uint64_t used() const { return used_; }
    std::uint64_t next_serial() const { return next_serial_; }
    std::uint64_t dropped_serial() const { return dropped_serial_; }
    const std::deque<Step>& undo_list() const { return undo_list_; }
    const std::vector<Step>& redo_list() const { return redo_list_; }

private:
    // Recording, in its order; the Operation stays with the caller until it
    // is on the undo list.
    void enter(std::unique_ptr<Operation>& operation);
    void drop_redo_steps();
    void append_step(std::unique_ptr<Operation>& operation);
    void trim();
    void destroy_steps();

    std::uint64_t limit_ = 0;
    std::uint64_t used_ = 0;
    std::uint64_t next_serial_ = 1;
    std::uint64_t dropped_serial_ = 0;
    std::deque<Step> undo_list_;
    std::vector<Step> redo_list_;
};

}  // namespace tavro::editor
