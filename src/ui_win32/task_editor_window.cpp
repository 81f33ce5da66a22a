/*
 * Edits a task as rows of condition and action controls built from row templates and kept in step
 * with a TaskEditorModel. Construction makes the fixed form controls, then one set of controls for
 * each model row, and then applyLayout places them. A row's button asks the model to add or remove
 * a row, and the window mirrors the change and lays itself out again. A control's identifier
 * encodes the row kind, the row number and the template part, and addressOf decodes it, so every
 * command finds its row. On OK the rows are read back and stored, and a failure puts the focus on
 * the process box it concerns.
 */
#include "ui_win32/task_editor_window.h"

#include "app/forms.h"
#include "app/task_editor_model.h"
#include "ui_win32/form_controls.h"

namespace vardex::win32 {

namespace {

// Posted: the combo box has finished its own handling of the pick when these run.
constexpr UINT kSyncTextMessage = WM_APP + 10;
constexpr UINT kPickMessage = WM_APP + 11;
// Destroys the controls that removeRow hid, once the click that removed them has returned.
constexpr UINT kDestroyRemovedMessage = WM_APP + 12;

int idOf(const forms::Control& control) {
    return controlId(forms::kTaskEditor, control.name);
}

std::int32_t selectedIndex(HWND box) {
    // CB_GETCURSEL gives -1 when nothing is selected, and that value goes to the model unchanged.
    return static_cast<std::int32_t>(SendMessageW(box, CB_GETCURSEL, 0, 0));
}

// The form's height is the window's outer height; the layout gives it the same way.
int clientHeightOf(int outerHeight) {
    return outerHeight - kDesignedFrameHeight;
}

}  // namespace

TaskEditorWindow::TaskEditorWindow(TaskEditorModel& model, HINSTANCE instance) : m_model(model) {
    // The client width is the form's width less the designed frame, as clientHeightOf does for the
    // height.
    const SIZE client{forms::kTaskEditor.rect.width - kDesignedFrameWidth,
                      clientHeightOf(forms::kTaskEditor.rect.height)};
    // No owner: the editor stands on its own, and is modal for the whole program all the same.
    if (!create(forms::kTaskEditor, instance, nullptr, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                client)) {
        return;
    }
    for (const forms::Control& control : forms::kTaskEditor.controls) {
        makeControl(m_window, control, idOf(control), dpi(), font());
    }
    for (RowKind kind : kRowKinds) {
        // Rows already made count toward the model's number. With 3 condition rows in the model,
        // appendRow runs three times and reads indexes 0, 1 and 2.
        while (rowsOf(kind).size() < m_model.rowCount(kind)) {
            appendRow(kind);
        }
    }
    applyLayout();
}

void TaskEditorWindow::appendRow(RowKind kind) {
    std::vector<RowControls>& list = rowsOf(kind);
    const std::size_t index = list.size();
    // The model's row at the new index must already exist; at() throws otherwise. This is why a
    // row is appended only after the model reports it added.
    const EditorRow& values = m_model.rows(kind).at(index);
    // Rows are numbered from 1: the list's entry at index 2 is row 3, and rowControlId builds its
    // identifiers from that number.
    const auto row = static_cast<std::int32_t>(index + 1);
    RowControls made;
    const auto& parts = rowTemplate(kind);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        HWND control =
            makeControl(m_window, parts[i].control, rowControlId(kind, row, i), dpi(), font());
        made.controls[i] = control;
        switch (parts[i].part) {
            case forms::RowPart::Choice:
                made.choice = control;
                // The model's choice and presence are item indexes into the combo boxes' fixed
                // lists.
                SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(values.choice), 0);
                break;
            case forms::RowPart::Presence:
                made.presence = control;
                SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(values.presence), 0);
                break;
            case forms::RowPart::Process:
                made.process = control;
                setWindowText(control, values.text);
                break;
            case forms::RowPart::Button:
                made.button = control;
                break;
            case forms::RowPart::Caption:
                break;
        }
    }
    list.push_back(made);
}

