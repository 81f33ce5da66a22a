#include "app/application.h"

#include <filesystem>
#include <system_error>

#include "app/notification.h"
#include "app/settings_model.h"
#include "app/status_report.h"
#include "app/task_editor_model.h"
#include "app/texts.h"
#include "app/user_messages.h"
#include "platform/paths.h"
#include "platform/single_instance.h"

namespace vardex {

namespace {

// The interface until one is set: the engine and the commands may run without a window.
WindowlessView g_noView;

}  // namespace

void enterProgramFolder(std::string_view executablePath) {
    const std::string_view folder = folderWithSeparatorOf(executablePath);
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::current_path(pathFromUtf8(folder), ignored);
    }
}

// The check box as start at logon sees it: set back through the interface, and the reason told
// through the program's messages.
class Application::LogonBox final : public LogonTaskView {
public:
    explicit LogonBox(Application& app) : m_app(app) {}

    void setChecked(bool checked) override { m_app.m_view->setLogonChecked(checked); }
    void showMessage(std::string_view text) override { m_app.m_messages.info(text); }

private:
    Application& m_app;
};

Application::Application(ApplicationParts parts)
    : m_config(std::move(parts.config)),
      m_messages(parts.messages),
      m_engine(m_table, std::move(parts.platform), std::move(parts.clock)),
      m_changes(m_engine, std::move(parts.eventSources)),
      m_logon(std::move(parts.logonBackend)),
      m_logonBox(std::make_unique<LogonBox>(*this)),
      m_view(&g_noView) {
    m_table.setSaveHook([this] { saveConfig(); });
    m_engine.cycle.setHost(this);
    m_changes.setView(*m_view);
}

Application::~Application() {
    m_engine.cycle.setHost(nullptr);
}

void Application::setView(MainView& view) {
    m_view = &view;
    m_changes.setView(view);
}

void Application::startUp(bool startHidden) {
    // Read before the window takes any command, so that nothing else touches the table meanwhile.
    m_config.loadConfig(
        m_table, m_interval, [this](std::int32_t period) { setTimerPeriod(period); }, &m_options);
    m_changes.apply(m_options.detection, m_table);
    m_view->refreshTaskList();
    if (startHidden) {
        m_view->hideWindow();
    }
    m_view->setLogonChecked(m_logon.queryLogonTask());
    m_view->installTrayIcon();
    if (!startHidden) {
        showWindow();
    }
}

void Application::saveConfig() {
    // A failure is reported by the file itself; the user is not told, and the next save tries
    // again.
    m_config.saveConfig(m_table, m_interval, m_options);
    // Every change of the rules passes here, and with it any change of the names they use.
    m_changes.rulesChanged(m_table);
}

void Application::setTimerPeriod(std::int32_t milliseconds) {
    // A period of 0 would run the cycle back to back and hold a core busy.
    if (milliseconds > 0) {
        m_view->setTimerPeriod(milliseconds);
    }
}

std::int32_t Application::selectedTask(std::int32_t itemValue) const {
    return itemValue > 0 && itemValue <= m_table.count() ? itemValue : 0;
}

void Application::toggleTask(std::int32_t itemValue) {
    const std::int32_t position = selectedTask(itemValue);
    if (position == 0) {
        return;
    }
    Task task = m_table.at(position);
    task.enabled = !task.enabled;
    m_table.storeTask(task, true);
    m_view->refreshTaskList();
}

void Application::editTask(std::int32_t itemValue) {
    const std::int32_t position = selectedTask(itemValue);
    if (position != 0) {
        openTaskEditor(position);
    }
}

void Application::removeTask(std::int32_t itemValue) {
    const std::int32_t position = selectedTask(itemValue);
    if (position == 0 ||
        !m_messages.confirm(text::kRemoveQuestion, UserMessages::DefaultButton::Ok)) {
        return;
    }
    // The question ran an event loop; the table may have changed under it.
    if (position > m_table.count()) {
        return;
    }
    Task task = m_table.at(position);
    m_table.removeTask(task, true);
    m_view->refreshTaskList();
}

void Application::addTask() {
    openTaskEditor(0);
}

void Application::openTaskEditor(std::int32_t taskId) {
    // The mode of every opening comes from its caller alone, never from an earlier opening.
    m_editedTaskId = taskId;
    TaskEditorModel editor(TaskEditorServices{m_table, m_engine.lookup, m_engine.platform(),
                                              m_messages, [this] { m_view->refreshTaskList(); }},
                           taskId);
    m_view->showTaskEditor(editor);
    if (editor.storedTaskId() != 0) {
        m_view->revealTask(editor.storedTaskId());
    }
}

void Application::stopAll() {
    m_table.disableAll();
    saveConfig();
    m_view->refreshTaskList();
}

void Application::enableAll() {
    m_table.enableAll();
    saveConfig();
    m_view->refreshTaskList();
}

void Application::openSettingsWindow() {
    SettingsModel settings(SettingsServices{
        m_interval,
        [this](std::int32_t period) { setTimerPeriod(period); },
        [this] { saveConfig(); },
        m_messages,
        m_options,
        [this] { m_changes.apply(m_options.detection, m_table); },
    });
    m_view->showSettingsWindow(settings);
}

void Application::openHistoryWindow() {
    m_view->showHistoryWindow();
}

void Application::showHelp() {
    m_messages.info(text::kHelpText);
}

void Application::applyLogonTask(bool checkedAfterClick) {
    m_logon.applyLogonTask(checkedAfterClick, *m_logonBox);
}

void Application::toggleShown() {
    if (m_view->isWindowShown()) {
        m_view->hideWindow();
    } else {
        showWindow();
    }
}

void Application::showWindow() {
    m_view->showWindow();
    m_view->refreshTaskList();
}

bool Application::confirmClose() {
    // A stray Enter must not end the program.
    if (!m_messages.confirm(text::kCloseQuestion, UserMessages::DefaultButton::Cancel)) {
        return false;
    }
    m_view->removeTrayIcon();
    return true;
}

bool Application::chooseTrayMenuItem(forms::TrayMenuItem item) {
    switch (item) {
        case forms::TrayMenuItem::ToggleWindow:
            toggleShown();
            break;
        case forms::TrayMenuItem::RunNow:
            runNow();
            break;
        case forms::TrayMenuItem::StopAll:
            stopAll();
            break;
        case forms::TrayMenuItem::EnableAll:
            enableAll();
            break;
        case forms::TrayMenuItem::History:
            openHistoryWindow();
            break;
        case forms::TrayMenuItem::Exit:
            return confirmClose();
    }
    return false;
}

std::string Application::answerRequest(std::string_view request) {
    if (request == kShowRequest) {
        showWindow();
    } else if (request == kStatusRequest) {
        return statusReport(m_table, m_history);
    }
    return {};
}

void Application::refreshTaskList() {
    m_view->refreshTaskList();
}

void Application::installTrayIcon() {
    m_view->installTrayIcon();
}

void Application::taskEvaluated(const Task& task, bool heldBefore, bool holdsNow) {
    const std::uint64_t before = m_history.addedCount();
    m_history.recordEvaluation(task, heldBefore, holdsNow, m_engine.clock());
    if (m_history.addedCount() == before) {
        return;
    }
    m_view->refreshHistory();
    if (!m_options.notifications) {
        return;
    }
    if (const std::optional<Notification> note = notificationFor(task, holdsNow)) {
        m_view->showNotification(note->title, note->text);
    }
}

}  // namespace vardex
