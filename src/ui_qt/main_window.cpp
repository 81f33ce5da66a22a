#include "ui_qt/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "app/application.h"
#include "app/forms.h"
#include "ui_qt/form_widgets.h"
#include "ui_qt/settings_window.h"
#include "ui_qt/task_editor.h"
#include "ui_qt/task_list_model.h"
#include "ui_qt/tray_icon.h"

namespace vardex {

MainWindow::MainWindow(Application& app, DesktopTray tray) : m_app(app), m_tray(std::move(tray)) {
    if (!m_tray.available) {
        m_tray.available = &TrayIcon::trayAvailable;
    }
    placeForm(*this, forms::kMainWindow);
    setWindowIcon(TrayIcon::programIcon());

    m_model = new TaskListModel(this);
    // Runs from the window's creation; it joins its group box when the form is made.
    m_timer = new QTimer(this);
    m_timer->setObjectName(qs(forms::kTimer.name));
    m_timer->setInterval(forms::kDesignedTimerPeriodMs);
    connect(m_timer, &QTimer::timeout, this, [this] { m_app.timerTick(); });
    m_timer->start();
    // Cycles between two ticks come within milliseconds of what asks for them.
    m_wakeTimer = new QTimer(this);
    m_wakeTimer->setSingleShot(true);
    m_wakeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_wakeTimer, &QTimer::timeout, this, [this] { m_app.wakeUp(); });

    m_trayIcon = new TrayIcon(this, m_tray.singleActivation);
    connect(m_trayIcon, &TrayIcon::toggleRequested, this, [this] { m_app.toggleShown(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::ensureForm() {
    if (m_list != nullptr) {
        return;
    }
    for (const forms::Control& control : forms::kMainWindow.controls) {
        QWidget* parent = control.parent.empty() ? this : findChild<QWidget*>(qs(control.parent));
        if (control.kind == forms::ControlKind::Timer) {
            m_timer->setParent(parent);
            continue;
        }
        makeControl(control, parent);
    }
    const auto onClick = [this](const forms::Control& control, auto command) {
        connect(findChild<QPushButton*>(qs(control.name)), &QPushButton::clicked, this, command);
    };
    onClick(forms::kAddTaskButton, [this] { m_app.addTask(); });
    onClick(forms::kStopAllButton, [this] { m_app.stopAll(); });
    onClick(forms::kRunNowButton, [this] { m_app.runNow(); });
    onClick(forms::kSettingsButton, [this] { m_app.openSettingsWindow(); });
    onClick(forms::kHelpButton, [this] { m_app.showHelp(); });

    m_logonBox = findChild<QCheckBox*>(qs(forms::kLogonCheckBox.name));
    m_logonBox->setChecked(m_logonChecked);
    // clicked, not toggled: the application setting the box back is no click.
    connect(m_logonBox, &QCheckBox::clicked, this,
            [this](bool checked) { m_app.applyLogonTask(checked); });

    setUpList();
}

void MainWindow::setUpList() {
    m_list = findChild<QTableView*>(qs(forms::kTaskList.name));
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
    for (std::size_t column = 0; column < forms::kTaskListColumnCount; ++column) {
        header->resizeSection(static_cast<int>(column), forms::kTaskListColumns[column].width);
    }
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &MainWindow::popUpListMenu);

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(qs(forms::kListMenuName));
    connect(m_listMenu->addAction(qs(forms::kToggleTaskItem)), &QAction::triggered, this,
            [this] { m_app.toggleTask(selectedItemValue()); });
    connect(m_listMenu->addAction(qs(forms::kEditTaskItem)), &QAction::triggered, this,
            [this] { m_app.editTask(selectedItemValue()); });
    connect(m_listMenu->addAction(qs(forms::kRemoveTaskItem)), &QAction::triggered, this,
            [this] { m_app.removeTask(selectedItemValue()); });
}

void MainWindow::setTimerPeriod(std::int32_t milliseconds) {
    m_timer->setInterval(milliseconds);
}

void MainWindow::setWakeTimer(std::int32_t milliseconds) {
    if (milliseconds < 0) {
        m_wakeTimer->stop();
    } else {
        m_wakeTimer->start(milliseconds);
    }
}

void MainWindow::post(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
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
    std::vector<TaskListRow> rows = m_app.taskRows();
    // Most cycles change no text; leaving the list alone then spares the repaint and keeps
    // the user's selection.
    if (rows == m_model->rows()) {
        return;
    }
    m_model->setRows(std::move(rows));
}

void MainWindow::installTrayIcon() {
    m_trayIcon->install();
}

void MainWindow::removeTrayIcon() {
    m_trayIcon->remove();
}

void MainWindow::setLogonChecked(bool checked) {
    m_logonChecked = checked;
    if (m_logonBox != nullptr) {
        m_logonBox->setChecked(checked);
    }
}

void MainWindow::showWindow() {
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::hideWindow() {
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
}

void MainWindow::showTaskEditor(TaskEditorModel& editor) {
    TaskEditor window(editor);
    window.exec();
}

void MainWindow::showSettingsWindow(SettingsModel& settings) {
    SettingsWindow window(this, settings);
    window.exec();
}

void MainWindow::popUpListMenu(const QPoint& viewportPos) {
    m_listMenu->popup(m_list->viewport()->mapToGlobal(viewportPos) + QPoint(3, 3));
}

std::int32_t MainWindow::selectedItemValue() const {
    if (m_list == nullptr) {
        return 0;
    }
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().data(TaskListModel::kItemValueRole).toInt();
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
    if (!m_tray.available()) {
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
    if (!m_app.confirmClose()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closeConfirmed();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshTaskList();
}

}  // namespace vardex
