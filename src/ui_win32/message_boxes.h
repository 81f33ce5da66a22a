#pragma once

#include "app/user_messages.h"

namespace vardex::win32 {

// The system's message box: the caption of text::kMessageCaption, no owner window, modal for the
// whole program (every window of the program's thread is disabled while it shows), its buttons
// named with the program's own texts.
class MessageBoxes final : public UserMessages {
public:
    void info(std::string_view text) override;
    bool confirm(std::string_view text, DefaultButton defaultButton) override;
};

}  // namespace vardex::win32
