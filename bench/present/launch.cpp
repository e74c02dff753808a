// launch.cpp -- startup_launch PROGRAM [ARGS...]: runs PROGRAM with the
// moment just before the exec in QV_START_NS (CLOCK_MONOTONIC nanoseconds),
// the origin of first_present's times.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_launch PROGRAM [ARGS...]\n");
        return 2;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string start = std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    setenv("QV_START_NS", start.c_str(), 1);
    execv(argv[1], argv + 1);
    std::perror("startup_launch");
    return 127;
}
