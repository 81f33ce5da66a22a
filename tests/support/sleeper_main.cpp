// A tiny program the process tests copy under many names and start as real processes.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>

int main() {
    if (const char* comm = std::getenv("VARDEX_SLEEPER_COMM")) {
        ::prctl(PR_SET_NAME, comm);
    }
    if (std::getenv("VARDEX_SLEEPER_EXIT")) {
        return 0;
    }
    for (;;) {
        ::pause();
    }
}
