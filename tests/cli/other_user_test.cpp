// The command line run as an ordinary user, which root's runs cannot show:
// files of another owner, folders the user may not write, and a limit on
// the user's processes that leaves too few threads. Each run gets a user id
// of its own, which no other process has, so that the limit on processes
// counts this run's threads alone. Needs root (to become that user) and
// setpriv; reports itself skipped without them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_program.h"

using test_cli::kEmulated;
// qemu-user starts threads of its own, which meet a limit on processes
// before the program's.
constexpr const char* kEmulatorThreads = "qemu-user starts threads of its own, which meet the limit on processes first";

namespace {

namespace fs = std::filesystem;
using test_cli::ProgramRun;
using test_cli::ProgramSetup;
using test_cli::ReadFile;
using test_cli::RunProgram;
using test_cli::WriteFile;

const std::string kProgram = QUILLBECK_PROGRAM;
const std::string kSetpriv = "/usr/bin/setpriv";
const std::string kConverted = "a%20b\n";

std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Two thousand lines, of which the last is invalid: a run that read it
// before refusing OUT would say so.
const std::string kInput = [] {
    return Repeat("a b\n", 2000) + "\xFF\n";
}();

// AddressSanitizer's leak check at the end starts a thread of its own, which
// a limit on processes would refuse; the limits are what these runs test.
std::string WithoutLeakCheck() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string(options ? options : "") + (options && *options ? ":" : "") + "detect_leaks=0";
}

class OtherUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user";
        if (!fs::exists(kSetpriv)) GTEST_SKIP() << "setpriv is not installed";
        user_ = 400000 + static_cast<uid_t>(::getpid() % 100000);
        char name[] = "/tmp/quillbeck-user-XXXXXX";
        folder_ = ::mkdtemp(name);
        // The folder is the user's, to write in, unless a test takes it away.
        ASSERT_EQ(::chown(folder_.c_str(), user_, user_), 0);
    }
    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }

public:
    // A file of the user's (or root's), with a mode.
    void MakeFile(const std::string& name, const std::string& bytes, mode_t mode, bool users = true) {
        WriteFile(folder_ / name, bytes);
        ASSERT_EQ(::chmod((folder_ / name).c_str(), mode), 0);
        if (users) ASSERT_EQ(::chown((folder_ / name).c_str(), user_, user_), 0);
    }

protected:
    ProgramRun RunAsUser(const std::vector<std::string>& args, std::vector<std::pair<int, rlim_t>> limits = {}) {
        ProgramSetup setup;
        setup.workingDirectory = folder_;
        setup.limits = std::move(limits);
        setup.set = {{"ASAN_OPTIONS", WithoutLeakCheck()}};
        std::vector<std::string> all{"--reuid=" + std::to_string(user_), "--regid=" + std::to_string(user_),
                                     "--clear-groups", kProgram};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(kSetpriv, all, setup);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

public:
    const fs::path& Folder() const { return folder_; }

protected:
    uid_t user_ = 0;
    fs::path folder_;
};

// Who may write OUT decides, as for `sort -o`: not the folder alone.
struct PermissionRow {
    const char* name;
    std::function<void(OtherUserTest&)> prepare;
    std::vector<std::string> args;
    bool folderWritable;
    int exitStatus;
    std::string err;
    std::string outAfter;  // out.txt afterwards
    std::vector<std::string> names;  // the folder's files afterwards
};

void PrintTo(const PermissionRow& row, std::ostream* os) { *os << row.name; }

class PermissionTest : public OtherUserTest, public ::testing::WithParamInterface<PermissionRow> {};

