#pragma once

// Private to the Windows files of this folder: text at the border with the system. Inside the
// program every text is UTF-8; every Windows call takes and gives UTF-16 (the W functions).

#include <windows.h>

#include <string>
#include <string_view>

namespace vardex::win {

// UTF-8 as UTF-16; a byte that is not part of a well-formed character becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

// Text in the given code page as UTF-8. A byte sequence that the code page does not define
// becomes U+FFFD, one per byte.
std::string codePageToUtf8(UINT codePage, std::string_view text);

// The system's own code pages. The program's manifest makes UTF-8 the code page of this process
// (GetACP and GetOEMCP then say 65001), but files of older programs and the output of console
// programs are in the system's.
UINT systemAnsiCodePage();
UINT systemOemCodePage();

}  // namespace vardex::win
