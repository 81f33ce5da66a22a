#pragma once

#include <string>

namespace vardex::testing {

// Everything written to the process's standard error while the object lives goes to a file of
// its own instead; text() is what has arrived so far.
class StderrCapture {
public:
    StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    ~StderrCapture();

    std::string text() const;

private:
    int m_saved = -1;
    int m_file = -1;
};

}  // namespace vardex::testing
