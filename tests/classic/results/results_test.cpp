#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "results/results.h"

namespace xtalyx {
namespace {

// A fresh directory for each test, removed with what it holds.
class ResultsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/xtalyx-results-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        path = directory + "/xtalyx.dat";
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + directory + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string content() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string directory;
    std::string path;
};

TEST_F(ResultsFile, CreatesTheFileWithTheUmaskAndAppendsAfterWhatIsThere) {
    const mode_t previous = umask(027);
    EXPECT_EQ(appendRecord(path, "first\n"), AppendOutcome::Saved);
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(appendRecord(path, "second\n"), AppendOutcome::Saved);
    EXPECT_EQ(content(), "first\nsecond\n");
}

TEST_F(ResultsFile, NothingToOpenOrAFullDeviceIsAPlainFailure) {
    ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
    EXPECT_EQ(appendRecord(path, "lost\n"), AppendOutcome::Failed);
    EXPECT_EQ(appendRecord(directory + "/missing/xtalyx.dat", "lost\n"), AppendOutcome::Failed);
    // Nothing can be cut back on a device, and nothing needs to be.
    EXPECT_EQ(appendRecord("/dev/full", "lost\n"), AppendOutcome::Failed);
}

// Only a regular file holds records: a FIFO, read or not, and a device that
// takes anything get none (the open of an unread FIFO blocked the run).
TEST_F(ResultsFile, AFifoOrADeviceIsNoResultsFile) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(appendRecord(path, "lost\n"), AppendOutcome::Failed);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(appendRecord(path, "lost\n"), AppendOutcome::Failed);
    char buffer[8];
    EXPECT_LE(read(reader, buffer, sizeof buffer), 0);
    close(reader);
    const std::string link = directory + "/null.dat";
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    EXPECT_EQ(appendRecord(link, "lost\n"), AppendOutcome::Failed);
}

// Under a file size limit (SIGXFSZ ignored, as a shell's ulimit -f leaves it)
// a record that does not fit is written in part and must be cut back; a
// smaller one after it still fits. Run in a child, whose limit and signal
// setting end with it.
TEST_F(ResultsFile, ARecordPastTheSizeLimitIsCutBackAndTheEarlierContentKept) {
    const std::string earlier(300, 'e');
    const std::string tooLong(800, 'x');
    const std::string fitting(500, 'y');
    write(earlier);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool cut = appendRecord(path, tooLong) == AppendOutcome::Failed;
        const bool saved = appendRecord(path, fitting) == AppendOutcome::Saved;
        _exit(cut && saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(content(), earlier + fitting);
}

} // namespace
} // namespace xtalyx
