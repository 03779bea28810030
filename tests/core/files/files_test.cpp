#include "files/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace xtalyx {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("files_test." + std::to_string(::getpid()) + "." +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string path(const char* name) const { return (folder_ / name).string(); }
    fs::path folder_;
};

TEST_F(Files, ReadsRegularFilesWhole) {
    std::ofstream(path("a.txt")) << "line 1\nline 2\n";
    const auto text = readWholeFile(path("a.txt"), 100);
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_EQ(*text, "line 1\nline 2\n");
    const auto stream = openRegularFile(path("a.txt"), 100);
    ASSERT_TRUE(stream.ok());
    std::string word;
    **stream >> word;
    EXPECT_EQ(word, "line");
    // A symlink to a regular file is that file.
    fs::create_symlink(path("a.txt"), path("link"));
    EXPECT_TRUE(readWholeFile(path("link"), 100).ok());
}

TEST_F(Files, RefusesWhatIsNoRegularFileOfBoundedSize) {
    // A FIFO without a writer would block an ordinary open for ever; a device
    // such as /dev/zero would be read without end.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", path("zero"));
    std::ofstream(path("big")) << "x";
    fs::resize_file(path("big"), 1001); // sparse
    const struct {
        std::string path;
        FileFault fault;
        std::string message;
    } cases[] = {
        {path("none"), FileFault::CannotOpen, path("none") + ": cannot open the file"},
        {folder_.string(), FileFault::NotRegular,
         folder_.string() + ": not a regular file (a directory, device or pipe)"},
        {path("fifo"), FileFault::NotRegular,
         path("fifo") + ": not a regular file (a directory, device or pipe)"},
        {path("zero"), FileFault::NotRegular,
         path("zero") + ": not a regular file (a directory, device or pipe)"},
        {path("big"), FileFault::TooLarge,
         path("big") + ": 1001 bytes, more than the 1000 such a file may have"},
    };
    for (const auto& c : cases) {
        const auto text = readWholeFile(c.path, 1000);
        ASSERT_FALSE(text.ok()) << c.path;
        EXPECT_EQ(text.error().fault, c.fault) << c.path;
        EXPECT_EQ(text.error().message, c.message);
        const auto stream = openRegularFile(c.path, 1000);
        ASSERT_FALSE(stream.ok()) << c.path;
        EXPECT_EQ(stream.error().fault, c.fault) << c.path;
    }
}

} // namespace
} // namespace xtalyx
