#include "ui_qt/form_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QVariant>

#include "core/text.h"
#include "ui_qt/form_font.h"
#include "ui_qt/process_combo_box.h"

namespace vardex {

namespace {

constexpr const char* kTagProperty = "tag";

// The forms' single lines of text are 16 pixels high; a taller label wraps its text.
constexpr int kLineHeight = 16;

QLabel* makeLabel(const forms::Control& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (control.rect.height > kLineHeight) {
        label->setWordWrap(true);
        // Three lines must fit 40 pixels, which the fonts' own line spacing (14 pixels at the
        // form's size) does not allow.
        label->setTextFormat(Qt::RichText);
        label->setText(QStringLiteral("<p style=\"line-height:92%\">") +
                       qs(control.text).toHtmlEscaped() + QStringLiteral("</p>"));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(qs(control.text));
    }
    return label;
}

QWidget* makeWidget(const forms::Control& control, QWidget* parent) {
    switch (control.kind) {
        case forms::ControlKind::Label:
            return makeLabel(control, parent);
        case forms::ControlKind::Button: {
            auto* button = new QPushButton(qs(control.text), parent);
            // Enter in a text box must not press a button.
            button->setAutoDefault(false);
            return button;
        }
        case forms::ControlKind::CheckBox:
            return new QCheckBox(qs(control.text), parent);
        case forms::ControlKind::GroupBox:
            return new QGroupBox(qs(control.text), parent);
        case forms::ControlKind::ListView:
            return new QTableView(parent);
        case forms::ControlKind::EditBox:
            return new QLineEdit(qs(control.text), parent);
        case forms::ControlKind::DropDownList: {
            auto* box = new QComboBox(parent);
            for (std::string_view item : control.items) {
                box->addItem(qs(item));
            }
            box->setCurrentIndex(0);
            return box;
        }
        case forms::ControlKind::ProcessBox:
            return new ProcessComboBox(parent);
        case forms::ControlKind::Timer:
            break;
    }
    return nullptr;
}

}  // namespace

QWidget* makeControl(const forms::Control& control, QWidget* parent, ControlNaming naming) {
    QWidget* widget = makeWidget(control, parent);
    if (widget == nullptr) {
        return nullptr;
    }
    if (naming == ControlNaming::Named) {
        widget->setObjectName(qs(control.name));
    }
    widget->setGeometry(qRect(control.rect));
    return widget;
}

void placeForm(QWidget& window, const forms::Form& form, FormPlace place) {
    window.setObjectName(qs(form.name));
    window.setWindowTitle(qs(form.title));
    useFormFont(window);
    if (place == FormPlace::Designed) {
        window.setGeometry(qRect(form.rect));
    }
    // The form places every control at a fixed position, so the window does not resize.
    window.setFixedSize(form.rect.width, form.rect.height);
}

void setUpReportList(QTableView& list, std::span<const forms::ListColumn> columns) {
    list.setShowGrid(true);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setSortingEnabled(false);
    // Tab leaves the list for the next control; the arrows move within it.
    list.setTabKeyNavigation(false);
    list.setWordWrap(false);
    list.setTextElideMode(Qt::ElideMiddle);
    list.setCornerButtonEnabled(false);
    list.verticalHeader()->hide();
    list.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list.verticalHeader()->setDefaultSectionSize(list.fontMetrics().height() + 4);
    QHeaderView* header = list.horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    for (std::size_t column = 0; column < columns.size(); ++column) {
        header->resizeSection(static_cast<int>(column), columns[column].width);
    }
}

void setRowTag(QObject& control, std::int32_t row) {
    control.setProperty(kTagProperty, qs(intToText(row)));
}

std::int32_t rowTagOf(const QObject& control) {
    return textToInt(utf8(control.property(kTagProperty).toString()));
}

}  // namespace vardex
