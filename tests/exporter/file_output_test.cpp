#include "exporter/file_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/site_fixture.h"

namespace {

using testing_support::CapturedStdout;
using testing_support::readFile;
using testing_support::TempDir;

std::string writeCapturing(const std::string& path, const std::string& content) {
  CapturedStdout captured;
  writeFileBuffered(path, content);
  return captured.finish();
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(WriteFileBuffered, ReplacesOlderContentAndUsesModeBeforeMask) {
  TempDir dir;
  const std::string path = (dir.path() / "page.html").string();
  const mode_t old = umask(0);

  const std::string big(200000, 'x');  // larger than the 64 KiB buffer
  EXPECT_EQ(writeCapturing(path, big), "");
  EXPECT_EQ(readFile(path), big);
  EXPECT_EQ(modeOf(path), 0666u);

  EXPECT_EQ(writeCapturing(path, "short"), "");
  EXPECT_EQ(readFile(path), "short");
  EXPECT_EQ(writeCapturing(path, ""), "");
  EXPECT_EQ(readFile(path), "");

  umask(022);
  const std::string masked = (dir.path() / "masked.html").string();
  writeCapturing(masked, "m");
  EXPECT_EQ(modeOf(masked), 0644u);
  umask(old);
}

TEST(WriteFileBuffered, NewAndExistingFilesInAnyOrderEndHoldingExactlyTheNewBytes) {
  // How a file is opened depends on whether the one before it on the same
  // thread existed; every order of new and existing files, longer and
  // shorter contents, must end the same way.
  TempDir dir;
  struct Step {
    const char* name;
    std::string content;
  };
  const std::vector<Step> steps = {
      {"a", std::string(5000, 'a')},  // new after new
      {"b", "bb"},
      {"a", "A"},                      // existing: shorter
      {"b", std::string(7000, 'B')},   // existing after existing: longer
      {"c", "c"},                      // new after existing
      {"c", ""},                       // existing, now empty
      {"d", "dd"},                     // new after an empty one
      {"c", "cc"},                     // existing but empty before
      {"a", "a2"},                     // existing after a file that held nothing
      {"e", std::string(70000, 'e')},  // new, larger than the write buffer
      {"a", std::string(3, 'x')},
  };
  const mode_t old = umask(022);
  std::thread writer([&] {
    for (size_t i = 0; i < steps.size(); ++i) {
      const std::string path = (dir.path() / (std::string(steps[i].name) + ".html")).string();
      EXPECT_EQ(writeCapturing(path, steps[i].content), "") << "step " << i;
      EXPECT_EQ(readFile(path), steps[i].content) << "step " << i;
      EXPECT_EQ(modeOf(path), 0644u) << "step " << i;
    }
  });
  writer.join();
  umask(old);
}

// The size of the blocks files are stored in under `dir`.
int64_t blockSizeIn(const std::filesystem::path& dir) {
  const std::string probe = (dir / "probe").string();
  testing_support::writeFile(probe, "p");
  struct stat st;
  EXPECT_EQ(::stat(probe.c_str(), &st), 0);
  std::filesystem::remove(probe);
  return st.st_blksize > 0 ? static_cast<int64_t>(st.st_blksize) : 4096;
}

// Bytes that differ from their neighbours and from any filling.
std::string patterned(size_t size, char salt) {
  std::string text(size, ' ');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (salt + i) % 26);
  return text;
}

TEST(WriteFileBuffered, OverwritesEndingAroundBlockBoundariesHoldExactlyTheNewBytes) {
  // An existing file is written over with its last block filled to the
  // end, then cut: old and new lengths on, just before and just after
  // block boundaries, in the same block and blocks apart.
  TempDir dir;
  const int64_t block = blockSizeIn(dir.path());
  const std::vector<int64_t> lengths = {0,
                                        1,
                                        block - 1,
                                        block,
                                        block + 1,
                                        block + 7,
                                        2 * block - 1,
                                        2 * block,
                                        2 * block + 1,
                                        3 * block + 100};
  const std::string path = (dir.path() / "page.html").string();
  for (const int64_t oldLength : lengths) {
    for (const int64_t newLength : lengths) {
      SCOPED_TRACE("old " + std::to_string(oldLength) + ", new " + std::to_string(newLength));
      testing_support::writeFile(path, std::string(static_cast<size_t>(oldLength), 'O'));
      const std::string content = patterned(static_cast<size_t>(newLength), 'n');
      EXPECT_EQ(writeCapturing(path, content), "");
      EXPECT_EQ(readFile(path), content);
    }
  }
}

TEST(WriteFileBuffered, AFillingThatCannotBeWrittenStillLeavesTheWholePage) {
  // The new page fits under the size limit; filling its last block to the
  // end would not. The page is complete and nothing of the old file stays.
  TempDir dir;
  const int64_t block = blockSizeIn(dir.path());
  const std::string path = (dir.path() / "page.html").string();
  const auto newLength = static_cast<size_t>(block + block / 4);
  testing_support::writeFile(path, std::string(static_cast<size_t>(block + block / 2), 'O'));
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limited = old;
  limited.rlim_cur = static_cast<rlim_t>(block + block / 2 + 1);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string content = patterned(newLength, 'f');
  const std::string warning = writeCapturing(path, content);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(warning, "");
  EXPECT_EQ(readFile(path), content);
}

TEST(WriteFileBuffered, ALinkIsWrittenThroughWhetherItsTargetExistsOrNot) {
  // A new name is created on its own; a name taken by a link, even one
  // whose target is missing, still means the file the link points to.
  TempDir dir;
  const std::filesystem::path target = dir.path() / "target.html";
  const std::filesystem::path link = dir.path() / "page.html";
  std::filesystem::create_symlink(target, link);
  EXPECT_EQ(writeCapturing(link.string(), "first"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFile(target.string()), "first");
  EXPECT_EQ(writeCapturing(link.string(), "2nd"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFile(target.string()), "2nd");
}

TEST(WriteFileBuffered, ReportsFilesThatCannotBeCreated) {
  TempDir dir;
  const std::string missing = (dir.path() / "no-such-folder" / "a.html").string();
  EXPECT_EQ(writeCapturing(missing, "x"), "Warning: could not create file " + missing + ": open " +
                                              missing + ": No such file or directory\n");

  // A NUL byte cannot be part of a file name; the name is never cut short.
  const std::string withNul = (dir.path() / "a").string() + std::string(1, '\0') + "b.html";
  EXPECT_EQ(writeCapturing(withNul, "x"), "Warning: could not create file " + withNul + ": open " +
                                              withNul + ": Invalid argument\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a"));

  // A folder where the page should be.
  const std::string folder = (dir.path() / "taken.html").string();
  std::filesystem::create_directory(folder);
  EXPECT_EQ(writeCapturing(folder, "x"),
            "Warning: could not create file " + folder + ": open " + folder + ": Is a directory\n");
}

TEST(WriteFileBuffered, ReportsWritesThatFailAfterCreation) {
  TempDir dir;
  const std::string path = (dir.path() / "full.html").string();
  std::filesystem::create_symlink("/dev/full", path);
  EXPECT_EQ(writeCapturing(path, "page"), "Warning: could not write file " + path + ": write " +
                                              path + ": No space left on device\n");
  // An empty page needs no write, so nothing can fail.
  EXPECT_EQ(writeCapturing(path, ""), "");
}

TEST(WriteFileBuffered, AWriteThatFailsHalfwayLeavesNoOldTail) {
  TempDir dir;
  const std::string path = (dir.path() / "page.html").string();
  testing_support::writeFile(path, std::string(300000, 'o'));
  // Files may grow to 100,000 bytes only: the new page's write stops there.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limited = old;
  limited.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string warning = writeCapturing(path, std::string(200000, 'n'));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(warning,
            "Warning: could not write file " + path + ": write " + path + ": File too large\n");
  // What was written of the new page, and nothing of the old one after it.
  EXPECT_EQ(readFile(path), std::string(100000, 'n'));
}

TEST(WriteFileBuffered, ConcurrentWritesOfOnePathLeaveOneWholePage) {
  TempDir dir;
  // A long and a short page: when the short page's writer truncates the
  // file just before the long page is written and then writes after it,
  // the file ends as the short page followed by the long one's tail. The
  // short writer starts a little later in each trial to sweep that window.
  const std::string longPage(400000, 'L');
  const std::string shortPage(100000, 's');
  using Clock = std::chrono::steady_clock;
  CapturedStdout captured;
  for (int trial = 0; trial < 400; ++trial) {
    const std::string path =
        (dir.path() / (testing_support::numbered("same", trial) + ".html")).string();
    const Clock::time_point start = Clock::now() + std::chrono::microseconds(300);
    auto writer = [&path, start](const std::string& page, std::chrono::nanoseconds delay) {
      while (Clock::now() < start + delay) {
      }
      writeFileBuffered(path, page);
    };
    std::thread first(writer, std::cref(longPage), std::chrono::nanoseconds(0));
    std::thread second(writer, std::cref(shortPage), std::chrono::nanoseconds(250 * (trial % 40)));
    first.join();
    second.join();
    const std::string content = readFile(path);
    ASSERT_TRUE(content == longPage || content == shortPage)
        << "trial " << trial << ": " << content.size() << " bytes";
  }
  EXPECT_EQ(captured.finish(), "");
}

TEST(MakeFolderTree, CreatesParentsWith0755AndFailsOnAFileInTheWay) {
  TempDir dir;
  const mode_t old = umask(0);
  const std::string deep = (dir.path() / "a" / "b" / "c").string();
  EXPECT_TRUE(makeFolderTree(deep));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_EQ(modeOf((dir.path() / "a").string()), 0755u);
  EXPECT_EQ(modeOf(deep), 0755u);
  EXPECT_TRUE(makeFolderTree(deep));  // already there
  umask(old);

  testing_support::writeFile(dir.path() / "file", "x");
  const std::string blocked = (dir.path() / "file" / "sub").string();
  Status status = makeFolderTree(blocked);
  ASSERT_FALSE(status);
  // Names the file that blocks the way.
  EXPECT_EQ(status.error().message,
            "mkdir " + (dir.path() / "file").string() + ": Not a directory");
}

TEST(PathState, TellsMissingFromOtherFailures) {
  TempDir dir;
  testing_support::writeFile(dir.path() / "file", "x");
  struct Case {
    std::string path;
    PathState expected;
  };
  const Case cases[] = {
      {(dir.path() / "file").string(), PathState::kExists},
      {(dir.path() / "none").string(), PathState::kMissing},
      {(dir.path() / "none" / "x").string(), PathState::kMissing},
      {(dir.path() / "file" / "x").string(), PathState::kMissing},  // a file on the way
  };
  for (const Case& c : cases) EXPECT_EQ(pathState(c.path), c.expected) << c.path;
}

}  // namespace
