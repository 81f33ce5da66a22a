#pragma once

class QWidget;

namespace vardex {

// The forms place every control at a fixed pixel position and size, laid out for a 12-pixel
// font. A desktop's larger default font would clip the captions, so the forms pin this size.
void useFormFont(QWidget& form);

}  // namespace vardex
