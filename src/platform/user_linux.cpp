#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/user.h"

namespace vardex {

std::string currentUserName() {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name) {
        return {};
    }
    return found->pw_name;
}

bool isElevated() {
    return ::geteuid() == 0;
}

}  // namespace vardex
