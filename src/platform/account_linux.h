#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Private to the Linux files of this folder.
namespace vardex {

// A user account as the password database has it.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    std::string home;
    std::string shell;
};

// nullopt when the database has no entry for the user.
std::optional<Account> accountOf(uid_t uid);

}  // namespace vardex
