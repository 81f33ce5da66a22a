#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/forms.h"

namespace vardex {

// The task editor reads as a sentence of condition rows, then action rows. Both kinds are rows of
// one type, and every operation on rows is written once for both.
enum class RowKind { Condition, Action };
inline constexpr std::array<RowKind, 2> kRowKinds = {RowKind::Condition, RowKind::Action};

// What one row's boxes hold. Selector indexes are the values of ConditionJoin, ProcessPresence
// and ActionKind; -1 when the box selects nothing.
struct EditorRow {
    // The row's first selector: a condition's join, an action's kind.
    std::int32_t choice = 0;
    // A condition's presence; unused in action rows.
    std::int32_t presence = 0;
    // The process box's text as typed, blanks and all.
    std::string text;

    friend bool operator==(const EditorRow&, const EditorRow&) = default;
};

// Row 1's controls of that kind, which every further row copies.
constexpr const std::array<forms::RowControl, 5>& rowTemplate(RowKind kind) {
    return kind == RowKind::Condition ? forms::kConditionRow : forms::kActionRow;
}

}  // namespace vardex
