#include "ui_qt/task_editor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/forms.h"
#include "app/task_editor_model.h"
#include "ui_qt/form_widgets.h"
#include "ui_qt/process_combo_box.h"

namespace vardex {

TaskEditor::TaskEditor(TaskEditorModel& model)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      m_model(model) {
    placeForm(*this, forms::kTaskEditor);
    setModal(true);
    for (const forms::Control& control : forms::kTaskEditor.controls) {
        makeControl(control, this);
    }
    m_closingLabel = findChild<QLabel*>(qs(forms::kClosingLabel.name));
    m_okButton = findChild<QPushButton*>(qs(forms::kEditorOkButton.name));
    connect(m_okButton, &QPushButton::clicked, this, &TaskEditor::storeEditedTask);

    for (RowKind kind : kRowKinds) {
        while (rows(kind).size() < m_model.rowCount(kind)) {
            appendRow(kind);
        }
    }
    applyLayout();
}

TaskEditor::~TaskEditor() = default;

void TaskEditor::appendRow(RowKind kind) {
    std::vector<RowWidgets>& list = rowsOf(kind);
    const std::size_t index = list.size();
    const EditorRow& values = m_model.rows(kind).at(index);
    // Only the form's own row 1 carries the control names.
    const ControlNaming naming = index == 0 ? ControlNaming::Named : ControlNaming::Copy;

    RowWidgets row;
    const auto& parts = rowTemplate(kind);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        QWidget* widget = makeControl(parts[i].control, this, naming);
        row.controls[i] = widget;
        if (index > 0) {
            // A copy belongs right behind the control it copies, as the form's own controls are
            // stacked.
            widget->stackUnder(list.front().controls[i]);
        }
        switch (parts[i].part) {
            case forms::RowPart::Choice:
                row.choice = static_cast<QComboBox*>(widget);
                row.choice->setCurrentIndex(values.choice);
                break;
            case forms::RowPart::Presence:
                row.presence = static_cast<QComboBox*>(widget);
                row.presence->setCurrentIndex(values.presence);
                break;
            case forms::RowPart::Process:
                row.process = static_cast<ProcessComboBox*>(widget);
                row.process->setEditText(qs(values.text));
                break;
            case forms::RowPart::Button:
                row.button = static_cast<QPushButton*>(widget);
                break;
            case forms::RowPart::Caption:
                break;
        }
    }

    // Wired once the widgets show the model's values: from now on the user's changes go to the
    // row that the widget's tag names.
    QComboBox* choice = row.choice;
    connect(choice, &QComboBox::currentIndexChanged, this,
            [this, kind, choice](int item) { m_model.setChoice(kind, rowTagOf(*choice), item); });
    if (QComboBox* presence = row.presence) {
        connect(presence, &QComboBox::currentIndexChanged, this,
                [this, presence](int item) { m_model.setPresence(rowTagOf(*presence), item); });
    }
    ProcessComboBox* process = row.process;
    connect(process, &QComboBox::editTextChanged, this, [this, kind, process](const QString& text) {
        m_model.setText(kind, rowTagOf(*process), utf8(text));
    });
    connect(process, &ProcessComboBox::listAboutToOpen, this,
            [this, process] { fillProcessList(*process); });
    // Condition boxes have no pick handler: a pick there leaves the process name in the box.
    if (kind == RowKind::Action) {
        connect(process, &QComboBox::activated, this,
                [this, process](int item) { pickProcess(*process, item); });
    }
    QPushButton* button = row.button;
    connect(button, &QPushButton::clicked, this,
            [this, kind, button] { clickRowButton(kind, *button); });
    list.push_back(row);
}

namespace {

// The widgets leave the screen at once and are deleted once the current event is over: a row is
// removed by its own button, which is still delivering its click.
void destroyRow(const RowWidgets& row) {
    for (QWidget* widget : row.controls) {
        widget->hide();
        widget->deleteLater();
    }
}

}  // namespace