void TaskEditorWindow::removeRow(RowKind kind, std::int32_t row) {
    std::vector<RowControls>& list = rowsOf(kind);
    // Row 0 or a negative row wraps to a huge index, so the bounds check below rejects it as well.
    const auto index = static_cast<std::size_t>(row - 1);
    if (index >= list.size()) {
        return;
    }
    // The row's own button is still delivering its click: the controls leave the screen now
    // and go once the click is over.
    for (HWND control : list[index].controls) {
        ShowWindow(control, SW_HIDE);
        // Zeroing the identifier keeps the hidden control from answering to the number that a
        // remaining row takes over once applyLayout renumbers the rows.
        SetWindowLongPtrW(control, GWLP_ID, 0);
        m_removed.push_back(control);
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    PostMessageW(m_window, kDestroyRemovedMessage, 0, 0);
}

void TaskEditorWindow::applyLayout() {
    const EditorLayout layout = m_model.layout();
    // The keyboard follows the sentence, whatever order the rows were made in.
    HWND previous = HWND_TOP;
    const auto chain = [&previous](HWND next) {
        SetWindowPos(next, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = next;
    };
    for (RowKind kind : kRowKinds) {
        const auto& parts = rowTemplate(kind);
        const std::vector<RowControls>& list = rowsOf(kind);
        for (std::size_t index = 0; index < list.size(); ++index) {
            const RowControls& row = list[index];
            // The layout must have one placement for each row made; at() throws when it has fewer.
            const RowPlacement& place = layout.of(kind).at(index);
            const auto number = static_cast<std::int32_t>(index + 1);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                forms::Rect rect = parts[i].control.rect;
                rect.top = rowControlTop(kind, parts[i].control, place.top);
                placeControl(row.controls[i], rect, dpi());
                // Identifiers are set again on every layout, because a removal shifts the later
                // rows down. After row 2 of 4 goes, the old row 3 takes row 2's identifiers.
                SetWindowLongPtrW(row.controls[i], GWLP_ID, rowControlId(kind, number, i));
                ShowWindow(row.controls[i], SW_SHOWNA);
                // Captions take no focus, so they stay out of the Tab chain.
                if (parts[i].part != forms::RowPart::Caption) {
                    chain(row.controls[i]);
                }
            }
            // The loop above has just shown the choice box, and it is hidden again when this row's
            // placement says so.
            ShowWindow(row.choice, place.choiceShown ? SW_SHOWNA : SW_HIDE);
            setWindowText(row.button, place.buttonCaption);
        }
    }
    HWND closing = GetDlgItem(m_window, idOf(forms::kClosingLabel));
    HWND ok = GetDlgItem(m_window, idOf(forms::kEditorOkButton));
    // OK follows the last row in Tab order; the closing label stays out of the chain.
    chain(ok);
    forms::Rect closingRect = forms::kClosingLabel.rect;
    closingRect.top = layout.closingLabelTop;
    placeControl(closing, closingRect, dpi());
    forms::Rect okRect = forms::kEditorOkButton.rect;
    okRect.top = layout.okButtonTop;
    placeControl(ok, okRect, dpi());

    // The width is fixed by the form and only the height follows the layout; both are scaled to
    // the window's DPI and turned into an outer size.
    const SIZE outer =
        outerSizeOf(m_window, scaled(forms::kTaskEditor.rect.width - kDesignedFrameWidth, dpi()),
                    scaled(clientHeightOf(layout.windowHeight), dpi()));
    SetWindowPos(m_window, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TaskEditorWindow::addressOf(int id, RowAddress& address) {
    // Identifiers below the first row's belong to the fixed form controls, which have no row
    // address.
    if (id < kConditionRowIdBase + kRowIdStep) {
        return false;
    }
    // An identifier is base + row × kRowIdStep + part. With offset = 2 × kRowIdStep + 1, this
    // gives row 2, part 1.
    address.kind = id >= kActionRowIdBase ? RowKind::Action : RowKind::Condition;
    const int offset =
        id - (address.kind == RowKind::Action ? kActionRowIdBase : kConditionRowIdBase);
    address.row = offset / kRowIdStep;
    address.part = static_cast<std::size_t>(offset % kRowIdStep);
    // A part number beyond the row's template maps to no control.
    return address.part < rowTemplate(address.kind).size();
}

LRESULT TaskEditorWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            onCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case kSyncTextMessage: {
            RowAddress address;
            const auto box = reinterpret_cast<HWND>(lParam);
            // By the time the posted message runs, the box may be gone or renumbered, so both are
            // checked again here.
            if (IsWindow(box) && addressOf(GetDlgCtrlID(box), address)) {
                m_model.setText(address.kind, address.row, windowText(box));
            }
            return 0;
        }
        case kPickMessage: {
            RowAddress address;
            const auto box = reinterpret_cast<HWND>(lParam);
            if (IsWindow(box) && addressOf(GetDlgCtrlID(box), address)) {
                pickProcess(address.row, box);
            }
            return 0;
        }
        case kDestroyRemovedMessage:
            for (HWND control : m_removed) {
                DestroyWindow(control);
            }
            m_removed.clear();
            return 0;
        case WM_CLOSE:
            // The close box ends the dialog without storing, as Escape does.
            endModal();
            return 0;
        default:
            return FormWindow::handleMessage(message, wParam, lParam);
    }
}

void TaskEditorWindow::onCommand(int id, int code, HWND control) {
    if (id == IDCANCEL) {
        // Escape discards, as the close box does.
        endModal();
        return;
    }
    if (id == idOf(forms::kEditorOkButton) && code == BN_CLICKED) {
        storeEditedTask();
        return;
    }
    RowAddress address;
    // Menu and accelerator commands carry no control handle and never belong to a row.
    if (control != nullptr && addressOf(id, address)) {
        onRowCommand(address, code, control);
    }
}

void TaskEditorWindow::onRowCommand(const RowAddress& address, int code, HWND control) {
    const forms::RowPart part = rowTemplate(address.kind)[address.part].part;
    switch (part) {
        case forms::RowPart::Choice:
            if (code == CBN_SELCHANGE) {
                m_model.setChoice(address.kind, address.row, selectedIndex(control));
            }
            break;
        case forms::RowPart::Presence:
            if (code == CBN_SELCHANGE) {
                m_model.setPresence(address.row, selectedIndex(control));
            }
            break;
        case forms::RowPart::Process:
            if (code == CBN_EDITCHANGE) {
                m_model.setText(address.kind, address.row, windowText(control));
            } else if (code == CBN_DROPDOWN) {
                // The list is filled just before it drops down, so it shows the processes running
                // at that moment.
                fillProcessList(control);
            } else if (code == CBN_SELCHANGE) {
                // During CBN_SELCHANGE the box's edit field still holds the old text, so the text
                // is read later from the posted message.
                PostMessageW(m_window, kSyncTextMessage, 0, reinterpret_cast<LPARAM>(control));
            } else if (code == CBN_SELENDOK && address.kind == RowKind::Action) {
                // Condition boxes take no path: a pick there leaves the process name.
                PostMessageW(m_window, kPickMessage, 0, reinterpret_cast<LPARAM>(control));
            }
            break;
        case forms::RowPart::Button:
            if (code == BN_CLICKED) {
                // The model decides what the click does. For a removal it names the row to remove,
                // and that row, not the clicked one, is passed on.
                const RowChange change = m_model.clickRowButton(address.kind, address.row);
                if (change.type == RowChange::Type::Added) {
                    appendRow(address.kind);
                } else if (change.type == RowChange::Type::Removed) {
                    removeRow(address.kind, change.row);
                }
                if (change.type != RowChange::Type::None) {
                    applyLayout();
                }
            }
            break;
        case forms::RowPart::Caption:
            break;
    }
}

void TaskEditorWindow::fillProcessList(HWND box) {
    RowAddress address;
    // Row 0 is no real row, because rows start at 1.
    if (!addressOf(GetDlgCtrlID(box), address) || address.row <= 0) {
        return;
    }
    // Every drop-down asks the model for a fresh snapshot of the processes.
    const ProcessSnapshot& processes = m_model.openProcessList();
    // Filling the list changes neither what the box says nor what its row holds; emptying the
    // list empties the box's text, which comes back.
    const std::wstring text = wide(windowText(box));
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    for (const SnapshotEntry& entry : processes) {
        const LRESULT item = SendMessageW(box, CB_ADDSTRING, 0,
                                          reinterpret_cast<LPARAM>(wide(entry.exeName).c_str()));
        // A negative result means the item was not added, so no process id is attached.
        if (item >= 0) {
            // The item data holds the process id, which pickProcess reads back after a pick.
            SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(item),
                         static_cast<LPARAM>(entry.processId));
        }
    }
    SetWindowTextW(box, text.c_str());
}

