#pragma once

#include <chrono>
#include <thread>

namespace vardex::testing {

// Polls `done` until it says true or `limit` has passed; whether it did. For effects that happen
// in other processes (a started program, an ended one), which no event announces.
template <typename Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000),
             std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace vardex::testing
