#include "platform/account_win.h"

#include <sddl.h>

#include "platform/handle_win.h"

namespace vardex::win {

std::vector<unsigned char> currentUserSid() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
        return {};
    }
    const UniqueHandle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!::IsValidSid(user)) {
        return {};
    }
    const auto* bytes = static_cast<const unsigned char*>(user);
    return std::vector<unsigned char>(bytes, bytes + ::GetLengthSid(user));
}

std::wstring sidText(const std::vector<unsigned char>& sid) {
    LPWSTR text = nullptr;
    if (sid.empty() || !::IsValidSid(asSid(sid)) || !::ConvertSidToStringSidW(asSid(sid), &text)) {
        return {};
    }
    std::wstring result(text);
    ::LocalFree(text);
    return result;
}

}  // namespace vardex::win