void TaskEditorWindow::pickProcess(std::int32_t row, HWND box) {
    const LRESULT item = SendMessageW(box, CB_GETCURSEL, 0, 0);
    // No item is selected when the list closed without a pick.
    if (item < 0) {
        return;
    }
    // The name the box took comes first; a path may then take its place.
    m_model.setText(RowKind::Action, row, windowText(box));
    const auto processId =
        static_cast<std::int32_t>(SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
    // The model may return a replacement text for the picked process id; without one, the name
    // just stored stays.
    if (const std::optional<std::string> text = m_model.pickActionProcess(row, processId)) {
        setWindowText(box, *text);
    }
}

void TaskEditorWindow::readRows() {
    for (RowKind kind : kRowKinds) {
        const std::vector<RowControls>& list = rowsOf(kind);
        for (std::size_t index = 0; index < list.size(); ++index) {
            const auto row = static_cast<std::int32_t>(index + 1);
            m_model.setChoice(kind, row, selectedIndex(list[index].choice));
            // Only rows with a presence box have this handle set; the others leave it null.
            if (list[index].presence != nullptr) {
                m_model.setPresence(row, selectedIndex(list[index].presence));
            }
            m_model.setText(kind, row, windowText(list[index].process));
        }
    }
}

void TaskEditorWindow::storeEditedTask() {
    // Every row is read back from its controls before storing, so the model holds what the screen
    // shows.
    readRows();
    const StoreResult result = m_model.store();
    if (result.stored()) {
        endModal();
        return;
    }
    // The message has been read; the box it is about is where the user goes on.
    const std::vector<RowControls>& list = rowsOf(result.failure->kind);
    const auto row = static_cast<std::size_t>(result.failure->row);
    // The failure's row is numbered from 1; a row outside the list leaves the focus where it is.
    if (row >= 1 && row <= list.size()) {
        HWND box = list[row - 1].process;
        SetFocus(box);
        // The range 0 to -1 selects the whole text, so typing replaces it.
        SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    }
}

}  // namespace vardex::win32
