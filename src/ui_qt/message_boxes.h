#pragma once

#include <QString>

namespace vardex {

// Every message the program shows the user goes through this seam: caption "信息：", no owner
// window, modal for the whole program, with the button OK or the buttons OK and Cancel.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A message with the button OK.
    virtual void info(const QString& text) = 0;
    // A question with OK and Cancel; true only for OK (Cancel, Escape and the close box say no).
    virtual bool confirm(const QString& text) = 0;
};

inline const QString kMessageCaption = QStringLiteral("信息：");

class QtMessageBoxes final : public MessageBoxes {
public:
    void info(const QString& text) override;
    bool confirm(const QString& text) override;
};

}  // namespace vardex
