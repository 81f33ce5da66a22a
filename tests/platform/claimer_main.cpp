// A program that claims the configuration file named by its argument, answers every request with
// "held: <request>" and runs until it is ended. Exit code 3 when the file was already claimed.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/single_instance.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    vardex::SingleInstance instance(argv[1]);
    if (!instance.claim()) {
        return 3;
    }
    instance.serve([](std::string request, vardex::SingleInstance::Reply reply) {
        reply("held: " + request);
    });
    std::puts("claimed");
    std::fflush(stdout);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}
