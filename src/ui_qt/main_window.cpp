#include "ui_qt/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "app/application.h"
#include "app/forms.h"
#include "ui_qt/form_widgets.h"
#include "ui_qt/history_window.h"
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
    connect(m_trayIcon, &TrayIcon::menuItemChosen, this, &MainWindow::chooseTrayMenuItem);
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
    onClick(forms::kHistoryButton, [this] { m_app.openHistoryWindow(); });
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
    setUpReportList(*m_list, forms::kTaskListColumns);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &MainWindow::popUpListMenu);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        m_app.editTask(index.data(TaskListModel::kItemValueRole).toInt());
    });
    m_list->installEventFilter(this);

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
    if (rows != m_model->rows()) {
        m_model->setRows(std::move(rows));
    }
    scrollToRevealedTask();
}

void MainWindow::revealTask(std::int32_t position) {
    m_revealedTask = position;
    refreshTaskList();
}

void MainWindow::scrollToRevealedTask() {
    if (m_revealedTask == 0 || m_list == nullptr) {
        return;
    }
    int first = -1;
    int last = -1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->rows()[static_cast<std::size_t>(row)].itemValue == m_revealedTask) {
            first = first < 0 ? row : first;
            last = row;
        }
    }
    m_revealedTask = 0;
    if (first < 0) {
        return;
    }
    // Places rows that a refresh has just added, which scrolling needs.
    m_list->doItemsLayout();
    // As many of the task's rows as fit, and its task row in any case.
    m_list->scrollTo(m_model->index(last, 0));
    m_list->scrollTo(m_model->index(first, 0));
    m_list->selectRow(first);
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

void MainWindow::popUpListMenuAtSelection() {
    if (m_listMenu->isVisible()) {
        return;
    }
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    QPoint at(0, 0);
    if (!rows.isEmpty()) {
        m_list->scrollTo(rows.first());
        const QRect cell = m_list->visualRect(m_model->index(rows.first().row(), 0));
        at = cell.bottomLeft();
    }
    m_listMenu->popup(m_list->viewport()->mapToGlobal(at));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_list) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        // Arriving by Tab, the list shows where it is: a refresh may have left it without any
        // row selected or current, and the keys that act on the selected task need one.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) &&
            m_model->rowCount() > 0 && !m_list->selectionModel()->hasSelection()) {
            const QModelIndex current = m_list->currentIndex();
            m_list->selectRow(current.isValid() ? current.row() : 0);
        }
        return false;
    }
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The window system's own menu request for the Menu key.
        popUpListMenuAtSelection();
        return true;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (modifiers != Qt::NoModifier) {
                return false;
            }
            m_app.editTask(selectedItemValue());
            return true;
        case Qt::Key_Delete:
            if (modifiers != Qt::NoModifier) {
                return false;
            }
            m_app.removeTask(selectedItemValue());
            return true;
        case Qt::Key_Menu:
            popUpListMenuAtSelection();
            return true;
        case Qt::Key_F10:
            if (modifiers != Qt::ShiftModifier) {
                return false;
            }
            popUpListMenuAtSelection();
            return true;
        default:
            return false;
    }
}

void MainWindow::showHistoryWindow() {
    if (!m_historyWindow) {
        m_historyWindow = std::make_unique<HistoryWindow>(m_app.history());
        m_historyWindow->setWindowIcon(windowIcon());
    }
    m_historyWindow->showNormal();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

void MainWindow::refreshHistory() {
    if (m_historyWindow) {
        m_historyWindow->refresh();
    }
}

void MainWindow::showNotification(std::string_view title, std::string_view text) {
    m_trayIcon->showNotification(qs(title), qs(text));
}

void MainWindow::chooseTrayMenuItem(forms::TrayMenuItem item) {
    if (m_app.chooseTrayMenuItem(item)) {
        emit closeConfirmed();
    }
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
