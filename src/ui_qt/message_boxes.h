#pragma once

#include <string_view>

#include "app/user_messages.h"

namespace vardex {

// The program's messages as Qt message boxes.
class QtMessageBoxes final : public UserMessages {
public:
    void info(std::string_view text) override;
    bool confirm(std::string_view text, DefaultButton defaultButton) override;
};

}  // namespace vardex
