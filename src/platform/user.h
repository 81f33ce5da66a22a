#pragma once

#include <string>

// The account this program runs as.
namespace vardex {

// The account's name as the system reports it, without a domain; empty when it cannot be told.
std::string currentUserName();

// Whether the program runs with the system's administrator rights: an elevated token on
// Windows, root on Linux.
bool isElevated();

}  // namespace vardex
