#include "ui_qt/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "ui_qt/form_font.h"
#include "ui_qt/help_text.h"
#include "ui_qt/message_boxes.h"
#include "ui_qt/settings_window.h"
#include "ui_qt/task_list_model.h"
#include "ui_qt/tray_icon.h"

namespace vardex {

namespace {

const QString kRemoveQuestion = QStringLiteral("您确定要移除该项目吗？");
const QString kCloseQuestion = QStringLiteral(
    "您确定要退出本工具吗？\r\n\r\n如果要隐藏主界面，请点击最小化，本工具将会在后台持续监控");

// The check box as start at logon sees it: set back, and told why through the program's message
// boxes.
class CheckBoxLogonView final : public LogonTaskView {
public:
    CheckBoxLogonView(QCheckBox* box, MessageBoxes& messages) : m_box(box), m_messages(messages) {}

    void setChecked(bool checked) override {
        if (m_box) {
            m_box->setChecked(checked);
        }
    }
    void showMessage(std::string_view text) override {
        m_messages.info(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }

private:
    QPointer<QCheckBox> m_box;
    MessageBoxes& m_messages;
};

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

MainWindow::MainWindow(MainWindowServices services) : m_services(std::move(services)) {
    if (!m_services.trayAvailable) {
        m_services.trayAvailable = &TrayIcon::trayAvailable;
    }
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(QStringLiteral("Vardex v2.2 by Brisko"));
    setWindowIcon(TrayIcon::programIcon());
    useFormFont(*this);
    // The form places every control at a fixed position, so the window does not resize.
    setGeometry(50, 50, 701, 355);
    setFixedSize(701, 355);

    m_model = new TaskListModel(this);
    // Runs from the window's creation; it joins its group box when the form is made.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("时钟1"));
    m_timer->setInterval(kDesignedTimerPeriodMs);
    connect(m_timer, &QTimer::timeout, this, [this] { m_services.cycle.timerTick(); });
    m_timer->start();

    m_tray = new TrayIcon(this, m_services.singleActivationTray);
    connect(m_tray, &TrayIcon::toggleRequested, this, &MainWindow::toggleShown);
}

MainWindow::~MainWindow() = default;

void MainWindow::ensureForm() {
    if (m_list != nullptr) {
        return;
    }
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setGeometry(8, 56, 680, 264);
    m_list->setModel(m_model);
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(false);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setCornerButtonEnabled(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);
    QHeaderView* header = m_list->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    for (int column = 0; column < kTaskListColumnCount; ++column) {
        header->resizeSection(column, kTaskListColumns[static_cast<std::size_t>(column)].width);
    }
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &MainWindow::popUpListMenu);

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("列表菜单"));
    connect(m_listMenu->addAction(QStringLiteral("启用\\禁用")), &QAction::triggered, this,
            &MainWindow::toggleSelectedTask);
    connect(m_listMenu->addAction(QStringLiteral("编辑")), &QAction::triggered, this,
            &MainWindow::editSelectedTask);
    connect(m_listMenu->addAction(QStringLiteral("移除")), &QAction::triggered, this,
            &MainWindow::removeSelectedTask);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("分组框1"));
    group->setGeometry(8, 0, 680, 48);
    connect(makeButton(group, "按钮添加任务", QStringLiteral("添加任务"), {8, 15, 62, 25}),
            &QPushButton::clicked, this, &MainWindow::addTask);
    connect(makeButton(group, "按钮全部停止", QStringLiteral("全部停止"), {72, 15, 62, 25}),
            &QPushButton::clicked, this, &MainWindow::stopAll);
    connect(makeButton(group, "按钮立即执行", QStringLiteral("立即执行"), {136, 15, 62, 25}),
            &QPushButton::clicked, this, [this] { m_services.cycle.runNow(); });
    connect(makeButton(group, "按钮设置", QStringLiteral("设置"), {432, 16, 62, 24}),
            &QPushButton::clicked, this, &MainWindow::openSettingsWindow);
    m_logonBox = new QCheckBox(QStringLiteral("开机自动启动"), group);
    m_logonBox->setObjectName(QStringLiteral("自动启动选择框"));
    m_logonBox->setGeometry(572, 21, 92, 16);
    m_logonBox->setChecked(m_logonRegistered);
    m_logonView = std::make_unique<CheckBoxLogonView>(m_logonBox, m_services.messages);
    // clicked, not toggled: the view setting the box back is no click.
    connect(m_logonBox, &QCheckBox::clicked, this,
            [this](bool checked) { m_services.logon.applyLogonTask(checked, *m_logonView); });

    m_timer->setParent(group);

    // A child of the window, not of the group box, placed in the group box's row of buttons;
    // made last so that it lies above the group box.
    connect(makeButton(this, "按钮帮助", QStringLiteral("帮助"), {504, 15, 62, 25}),
            &QPushButton::clicked, this, &MainWindow::showHelp);
}

