#include "platform/legacy_codepage.h"
#include "platform/text_win.h"

namespace vardex {

std::string legacyToUtf8(std::string_view text) {
    // The older program wrote its files in the system's ANSI code page (GBK on Chinese systems).
    // Not CP_ACP: the manifest makes that UTF-8 for this process.
    UINT codePage = win::systemAnsiCodePage();
    if (codePage == 0 || codePage == CP_UTF8) {
        // A system set to UTF-8 throughout had no other code page to write in; the texts of
        // the older program were Chinese.
        codePage = 936;
    }
    return win::codePageToUtf8(codePage, text);
}

}  // namespace vardex
