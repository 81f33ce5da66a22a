// Saves two different tables into one configuration file, one after the other, until it is
// killed. Prints "ready" once the first save is complete.
#include <cstdio>

#include "core/config_file.h"
#include "crash_tables.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <configuration file>\n", argv[0]);
        return 2;
    }
    using namespace vardex;
    ConfigFile file(argv[1]);
    const TaskTable tables[2] = {crashTable(0), crashTable(1)};
    if (!file.saveConfig(tables[0], crashInterval(0))) {
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (int n = 1;; ++n) {
        file.saveConfig(tables[n % 2], crashInterval(n % 2));
    }
}
