// Runs a program as a shell would: its standard input from bytes, its
// output and errors caught, its environment adjusted.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef QUILLBECK_PROGRAM_EMULATED
#define QUILLBECK_PROGRAM_EMULATED 0
#endif

namespace test_cli {

// The program runs under qemu-user (a cross build): the emulator's own
// memory, descriptors, signals and threads are then part of the process.
inline constexpr bool kEmulated = QUILLBECK_PROGRAM_EMULATED;

struct ProgramRun {
    int exitStatus = -1;  // -1 when a signal ended the program
    int signal = 0;
    std::string out, err;
};

struct ProgramSetup {
    std::string stdinBytes;
    std::filesystem::path workingDirectory = std::filesystem::temp_directory_path();
    std::vector<std::string> unset;                            // variables removed
    std::vector<std::pair<std::string, std::string>> set;      // variables set
    std::vector<int> closed;                                   // descriptors closed, as `>&-` does
    std::optional<mode_t> umask;
    std::vector<std::pair<int, rlim_t>> limits;                // setrlimit(resource, value)
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Files carry the three streams, so that no pipe can fill up and block.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const ProgramSetup& setup = {}) {
    namespace fs = std::filesystem;
    char folderName[] = "/tmp/quillbeck-run-XXXXXX";
    const fs::path folder = ::mkdtemp(folderName);
    WriteFile(folder / "in", setup.stdinBytes);

    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open((folder / "in").c_str(), O_RDONLY);
        const int out = ::open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(setup.workingDirectory.c_str()) != 0)
            ::_exit(127);
        for (const int fd : setup.closed) ::close(fd);
        if (setup.umask) ::umask(*setup.umask);
        for (const auto& [resource, value] : setup.limits) {
            const rlimit limit{value, value};
            if (::setrlimit(static_cast<decltype(RLIMIT_AS)>(resource), &limit) != 0) ::_exit(127);
        }
        for (const std::string& name : setup.unset) ::unsetenv(name.c_str());
        for (const auto& [name, value] : setup.set) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ProgramRun run;
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = ReadFile(folder / "out");
    run.err = ReadFile(folder / "err");
    fs::remove_all(folder);
    return run;
}

}  // namespace test_cli
