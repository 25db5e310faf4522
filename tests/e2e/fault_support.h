// Support for the fault tests: a project whose sites render without
// complaint, the exact lines a clean run prints, and a way to run the
// program with a broken console, as another user, or with its standard
// output held back so that the test decides when it may go on.
//
// The tests run as root in CI, and permission bits do not stop root. Where
// a file must be unreadable or unwritable the tests therefore use means that
// stop every user: a folder where a file is expected, a symbolic link that
// points at itself, a link to /dev/full; and where a folder must be
// read-only, the program runs as the unprivileged user 65534 in addition to
// the permission bits.
#pragma once

#include <grp.h>
#include <sys/ioctl.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/project.h"

namespace fault {

using testing_support::Project;
using testing_support::RunResult;

struct Layout {
  int64_t splitSize = 5;
  int64_t workers = 1;
  int64_t batchSize = 100;
  int mappings = 1;
  std::string exportFolder = "export";
};

// config.json, CREATE.csv with sites site-1, site-2, ... and two templates:
// a page shows "<p>" + its title + "</p>" + the footer snippet, the index the
// slugs of its articles.
inline void prepare(const Project& project, const Layout& layout) {
  project.writeConfig(R"({"data_folder": "data", "export_folder": ")" + layout.exportFolder +
                      R"(", "inject_folder": "inject", "split_size": )" +
                      std::to_string(layout.splitSize) + R"(, "worker_count": )" +
                      std::to_string(layout.workers) +
                      R"(, "export": {"generate_sitemap": true}, "memory": {"batch_size": )" +
                      std::to_string(layout.batchSize) + "}}");
  project.write("templates/article.gohtml", "<p>{{.Title}}</p>{{.InjectFooter}}");
  project.write("templates/index.gohtml", "{{range .Articles}}{{.Slug}} {{end}}");
  std::string csv = "bucket,foldering,name\n";
  for (int i = 1; i <= layout.mappings; ++i) {
    const std::string n = std::to_string(i);
    csv += "bucket-" + n + ",site-" + n + ",Author " + n + "\n";
  }
  project.write("CREATE.csv", csv);
  std::filesystem::create_directories(project.path("data"));
}

inline std::string pageOf(int id) { return "<p>Title " + std::to_string(id) + "</p>"; }

inline std::string runHeader(const Layout& layout) {
  return "Split size  : " + std::to_string(layout.splitSize) +
         "\nTemplate    : \nWorkers     : " + std::to_string(layout.workers) +
         "\nCreate CSV  : CREATE.csv\n" + std::string(40, '-') + "\nFound " +
         std::to_string(layout.mappings) +
         " bucket mappings in CREATE.csv\nStreaming snippet articles from database...\n";
}

inline std::string siteLine(int site, int articles) {
  const std::string n = std::to_string(site);
  return "\n[site-" + n + "] Bucket: bucket-" + n + " | Name: Author " + n +
         " | Articles: " + std::to_string(articles) + "\n";
}

inline std::string completedLine(int site) {
  const std::string n = std::to_string(site);
  return "Export completed for bucket: bucket-" + n + " (site-" + n + ")\n";
}

inline std::string closing(int total) {
  return "\nTotal articles streamed: " + std::to_string(total) + "\n" + std::string(40, '=') +
         "\nAll exports completed!\n";
}

