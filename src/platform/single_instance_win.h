#pragma once

// Private to the Windows files of this folder: the names of the single instance's objects, which
// the tests reach directly.

#include <string>

namespace vardex::win {

// The claim is a mutex and the channel a pipe, both named after the configuration file (its full
// path, letter case aside), the channel folder when one is given, and the user.
struct ChannelNames {
    std::wstring claim;
    std::wstring pipe;
};
// Empty names when the user's identity cannot be told.
ChannelNames channelNames(const std::string& configPath, const std::string& channelFolder);

}  // namespace vardex::win
