#include <stdio.h>
#include <unistd.h>

#include <stdexcept>

#include "support/stderr_capture.h"

namespace vardex::testing {

StderrCapture::StderrCapture() {
    FILE* file = ::tmpfile();
    if (file == nullptr) {
        throw std::runtime_error("no file for standard error");
    }
    m_file = ::dup(::fileno(file));
    ::fclose(file);
    ::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(m_file, STDERR_FILENO);
}

StderrCapture::~StderrCapture() {
    ::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    ::close(m_file);
}

std::string StderrCapture::text() const {
    ::fflush(stderr);
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(m_file, buffer, sizeof buffer, at);
        if (n <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

}  // namespace vardex::testing