const PermissionRow kPermissionRows[] = {
    // A file of root's that the user may not write, in the user's folder:
    // refused before the input is read, not replaced.
    {"others_file_0600_refused", [](OtherUserTest& t) { t.MakeFile("out.txt", "old", 0600, false); },
     {"encode", "-o", "out.txt", "in.txt"}, true, 2, "quillbeck: out.txt: Permission denied\n", "old",
     {"in.txt", "ok.txt", "out.txt"}},
    {"others_file_0444_refused", [](OtherUserTest& t) { t.MakeFile("out.txt", "old", 0444, false); },
     {"encode", "-o", "out.txt", "in.txt"}, true, 2, "quillbeck: out.txt: Permission denied\n", "old",
     {"in.txt", "ok.txt", "out.txt"}},
    {"own_read_only_file_refused", [](OtherUserTest& t) { t.MakeFile("out.txt", "old", 0444); },
     {"encode", "-o", "out.txt", "in.txt"}, true, 2, "quillbeck: out.txt: Permission denied\n", "old",
     {"in.txt", "ok.txt", "out.txt"}},
    // Through a link to such a file.
    {"link_to_others_file_refused",
     [](OtherUserTest& t) {
         t.MakeFile("target.txt", "old", 0644, false);
         fs::create_symlink("target.txt", t.Folder() / "out.txt");
     },
     {"encode", "-o", "out.txt", "in.txt"}, true, 2, "quillbeck: out.txt: Permission denied\n", "old",
     {"in.txt", "ok.txt", "out.txt", "target.txt"}},
    // A file the user may write in a folder they may not: written in place.
    {"writable_file_in_closed_folder", [](OtherUserTest& t) { t.MakeFile("out.txt", "old and longer", 0644); },
     {"encode", "-o", "out.txt", "ok.txt"}, false, 0, "", kConverted, {"in.txt", "ok.txt", "out.txt"}},
    // ... which is not atomic: a failed run leaves what came before the
    // failure.
    {"in_place_failure_keeps_the_output_so_far", [](OtherUserTest& t) { t.MakeFile("out.txt", "old", 0644); },
     {"encode", "-o", "out.txt", "ok.txt", "in.txt"}, false, 1, "quillbeck: in.txt:2001: invalid UTF-8 at byte 0\n",
     Repeat(kConverted, 2001), {"in.txt", "ok.txt", "out.txt"}},
    // ... and not while it is an input, which it would overwrite unread.
    {"in_place_input_refused", [](OtherUserTest& t) { t.MakeFile("out.txt", "a b\n", 0644); },
     {"encode", "-o", "out.txt", "out.txt"}, false, 2,
     "quillbeck: out.txt: cannot be written in place while it is read (.: Permission denied)\n", "a b\n",
     {"in.txt", "ok.txt", "out.txt"}},
    {"new_file_in_closed_folder", [](OtherUserTest&) {}, {"encode", "-o", "out.txt", "in.txt"}, false, 2,
     "quillbeck: out.txt: cannot create a file in .: Permission denied\n", "", {"in.txt", "ok.txt"}},
    // An input the user may not read is said before anything is written.
    {"unreadable_input_refused_first", [](OtherUserTest& t) { t.MakeFile("secret.txt", "x\n", 0600, false); },
     {"encode", "ok.txt", "secret.txt"}, true, 2, "quillbeck: secret.txt: Permission denied\n", "",
     {"in.txt", "ok.txt", "secret.txt"}},
    // A file of root's that the user may write, in the user's folder: put
    // in place, as the user's.
    {"others_writable_file_replaced", [](OtherUserTest& t) { t.MakeFile("out.txt", "old", 0666, false); },
     {"encode", "-o", "out.txt", "ok.txt"}, true, 0, "", kConverted, {"in.txt", "ok.txt", "out.txt"}},
};