void TaskEditor::removeRow(RowKind kind, std::int32_t row) {
    std::vector<RowWidgets>& list = rowsOf(kind);
    const auto index = static_cast<std::size_t>(row - 1);
    destroyRow(list.at(index));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

void TaskEditor::clickRowButton(RowKind kind, const QPushButton& button) {
    const RowChange change = m_model.clickRowButton(kind, rowTagOf(button));
    switch (change.type) {
        case RowChange::Type::Added:
            appendRow(kind);
            break;
        case RowChange::Type::Removed:
            removeRow(kind, change.row);
            break;
        case RowChange::Type::None:
            return;
    }
    applyLayout();
}

void TaskEditor::applyLayout() {
    const EditorLayout layout = m_model.layout();
    QWidget* previous = nullptr;
    const auto chainFocus = [&previous](QWidget* next) {
        if (previous != nullptr) {
            setTabOrder(previous, next);
        }
        previous = next;
    };
    for (RowKind kind : kRowKinds) {
        const auto& parts = rowTemplate(kind);
        const std::vector<RowWidgets>& list = rows(kind);
        for (std::size_t index = 0; index < list.size(); ++index) {
            const RowWidgets& row = list[index];
            const RowPlacement& place = layout.of(kind).at(index);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                QWidget* widget = row.controls[i];
                widget->move(widget->x(), rowControlTop(kind, parts[i].control, place.top));
                widget->setVisible(true);
                setRowTag(*widget, static_cast<std::int32_t>(index + 1));
                // The keyboard follows the sentence, whatever order the rows were made in.
                if (parts[i].part != forms::RowPart::Caption) {
                    chainFocus(widget);
                }
            }
            row.choice->setVisible(place.choiceShown);
            row.button->setText(qs(place.buttonCaption));
        }
    }
    chainFocus(m_okButton);
    m_closingLabel->move(m_closingLabel->x(), layout.closingLabelTop);
    m_okButton->move(m_okButton->x(), layout.okButtonTop);
    setFixedHeight(layout.windowHeight);
}

void TaskEditor::fillProcessList(ProcessComboBox& box) {
    if (rowTagOf(box) <= 0) {
        return;
    }
    const ProcessSnapshot& processes = m_model.openProcessList();
    // Filling the list changes neither what the box says nor what its row holds.
    const QSignalBlocker quiet(box);
    const QString text = box.currentText();
    box.clear();
    for (const SnapshotEntry& entry : processes) {
        box.addItem(qs(entry.exeName), entry.processId);
    }
    box.setCurrentIndex(-1);
    box.setEditText(text);
}

void TaskEditor::pickProcess(ProcessComboBox& box, int index) {
    const std::optional<std::string> text =
        m_model.pickActionProcess(rowTagOf(box), box.itemData(index).toInt());
    // The box has already taken the picked name when this runs, so the path stays.
    if (text) {
        box.setEditText(qs(*text));
    }
}

void TaskEditor::storeEditedTask() {
    const StoreResult result = m_model.store();
    if (result.stored()) {
        accept();
        return;
    }
    // The message has been read; the box it is about is where the user goes on.
    const std::vector<RowWidgets>& list = rows(result.failure->kind);
    const auto row = static_cast<std::size_t>(result.failure->row);
    if (row >= 1 && row <= list.size()) {
        ProcessComboBox* box = list[row - 1].process;
        box->setFocus(Qt::OtherFocusReason);
        if (QLineEdit* edit = box->lineEdit()) {
            edit->selectAll();
        }
    }
}

void TaskEditor::tearDownRows() {
    for (RowKind kind : kRowKinds) {
        for (const RowWidgets& row : rows(kind)) {
            destroyRow(row);
        }
        rowsOf(kind).clear();
    }
}

void TaskEditor::done(int result) {
    QDialog::done(result);
    tearDownRows();
}

}  // namespace vardex
