#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "support/stderr_capture.h"

namespace vardex::testing {

StderrCapture::StderrCapture() {
    wchar_t folder[MAX_PATH];
    wchar_t name[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH || ::GetTempFileNameW(folder, L"vdx", 0, name) == 0) {
        throw std::runtime_error("no file for standard error");
    }
    // Removed by the system once the last descriptor of it is closed.
    m_file = ::_wopen(name, _O_RDWR | _O_BINARY | _O_TRUNC | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
    if (m_file < 0) {
        throw std::runtime_error("no file for standard error");
    }
    std::fflush(stderr);
    m_saved = ::_dup(::_fileno(stderr));
    ::_dup2(m_file, ::_fileno(stderr));
    // The bytes as the program writes them, without line ends turned into CR LF on the way.
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

StderrCapture::~StderrCapture() {
    std::fflush(stderr);
    ::_dup2(m_saved, ::_fileno(stderr));
    ::_setmode(::_fileno(stderr), _O_TEXT);
    ::_close(m_saved);
    ::_close(m_file);
}

std::string StderrCapture::text() const {
    std::fflush(stderr);
    // The descriptor shares its position with the one standard error writes through: read from
    // the start, then put the position back where writing goes on.
    const long long end = ::_lseeki64(m_file, 0, SEEK_CUR);
    ::_lseeki64(m_file, 0, SEEK_SET);
    std::string text;
    char buffer[4096];
    for (;;) {
        const int n = ::_read(m_file, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::_lseeki64(m_file, end, SEEK_SET);
    return text;
}

}  // namespace vardex::testing
