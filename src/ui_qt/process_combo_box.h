#pragma once

#include <QComboBox>

namespace vardex {

// An editable drop-down for a process name or a program path. It tells its owner just before its
// list drops down, so that the list can be filled with the processes running at that moment.
class ProcessComboBox final : public QComboBox {
    Q_OBJECT
public:
    explicit ProcessComboBox(QWidget* parent = nullptr);

    void showPopup() override;

signals:
    void listAboutToOpen();
};

}  // namespace vardex
