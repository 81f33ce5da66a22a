#pragma once

#include "system/logon_task.h"

namespace vardex::testing {

// A logon registration in memory that can be told to lack rights or to fail.
class FakeLogonBackend final : public LogonBackend {
public:
    bool registered = false;
    bool rights = true;
    bool fail = false;
    int changes = 0;

    bool hasRequiredRights() override { return rights; }
    bool isRegistered() override { return registered; }
    bool registerAtLogon() override { return change(true); }
    bool unregisterAtLogon() override { return change(false); }

private:
    bool change(bool to) {
        ++changes;
        if (fail) {
            return false;
        }
        registered = to;
        return true;
    }
};

}  // namespace vardex::testing
