#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/forms.h"

class QObject;
class QTableView;
class QWidget;

namespace vardex {

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

inline QRect qRect(const forms::Rect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

// Makes a control inside `parent` as the form designs it: kind, place, size, caption, items, the
// first item selected. A named control carries the form's name as its object name; a copy made
// at run time carries none, so that a search by name finds only the form's own control. Not for
// timers, which are no widgets.
enum class ControlNaming { Named, Copy };
QWidget* makeControl(const forms::Control& control, QWidget* parent,
                     ControlNaming naming = ControlNaming::Named);

// Gives a window its form's name, title and designed size, which stays fixed, and its designed
// place unless the window system is to place it (a dialog over its owner).
enum class FormPlace { Designed, Owner };
void placeForm(QWidget& window, const forms::Form& form, FormPlace place = FormPlace::Designed);

// A report list with a model: grid lines, whole rows selected one at a time, no editing in place,
// no sorting, no row numbers, fixed column widths, and long texts cut in the middle, which keeps
// the file name of a long path in sight.
void setUpReportList(QTableView& list, std::span<const forms::ListColumn> columns);

// Every control of an editor row carries its row number as decimal text; the handlers that
// several rows share find their row through it.
void setRowTag(QObject& control, std::int32_t row);
// The row number of a control; 0 when it carries no tag.
std::int32_t rowTagOf(const QObject& control);

}  // namespace vardex
