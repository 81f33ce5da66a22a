#include "ui_qt/settings_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/forms.h"
#include "app/settings_model.h"
#include "ui_qt/form_widgets.h"

namespace vardex {

SettingsWindow::SettingsWindow(QWidget* owner, SettingsModel& model)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_model(model) {
    placeForm(*this, forms::kSettingsWindow, FormPlace::Owner);
    setModal(true);
    for (const forms::Control& control : forms::kSettingsWindow.controls) {
        makeControl(control, this);
    }
    m_intervalEdit = findChild<QLineEdit*>(qs(forms::kIntervalEdit.name));
    m_intervalEdit->setText(qs(m_model.intervalText()));
    m_notificationBox = findChild<QCheckBox*>(qs(forms::kNotificationCheckBox.name));
    m_notificationBox->setChecked(m_model.notifications());
    connect(m_notificationBox, &QCheckBox::toggled, this,
            [this](bool checked) { m_model.setNotifications(checked); });
    m_immediateBox = findChild<QCheckBox*>(qs(forms::kImmediateDetectionBox.name));
    m_immediateBox->setChecked(m_model.immediateDetection());
    connect(m_immediateBox, &QCheckBox::toggled, this,
            [this](bool checked) { m_model.setImmediateDetection(checked); });
    m_exitGraceEdit = findChild<QLineEdit*>(qs(forms::kExitGraceEdit.name));
    m_exitGraceEdit->setText(qs(m_model.exitGraceText()));
    auto* ok = findChild<QPushButton*>(qs(forms::kIntervalOkButton.name));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &SettingsWindow::applyInterval);
}

void SettingsWindow::applyInterval() {
    m_model.setExitGraceText(utf8(m_exitGraceEdit->text()));
    if (m_model.apply(utf8(m_intervalEdit->text()))) {
        accept();
    }
}

}  // namespace vardex