// What a run that completed with failures prints on standard error.
inline std::string incomplete(int pages, int otherFiles, int sites) {
  const auto counted = [](int n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return "Export incomplete: " + counted(pages, "page", "pages") + " and " +
         counted(otherFiles, "other file", "other files") + " failed in " +
         counted(sites, "site", "sites") + "; the warnings above say which.\n";
}

// The lines of a text, each without its line feed.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The lines between the expected beginning and end of a program's output,
// or none when the output does not begin and end so.
inline std::vector<std::string> linesBetween(const std::string& out, const std::string& head,
                                             const std::string& tail) {
  const bool framed =
      out.size() >= head.size() + tail.size() && out.starts_with(head) && out.ends_with(tail);
  EXPECT_TRUE(framed) << out.substr(0, 4000);
  if (!framed) return {};
  return lines(out.substr(head.size(), out.size() - head.size() - tail.size()));
}

// A warning about `path` whose cause is worded by the system: the fixed
// beginning and, somewhere after it, the system's reason.
struct Warning {
  std::string prefix;
  std::string reason;
};

inline void expectWarning(const std::string& line, const Warning& expected) {
  EXPECT_TRUE(line.starts_with(expected.prefix)) << line << "\nexpected: " << expected.prefix;
  EXPECT_NE(line.find(expected.reason, expected.prefix.size()), std::string::npos)
      << line << "\nexpected reason: " << expected.reason;
}

struct SpawnOptions {
  bool closeStdout = false;      // the program starts with file descriptor 1 closed
  bool unprivileged = false;     // run as user and group 65534 when the test is root
  bool smallStdoutPipe = false;  // a one-page pipe, so that output stalls soon
  bool openStdin = false;        // standard input a pipe the test holds open, sending nothing
};

// The program running in a project, its standard output and error read by
// the test. finish() collects the rest and waits; a program that has not
// ended after a minute is killed and reported with status -1 (a hang).
class Spawned {
 public:
  Spawned(const Project& project, const std::vector<std::string>& args, SpawnOptions options) {
    int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
    if (pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe failed");
    if (options.openStdin && pipe(inPipe)) throw std::runtime_error("pipe failed");
    if (options.smallStdoutPipe) fcntl(outPipe[1], F_SETPIPE_SZ, 4096);
    pipeSize_ = static_cast<size_t>(fcntl(outPipe[1], F_GETPIPE_SZ));
    const std::string program = SNIPSITE_BINARY;
    pid_ = fork();
    if (pid_ == 0) {
      // The test process may ignore SIGPIPE, and ignored signals survive
      // exec: the program must start with the default action.
      signal(SIGPIPE, SIG_DFL);
      int devNull = open("/dev/null", O_RDONLY);
      dup2(options.openStdin ? inPipe[0] : devNull, 0);
      if (options.openStdin) {
        close(inPipe[0]);
        close(inPipe[1]);
      }
      dup2(outPipe[1], 1);
      dup2(errPipe[1], 2);
      for (int fd : {devNull, outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
      if (options.closeStdout) close(1);
      if (chdir(project.root().c_str()) != 0) _exit(126);
      if (options.unprivileged && geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
      }
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    if (options.openStdin) {
      close(inPipe[0]);
      in_ = inPipe[1];
    }
    out_ = outPipe[0];
    err_ = errPipe[0];
  }
  ~Spawned() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
    if (in_ >= 0) close(in_);
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  // Waits until the unread standard output fills the pipe so far that the
  // program cannot print another line: its main thread is then stalled in
  // a write until the test reads. False after a minute.
  bool waitUntilStalled() {
    const size_t longestLine = 200;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
      int pending = 0;
      if (ioctl(out_, FIONREAD, &pending) == 0 &&
          static_cast<size_t>(pending) + longestLine >= pipeSize_) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Reads up to n bytes of standard output.
  std::string read(size_t n) {
    std::string text(n, '\0');
    ssize_t got = ::read(out_, text.data(), n);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
  }

  // Reads standard output until it holds `text` (what was read is kept for
  // finish()); false when the output ends first or a minute has passed.
  bool waitForOutput(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (early_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return false;
      early_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  // Sends the running program a signal.
  void sendSignal(int number) { kill(pid_, number); }

  // Closes the test's end of the program's standard output.
  void closeStdout() {
    close(out_);
    out_ = -1;
  }

  RunResult finish() {
    RunResult result;
    result.out = std::move(early_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (out_ >= 0 || err_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        result.status = -1;
        return result;
      }
      std::vector<pollfd> fds;
      if (out_ >= 0) fds.push_back({out_, POLLIN, 0});
      if (err_ >= 0) fds.push_back({err_, POLLIN, 0});
      poll(fds.data(), fds.size(), static_cast<int>(left.count()));
      for (const pollfd& p : fds) {
        if (!p.revents) continue;
        char buffer[65536];
        ssize_t n = ::read(p.fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(p.fd);
          (p.fd == out_ ? out_ : err_) = -1;
          continue;
        }
        (p.fd == out_ ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int in_ = -1;
  std::string early_;  // standard output read before finish()
  size_t pipeSize_ = 0;
};

inline RunResult run(const Project& project, SpawnOptions options = {}) {
  Spawned program(project, {}, options);
  return program.finish();
}

}  // namespace fault
