#include "ui_qt/process_combo_box.h"

#include <QLineEdit>

namespace vardex {

ProcessComboBox::ProcessComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // What the user types is the value: Enter must not turn it into a list item, and the list of
    // running processes must not complete a name into another one while it is typed.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}

void ProcessComboBox::showPopup() {
    emit listAboutToOpen();
    QComboBox::showPopup();
}

}  // namespace vardex
