// Runs a command and reports the CPU time it and its children took, user and
// system apart, in microseconds, and its peak resident set, from wait4(2):
// GNU time prints them in hundredths of a second, too coarse for the
// fastest rows of bench/compare_cli.
//   run_timed COMMAND [ARG...]
// The command keeps standard input, output and error; the figures go to
// descriptor 3 as "USER_US SYSTEM_US MAX_RSS_KB". The exit status is the
// command's, or 128 + the signal that ended it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: run_timed COMMAND [ARG...]\n");
        return 2;
    }
    std::FILE* report = ::fdopen(3, "w");
    if (report == nullptr) {
        std::perror("run_timed: descriptor 3");
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("run_timed: fork");
        return 2;
    }
    if (child == 0) {
        ::close(3);
        ::execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) < 0) {
        std::perror("run_timed: wait4");
        return 2;
    }
    const auto micros = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
    std::fprintf(report, "%lld %lld %ld\n", micros(usage.ru_utime), micros(usage.ru_stime), usage.ru_maxrss);
    std::fclose(report);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
