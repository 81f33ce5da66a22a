#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace vardex {

class SettingsModel;

// The settings window over its model. Its close box and Escape discard what was typed and
// ticked.
class SettingsWindow final : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(QWidget* owner, SettingsModel& model);

private:
    void applyInterval();

    SettingsModel& m_model;
    QLineEdit* m_intervalEdit = nullptr;
    QCheckBox* m_notificationBox = nullptr;
    QCheckBox* m_immediateBox = nullptr;
    QLineEdit* m_exitGraceEdit = nullptr;
};

}  // namespace vardex
