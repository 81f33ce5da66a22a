#pragma once

namespace vardex::win32 {

// A program of the Windows subsystem has no console of its own: what it prints goes to the
// console of the program that started it (a command prompt), unless its output was redirected
// to a file or a pipe, which then keeps it.
void printToParentConsole();

}  // namespace vardex::win32
