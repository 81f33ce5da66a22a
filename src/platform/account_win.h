#pragma once

// Private to the Windows files of this folder: the user this program runs as.

#include <windows.h>

#include <string>
#include <vector>

namespace vardex::win {

// The user's security identifier as its bytes; empty when the system does not say.
std::vector<unsigned char> currentUserSid();

// The identifier's text form ("S-1-5-21-..."); empty for an empty or broken one.
std::wstring sidText(const std::vector<unsigned char>& sid);

inline PSID asSid(const std::vector<unsigned char>& sid) {
    return sid.empty() ? nullptr : const_cast<unsigned char*>(sid.data());
}

}  // namespace vardex::win
