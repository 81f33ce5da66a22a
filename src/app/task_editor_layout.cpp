#include "app/task_editor_layout.h"

namespace vardex {

namespace {

// The designed top of a row: that of its process box.
std::int32_t designedRowTop(RowKind kind) {
    return kind == RowKind::Condition ? forms::kConditionProcessBox.rect.top
                                      : forms::kActionProcessBox.rect.top;
}

}  // namespace

std::int32_t rowControlTop(RowKind kind, const forms::Control& control, std::int32_t rowTop) {
    return rowTop + control.rect.top - designedRowTop(kind);
}

EditorLayout layoutEditorRows(std::size_t conditionRows, std::size_t actionRows) {
    EditorLayout layout;
    // Row 1 lies at the head label's top - 2; every row below the one before by a box and 4
    // pixels.
    const std::int32_t conditionStep = forms::kConditionProcessBox.rect.height + 4;
    const std::int32_t actionStep = forms::kActionKindBox.rect.height + 4;
    std::int32_t y = forms::kConditionHeadLabel.rect.top - 2 - conditionStep;
    for (std::size_t i = 1; i <= conditionRows; ++i) {
        y += conditionStep;
        layout.rows[0].push_back(
            {y, i != 1, i == 1 ? forms::kConditionButton.text : text::kRemoveConditionCaption});
    }
    for (std::size_t i = 1; i <= actionRows; ++i) {
        y += actionStep;
        layout.rows[1].push_back(
            {y, true, i == 1 ? forms::kActionButton.text : text::kRemoveActionCaption});
    }
    layout.closingLabelTop = y + forms::kActionHeadLabel.rect.height + 8;
    layout.okButtonTop = layout.closingLabelTop + forms::kClosingLabel.rect.height + 4;
    layout.windowHeight =
        forms::kTaskEditor.rect.height + layout.okButtonTop - forms::kEditorOkButton.rect.top;
    return layout;
}

}  // namespace vardex
