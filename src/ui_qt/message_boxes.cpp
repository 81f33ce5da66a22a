#include "ui_qt/message_boxes.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "app/texts.h"
#include "ui_qt/form_widgets.h"

namespace vardex {

namespace {

bool showBox(std::string_view text, bool withCancel, UserMessages::DefaultButton defaultButton) {
    // No parent: the box must not depend on the main window, which may be hidden.
    QMessageBox box;
    box.setWindowTitle(qs(text::kMessageCaption));
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowModality(Qt::ApplicationModal);
    // The texts keep Windows line breaks; the label wants plain ones.
    QString shown = qs(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(qs(text::kOk));
    if (withCancel) {
        box.button(QMessageBox::Cancel)->setText(qs(text::kCancel));
        box.setEscapeButton(QMessageBox::Cancel);
    }
    box.setDefaultButton(withCancel && defaultButton == UserMessages::DefaultButton::Cancel
                             ? QMessageBox::Cancel
                             : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace

void QtMessageBoxes::info(std::string_view text) {
    showBox(text, false, DefaultButton::Ok);
}

bool QtMessageBoxes::confirm(std::string_view text, DefaultButton defaultButton) {
    return showBox(text, true, defaultButton);
}

}  // namespace vardex