TEST_P(PermissionTest, RefusedOrWritten) {
    const PermissionRow& row = GetParam();
    MakeFile("in.txt", kInput, 0644);
    MakeFile("ok.txt", "a b\n", 0644);
    row.prepare(*this);
    if (!row.folderWritable) {
        ASSERT_EQ(::chown(folder_.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    }
    struct stat before {};
    const bool existed = ::stat((folder_ / "out.txt").c_str(), &before) == 0;
    const ProgramRun run = RunAsUser(row.args);
    EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Names(), row.names);
    EXPECT_EQ(fs::exists(folder_ / "out.txt") ? ReadFile(folder_ / "out.txt") : std::string(), row.outAfter);
    // Written in place: the same file, with the output up to the failure.
    if (!row.folderWritable && existed && row.exitStatus != 2) {
        struct stat after {};
        ASSERT_EQ(::stat((folder_ / "out.txt").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, user_);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PermissionTest, ::testing::ValuesIn(kPermissionRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A limit on the user's processes (ulimit -u) that lets the program start
// fewer threads than it asks for. oneTBB starts the first two workers from
// the main thread and the others from those workers, where nothing can
// catch the failure: a limit of 1 or 2 fails on the main thread, one of 3
// mostly on a worker (on the main thread where oneTBB asks it again). Standard input never ends (a process keeps writing), so the
// run cannot end before the failure, whichever thread meets it.
struct ThreadLimitRow {
    const char* name;
    std::string threads;
    rlim_t processes;
};

void PrintTo(const ThreadLimitRow& row, std::ostream* os) { *os << row.name; }

class ThreadLimitTest : public OtherUserTest, public ::testing::WithParamInterface<ThreadLimitRow> {
protected:
    fs::path errFile_;
};

const std::string kThreadMessage =
    "quillbeck: out of memory for the threads, or at the limit on processes (ulimit -u); try --threads 1\n";

TEST_P(ThreadLimitTest, SaysSoAndLeavesOutputAsItWas) {
    if (kEmulated) GTEST_SKIP() << kEmulatorThreads;
    MakeFile("out.txt", "old", 0644);
    // Standard error goes to a file beside the folder, which holds OUT alone.
    errFile_ = folder_.string() + ".err";
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const pid_t feeder = ::fork();
    if (feeder == 0) {
        ::close(input[0]);
        // Lines without end, so that the workers always have work and
        // oneTBB keeps asking for all of them; the feeder ends when the
        // program does (a broken pipe) or when the test ends it.
        const std::string lines = Repeat("a b\n", 10'000);
        while (::write(input[1], lines.data(), lines.size()) > 0) {
        }
        ::_exit(0);
    }
    ::close(input[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input[0], 0);
        ::close(input[0]);
        const int devNull = ::open("/dev/null", O_WRONLY);
        const int err = ::open((errFile_).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(devNull, 1);
        ::dup2(err, 2);
        if (::chdir(folder_.c_str()) != 0) ::_exit(127);
        ::setenv("ASAN_OPTIONS", WithoutLeakCheck().c_str(), 1);
        const rlimit limit{GetParam().processes, GetParam().processes};
        if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(127);
        const std::string uid = "--reuid=" + std::to_string(user_), gid = "--regid=" + std::to_string(user_);
        ::execl(kSetpriv.c_str(), kSetpriv.c_str(), uid.c_str(), gid.c_str(), "--clear-groups", kProgram.c_str(),
                "encode", "-q", "--threads", GetParam().threads.c_str(), "-o", "out.txt", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::kill(feeder, SIGKILL);
    ::waitpid(feeder, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(errFile_), kThreadMessage);
    fs::remove(errFile_);
    EXPECT_EQ(ReadFile(folder_ / "out.txt"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

INSTANTIATE_TEST_SUITE_P(Rows, ThreadLimitTest,
                         ::testing::Values(ThreadLimitRow{"first_worker", "8", 1},
                                           ThreadLimitRow{"second_worker", "8", 2},
                                           ThreadLimitRow{"started_by_a_worker", "8", 3},
                                           ThreadLimitRow{"four_threads_started_by_a_worker", "4", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The message, once, with nothing else on standard error.
TEST_F(OtherUserTest, ThreadLimitMessage) {
    if (kEmulated) GTEST_SKIP() << kEmulatorThreads;
    MakeFile("in.txt", Repeat("a b\n", 100'000), 0644);
    const ProgramRun run = RunAsUser({"encode", "--threads", "2", "in.txt"}, {{RLIMIT_NPROC, 1}});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, kThreadMessage);
    // The same user, with the same limit, on one thread: no other thread
    // is started.
    const ProgramRun one = RunAsUser({"encode", "--threads", "1", "in.txt"}, {{RLIMIT_NPROC, 1}});
    EXPECT_EQ(one.exitStatus, 0) << one.err;
    EXPECT_EQ(one.out, Repeat(kConverted, 100'000));
}

// --threads far above the cores starts at most four threads per core: a
// limit on processes that leaves room for those runs to the end.
TEST_F(OtherUserTest, ThreadsCappedPerCore) {
    if (kEmulated) GTEST_SKIP() << kEmulatorThreads;
    cpu_set_t cpus;
    ASSERT_EQ(::sched_getaffinity(0, sizeof cpus, &cpus), 0);
    const rlim_t cores = static_cast<rlim_t>(CPU_COUNT(&cpus));
    MakeFile("in.txt", Repeat("a b\n", 1'000'000), 0644);
    const ProgramRun run = RunAsUser({"encode", "--threads", "1024", "in.txt"}, {{RLIMIT_NPROC, 4 * cores}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.size(), 6'000'000u);
}

}  // namespace