void MainWindow::setTaskEditorOpener(std::function<void(std::int32_t)> opener) {
    m_openTaskEditor = std::move(opener);
}

void MainWindow::startUp(bool startHidden, const ConfigLoader& loadConfig) {
    // Read before the window takes any command, so that nothing else touches the table meanwhile.
    if (loadConfig) {
        loadConfig([this](std::int32_t period) { setTimerPeriod(period); });
    }
    refreshTaskList();
    if (startHidden) {
        setWindowState(windowState() | Qt::WindowMinimized);
        hide();
    }
    m_logonRegistered = m_services.logon.queryLogonTask();
    if (m_logonBox != nullptr) {
        m_logonBox->setChecked(m_logonRegistered);
    }
    installTrayIcon();
}

void MainWindow::setTimerPeriod(std::int32_t milliseconds) {
    // A period of 0 would run the cycle back to back and hold a core busy.
    if (milliseconds > 0) {
        m_timer->setInterval(milliseconds);
    }
}

void MainWindow::refreshTaskList() {
    if (m_refreshPending.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshPending = false;
            fillTaskList();
        },
        Qt::QueuedConnection);
}

void MainWindow::fillTaskList() {
    if (!isVisible()) {
        return;
    }
    std::vector<TaskListRow> rows = buildTaskRows(m_services.table);
    // Most cycles change no text; leaving the list alone then spares the repaint and keeps
    // the user's selection.
    if (rows == m_model->rows()) {
        return;
    }
    m_model->setRows(std::move(rows));
}

void MainWindow::installTrayIcon() {
    m_tray->install();
}

void MainWindow::removeTrayIcon() {
    m_tray->remove();
}

void MainWindow::toggleShown() {
    if (isVisible()) {
        hide();
        setWindowState(windowState() | Qt::WindowMinimized);
        return;
    }
    bringToFront();
}

void MainWindow::bringToFront() {
    showNormal();
    raise();
    activateWindow();
    refreshTaskList();
}

bool MainWindow::trayAvailable() const {
    return m_services.trayAvailable();
}

void MainWindow::popUpListMenu(const QPoint& viewportPos) {
    m_listMenu->popup(m_list->viewport()->mapToGlobal(viewportPos) + QPoint(3, 3));
}

std::int32_t MainWindow::selectedTask() const {
    if (m_list == nullptr) {
        return 0;
    }
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return 0;
    }
    const std::int32_t value = rows.first().data(TaskListModel::kItemValueRole).toInt();
    // The list can lag behind the table by one refresh; a row of a task that is gone is no task.
    return value > 0 && value <= m_services.table.count() ? value : 0;
}

void MainWindow::toggleSelectedTask() {
    const std::int32_t position = selectedTask();
    if (position <= 0) {
        return;
    }
    Task task = m_services.table.at(position);
    task.enabled = !task.enabled;
    m_services.table.storeTask(task, true);
    refreshTaskList();
}

void MainWindow::editSelectedTask() {
    const std::int32_t position = selectedTask();
    if (position <= 0) {
        return;
    }
    if (m_openTaskEditor) {
        m_openTaskEditor(position);
    }
}

void MainWindow::removeSelectedTask() {
    const std::int32_t position = selectedTask();
    if (position <= 0) {
        return;
    }
    if (!m_services.messages.confirm(kRemoveQuestion)) {
        return;
    }
    // The question ran an event loop; the table may have changed under it.
    if (position > m_services.table.count()) {
        return;
    }
    Task task = m_services.table.at(position);
    m_services.table.removeTask(task, true);
    refreshTaskList();
}

void MainWindow::addTask() {
    if (m_openTaskEditor) {
        m_openTaskEditor(0);
    }
}

void MainWindow::stopAll() {
    m_services.table.disableAll();
    m_services.saveConfig();
    refreshTaskList();
}

void MainWindow::showHelp() {
    m_services.messages.info(helpText());
}

void MainWindow::openSettingsWindow() {
    SettingsWindow settings(this, SettingsServices{
                                      m_services.interval,
                                      [this](std::int32_t period) { setTimerPeriod(period); },
                                      m_services.saveConfig,
                                      m_services.messages,
                                  });
    settings.exec();
}

void MainWindow::setVisible(bool visible) {
    if (visible) {
        ensureForm();
    }
    QWidget::setVisible(visible);
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !isVisible()) {
        return;
    }
    // Without a notification area the icon could never bring a hidden window back, so the
    // window then stays an ordinary minimized window.
    if (!trayAvailable()) {
        return;
    }
    // Hidden once the state change has been handled; hiding inside it confuses some window
    // managers.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isMinimized()) {
                hide();
            }
        },
        Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!m_services.messages.confirm(kCloseQuestion)) {
        event->ignore();
        return;
    }
    removeTrayIcon();
    event->accept();
    emit closeConfirmed();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshTaskList();
}

}  // namespace vardex
