#include <unistd.h>

#include "platform/account_linux.h"
#include "platform/user.h"

namespace vardex {

std::string currentUserName() {
    const auto account = accountOf(::geteuid());
    return account ? account->name : std::string();
}

bool isElevated() {
    return ::geteuid() == 0;
}

}  // namespace vardex
