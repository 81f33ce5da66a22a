#include "ui_qt/form_font.h"

#include <QFont>
#include <QWidget>

namespace vardex {

void useFormFont(QWidget& form) {
    QFont font = form.font();
    font.setPixelSize(12);
    form.setFont(font);
}

}  // namespace vardex
