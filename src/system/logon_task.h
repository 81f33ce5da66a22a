#pragma once

#include <memory>
#include <string_view>

// Start at logon: the check box "开机自动启动" of the main window mirrors whether this program is
// registered to start, hidden, when the user logs on, and is the one way to change that.
//
// How the main window uses it:
//
//     // once, at creation
//     m_logon = std::make_unique<vardex::LogonTaskSwitch>(vardex::createSystemLogonBackend());
//     autoStartBox->setChecked(m_logon->queryLogonTask());
//
//     // the box's clicked(bool) signal, not toggled(): setChecked() from the view below must
//     // not count as another click
//     connect(autoStartBox, &QCheckBox::clicked, this, [this](bool checked) {
//         m_logon->applyLogonTask(checked, m_logonView);  // m_logonView: a LogonTaskView
//     });
//
// The view's showMessage shows a modal message box (caption "信息：", button OK) and returns when
// the user has closed it.
namespace vardex {

// Passed by the logon registration; any argument at all starts the program hidden.
inline constexpr std::string_view kAutorunArgument = "-autorun";

inline constexpr std::string_view kLogonNeedsRightsMessage = "自动启动需要以管理员身份操作！";
inline constexpr std::string_view kLogonFailedMessage = "自动启动操作失败，请手动修改！";

// Where the registration lives: the task scheduler on Windows, an autostart entry on Linux.
class LogonBackend {
public:
    virtual ~LogonBackend() = default;

    // False when this platform needs rights to change the registration that the program does
    // not have. A backend that needs none always says true.
    virtual bool hasRequiredRights() = 0;
    // True when the program is registered to start at logon. Any failure to tell gives false.
    virtual bool isRegistered() = 0;
    // True when the registration was made.
    virtual bool registerAtLogon() = 0;
    // True when the registration is gone.
    virtual bool unregisterAtLogon() = 0;
};

// The check box's side of the exchange.
class LogonTaskView {
public:
    virtual ~LogonTaskView() = default;
    virtual void setChecked(bool checked) = 0;
    // Modal: returns when the user has closed the message.
    virtual void showMessage(std::string_view text) = 0;
};

class LogonTaskSwitch {
public:
    explicit LogonTaskSwitch(std::unique_ptr<LogonBackend> backend);

    // The state the check box shows at start.
    bool queryLogonTask();

    // The handler of every click of the check box. `checkedAfterClick` is the box's state after
    // the click: checked asks for the registration, unchecked for its removal. When the change
    // is refused or fails, the box is set back through `view` and the user is told why.
    //
    // A registration may run a command that keeps the window's events flowing, so another click
    // can arrive inside this call. That click is set back at once without a word: running it
    // would let the two changes finish in the wrong order and leave the box showing the opposite
    // of the registration.
    void applyLogonTask(bool checkedAfterClick, LogonTaskView& view);

private:
    std::unique_ptr<LogonBackend> m_backend;
    bool m_busy = false;
};

// The backend of the platform this program was built for, naming the running executable.
std::unique_ptr<LogonBackend> createSystemLogonBackend();

}  // namespace vardex
