#include "platform/text_win.h"

namespace vardex::win {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

int sizeAsInt(std::size_t size) {
    // Texts here are file contents and paths, far below 2 GB; a larger one is cut, not wrapped.
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}

// The whole text in one call; false when the code page does not define some byte sequence.
bool convertStrictly(UINT codePage, std::string_view text, std::wstring& out) {
    const int length = sizeAsInt(text.size());
    const int needed =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(needed));
    return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, out.data(),
                                 needed) == needed;
}

UINT localeCodePage(LCTYPE type) {
    DWORD value = 0;
    // With LOCALE_RETURN_NUMBER the "string" is the number itself, two UTF-16 units long.
    const int got =
        ::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, type | LOCALE_RETURN_NUMBER,
                         reinterpret_cast<LPWSTR>(&value), sizeof value / sizeof(WCHAR));
    return got > 0 ? static_cast<UINT>(value) : 0;
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int length = sizeAsInt(utf8.size());
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::wstring out(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), needed);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) {
        return {};
    }
    const int length = sizeAsInt(utf16.size());
    const int needed =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), needed, nullptr, nullptr);
    return out;
}

std::string codePageToUtf8(UINT codePage, std::string_view text) {
    std::wstring wide;
    if (text.empty() || convertStrictly(codePage, text, wide)) {
        return narrow(wide);
    }
    // Some sequence is undefined: character by character, so that only the bad bytes are lost.
    // A lead byte whose pair is undefined is lost alone; its second byte starts the next try.
    std::string out;
    out.reserve(text.size() * 3 / 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<BYTE>(text[i]);
        std::size_t length = ::IsDBCSLeadByteEx(codePage, byte) ? 2 : 1;
        if (i + length > text.size()) {
            length = 0;
        }
        std::wstring one;
        if (length > 0 && convertStrictly(codePage, text.substr(i, length), one)) {
            out += narrow(one);
            i += length;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

UINT systemAnsiCodePage() {
    static const UINT codePage = localeCodePage(LOCALE_IDEFAULTANSICODEPAGE);
    return codePage;
}

UINT systemOemCodePage() {
    static const UINT codePage = [] {
        const UINT fromLocale = localeCodePage(LOCALE_IDEFAULTCODEPAGE);
        return fromLocale != 0 ? fromLocale : ::GetOEMCP();
    }();
    return codePage;
}

}  // namespace vardex::win
