#pragma once

#include <string_view>

namespace vardex {

// Every message the program shows the user goes through this seam: caption "信息：", no owner
// window, modal for the whole program, with the button OK or the buttons OK and Cancel. Both
// return when the user has closed the message.
class UserMessages {
public:
    // The button that Enter presses while a question is open.
    enum class DefaultButton { Ok, Cancel };

    virtual ~UserMessages() = default;
    // A message with the button OK.
    virtual void info(std::string_view text) = 0;
    // A question with OK and Cancel; true only for OK (Cancel, Escape and the close box say no).
    virtual bool confirm(std::string_view text, DefaultButton defaultButton) = 0;
};

}  // namespace vardex
