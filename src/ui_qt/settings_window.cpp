#include "ui_qt/settings_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/text.h"
#include "ui_qt/form_font.h"
#include "ui_qt/message_boxes.h"

namespace vardex {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  bool wrap) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(geometry);
    label->setWordWrap(wrap);
    if (wrap) {
        // The three lines of "标签4" must fit its 40 pixels, which the fonts' own line spacing
        // (14 pixels at this size) does not allow.
        label->setTextFormat(Qt::RichText);
        label->setText(QStringLiteral("<p style=\"line-height:92%\">") + text.toHtmlEscaped() +
                       QStringLiteral("</p>"));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

SettingsWindow::SettingsWindow(QWidget* owner, SettingsServices services)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_services(std::move(services)) {
    setObjectName(QStringLiteral("设置"));
    setWindowTitle(QStringLiteral("设置"));
    setModal(true);
    useFormFont(*this);
    setFixedSize(307, 233);

    makeLabel(this, "标签1", QStringLiteral("请输入进程检测间隔"), {32, 23, 112, 16}, false);
    m_intervalEdit = new QLineEdit(QStringLiteral("5000"), this);
    m_intervalEdit->setObjectName(QStringLiteral("编辑框检测间隔"));
    m_intervalEdit->setGeometry(152, 15, 88, 32);
    makeLabel(this, "标签2", QStringLiteral("毫秒"), {248, 23, 32, 16}, false);
    makeLabel(
        this, "标签3",
        QStringLiteral("程序将每过指定的毫秒数（默认5000）之后检测一次全部进程，然后进行相应的"
                       "动作。"),
        {32, 64, 248, 32}, true);
    makeLabel(this, "标签4",
              QStringLiteral("注意：如果间隔太短，可能造成上次的启动进程动作未完成时，下次检测又到"
                             "了，满足其他条件导致进程又被杀死！"),
              {32, 104, 248, 40}, true);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("按钮确定间隔"));
    ok->setGeometry(102, 160, 96, 24);
    ok->setAutoDefault(false);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &SettingsWindow::applyInterval);

    m_intervalEdit->setText(QString::fromStdString(intToText(m_services.interval)));
}

void SettingsWindow::applyInterval() {
    const std::int32_t value = textToInt(m_intervalEdit->text().toStdString());
    if (value <= 0) {
        m_services.messages.info(QStringLiteral("间隔必须大于0"));
        return;
    }
    m_services.setTimerPeriod(value);
    m_services.interval = value;
    m_services.saveConfig();
    accept();
}

}  // namespace vardex
