#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/editor_row.h"
#include "app/forms.h"

namespace vardex {

// Where the layout puts one row.
struct RowPlacement {
    // The top of the row's boxes; its labels and button sit a little lower or higher, as row 1's
    // do on the form (rowControlTop).
    std::int32_t top = 0;
    // Condition row 1 has no join: the label "进程：" stands in its place.
    bool choiceShown = true;
    std::string_view buttonCaption;

    friend bool operator==(const RowPlacement&, const RowPlacement&) = default;
};

struct EditorLayout {
    std::array<std::vector<RowPlacement>, 2> rows;
    std::int32_t closingLabelTop = 0;
    std::int32_t okButtonTop = 0;
    std::int32_t windowHeight = 0;

    const std::vector<RowPlacement>& of(RowKind kind) const {
        return rows[static_cast<std::size_t>(kind)];
    }
};

// Rows follow each other 24 pixels apart from the form's row 1, conditions first; the closing
// label and "确定" follow the last action row, and the window grows or shrinks with them. Only tops
// change: lefts and sizes stay as designed.
EditorLayout layoutEditorRows(std::size_t conditionRows, std::size_t actionRows);

// The top of one of a row's controls when the row lies at `rowTop`: its designed top, moved with
// its row.
std::int32_t rowControlTop(RowKind kind, const forms::Control& control, std::int32_t rowTop);

}  // namespace vardex
