// A tiny program the Windows tests copy under many names and start as real processes.
//
// Without arguments it sleeps until it is ended.
//   VARDEX_SLEEPER_EXIT=n     end at once with exit code n instead of sleeping
//   VARDEX_SLEEPER_REPORT=1   first write the current folder into "<own path>.<pid>.cwd"
//
// With arguments it runs them in order, then ends (with VARDEX_SLEEPER_EXIT's code, else 0):
//   --say TEXT    TEXT on standard output in one write, "\0" in it written as a zero byte
//   --err TEXT    the same on standard error
//   --wait MS     sleep
//   --count N     the lines 1 to N
//   --args ...    each further argument on a line of its own as [argument], in UTF-8
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) {
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    }
    return out;
}

void writeAll(std::FILE* stream, const wchar_t* text) {
    std::string bytes = utf8(text);
    for (std::size_t at; (at = bytes.find("\\0")) != std::string::npos;) {
        bytes.replace(at, 2, 1, '\0');
    }
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

void reportFolder() {
    wchar_t self[MAX_PATH];
    wchar_t folder[MAX_PATH];
    const DWORD selfLength = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const DWORD folderLength = ::GetCurrentDirectoryW(MAX_PATH, folder);
    if (selfLength == 0 || selfLength >= MAX_PATH || folderLength == 0 ||
        folderLength >= MAX_PATH) {
        return;
    }
    const std::wstring report =
        std::wstring(self) + L"." + std::to_wstring(::GetCurrentProcessId()) + L".cwd";
    const HANDLE file = ::CreateFileW(report.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = utf8(folder);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* exitText = ::_wgetenv(L"VARDEX_SLEEPER_EXIT");
    const int exitCode =
        exitText && *exitText ? static_cast<int>(std::wcstol(exitText, nullptr, 10)) : 0;
    if (argc > 1) {
        // Bytes as given: no line ends turned into CR LF.
        ::_setmode(::_fileno(stdout), _O_BINARY);
        ::_setmode(::_fileno(stderr), _O_BINARY);
        for (int i = 1; i < argc; ++i) {
            const std::wstring option = argv[i];
            if (option == L"--args") {
                for (++i; i < argc; ++i) {
                    std::printf("[%s]\n", utf8(argv[i]).c_str());
                }
                std::fflush(stdout);
            } else if (i + 1 < argc && option == L"--say") {
                writeAll(stdout, argv[++i]);
            } else if (i + 1 < argc && option == L"--err") {
                writeAll(stderr, argv[++i]);
            } else if (i + 1 < argc && option == L"--wait") {
                ::Sleep(static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10)));
            } else if (i + 1 < argc && option == L"--count") {
                const unsigned long count = std::wcstoul(argv[++i], nullptr, 10);
                for (unsigned long n = 1; n <= count; ++n) {
                    std::printf("%lu\n", n);
                }
                std::fflush(stdout);
            }
        }
        return exitCode;
    }
    if (const wchar_t* report = ::_wgetenv(L"VARDEX_SLEEPER_REPORT"); report && *report) {
        reportFolder();
    }
    if (exitText && *exitText) {
        return exitCode;
    }
    ::Sleep(INFINITE);
    return 0;
}
