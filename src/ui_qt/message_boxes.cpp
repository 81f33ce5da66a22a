#include "ui_qt/message_boxes.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace vardex {

namespace {

bool showBox(const QString& text, bool withCancel) {
    // No parent: the box must not depend on the main window, which may be hidden.
    QMessageBox box;
    box.setWindowTitle(kMessageCaption);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowModality(Qt::ApplicationModal);
    // The texts keep Windows line breaks; the label wants plain ones.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    if (withCancel) {
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        box.setEscapeButton(QMessageBox::Cancel);
    }
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace

void QtMessageBoxes::info(const QString& text) {
    showBox(text, false);
}

bool QtMessageBoxes::confirm(const QString& text) {
    return showBox(text, true);
}

}  // namespace vardex
