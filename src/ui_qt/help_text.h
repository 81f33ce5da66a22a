#pragma once

#include <QString>

namespace vardex {

// The text behind the button "帮助": paragraphs separated by an empty line (CR LF line breaks),
// then the version history and the signature.
QString helpText();

}  // namespace vardex
