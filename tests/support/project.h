// Test support: a throw-away project folder in the temporary folder and a
// way to run the built program in it, capturing what it prints.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <random>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testing_support {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// A file-system path as UTF-8 text, on every system.
inline std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// `relative` ("/" between elements) inside `root`, spelt as the program
// prints paths: with the system's separator throughout.
inline std::string printedPath(const std::filesystem::path& root, const std::string& relative) {
  std::filesystem::path joined =
      root / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
  return utf8Path(joined.make_preferred());
}

// The file-name ending of programs on this system.
#ifdef _WIN32
inline constexpr const char* kProgramSuffix = ".exe";
#else
inline constexpr const char* kProgramSuffix = "";
#endif

// Why a test cannot run on this system, or nothing when it can. A set-up
// that exists only on Linux (/dev/full, another user, folder permissions)
// says so here.
inline const char* linuxOnly(const char* what) {
#ifdef _WIN32
  return what;
#else
  (void)what;
  return nullptr;
#endif
}
#define SKIP_UNLESS_LINUX(what)                                    \
  do {                                                             \
    if (const char* reason = ::testing_support::linuxOnly(what)) { \
      GTEST_SKIP() << "needs a set-up only Linux has: " << reason; \
    }                                                              \
  } while (false)

#ifdef _WIN32

// A temporary folder removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[32];
      std::snprintf(name, sizeof name, "snipsite-%08x", static_cast<unsigned>(random()));
      std::filesystem::path candidate = std::filesystem::temp_directory_path() / name;
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot create a temporary folder");
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status
};

inline std::wstring wideText(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
  return out;
}

// One argument quoted so that the program's command-line split gives it
// back unchanged.
inline void appendQuotedArgument(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Runs `program args...` in `cwd`, feeding `input` on standard input.
inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& cwd, const std::string& input = "") {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0) ||
      !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    throw std::runtime_error("pipe failed");
  }
  for (HANDLE own : {inWrite, outRead, errRead}) SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);

  const std::wstring wideProgram = wideText(program);
  std::wstring line;
  appendQuotedArgument(line, wideProgram);
  for (const std::string& arg : args) {
    line += L' ';
    appendQuotedArgument(line, wideText(arg));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(wideProgram.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                     nullptr, cwd.wstring().c_str(), &startup, &process);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    for (HANDLE own : {inWrite, outRead, errRead}) CloseHandle(own);
    throw std::runtime_error("cannot start " + program);
  }
  RunResult result;
  const auto drain = [](HANDLE from, std::string& into) {
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0) into.append(buffer, n);
  };
  std::thread outReader(drain, outRead, std::ref(result.out));
  std::thread errReader(drain, errRead, std::ref(result.err));
  size_t written = 0;
  while (written < input.size()) {
    DWORD n = 0;
    if (!WriteFile(inWrite, input.data() + written, DWORD(input.size() - written), &n, nullptr)) {
      break;
    }
    written += n;
  }
  CloseHandle(inWrite);
  WaitForSingleObject(process.hProcess, INFINITE);
  outReader.join();
  errReader.join();
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.status = int(code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(outRead);
  CloseHandle(errRead);
  return result;
}

#else

// A temporary folder removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "snipsite-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // Restore permissions a test may have taken away, then remove.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
};

// Runs `program args...` in `cwd`, feeding `input` on standard input.
inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& cwd, const std::string& input = "") {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (input.empty()) {
    close(inPipe[1]);
    inPipe[1] = -1;
  } else {
    fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  }
  RunResult result;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({outPipe[0], POLLIN, 0});
    if (errOpen) fds.push_back({errPipe[0], POLLIN, 0});
    if (inPipe[1] >= 0) fds.push_back({inPipe[1], POLLOUT, 0});
    poll(fds.data(), fds.size(), -1);
    for (const auto& p : fds) {
      if (!p.revents) continue;
      if (p.fd == inPipe[1]) {
        ssize_t n = write(inPipe[1], input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n < 0 || written == input.size()) {
          close(inPipe[1]);
          inPipe[1] = -1;
        }
        continue;
      }
      char buffer[65536];
      ssize_t n = read(p.fd, buffer, sizeof buffer);
      if (n <= 0) {
        (p.fd == outPipe[0] ? outOpen : errOpen) = false;
        continue;
      }
      (p.fd == outPipe[0] ? result.out : result.err).append(buffer, static_cast<size_t>(n));
    }
  }
  if (inPipe[1] >= 0) close(inPipe[1]);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

#endif

// Executes SQL against a database file, creating it when missing.
inline void execSql(const std::filesystem::path& dbPath, const std::string& sql) {
  std::filesystem::create_directories(dbPath.parent_path());
  sqlite3* db = nullptr;
  if (sqlite3_open(utf8Path(dbPath).c_str(), &db) != SQLITE_OK) {
    throw std::runtime_error("sqlite open");
  }
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  std::string error = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("sqlite exec: " + error);
}

// One row of posts, every column but id given as text. The values are
// bound, not spelt into SQL, so any bytes pass as they are.
struct Post {
  int64_t id = 0;
  std::string keyword;
  std::string slug;
  std::string images;
  std::string aiTitle;
  std::string snippet;
  std::string createdAt;
};

// Inserts the posts into the table posts of an existing database file.
inline void insertPosts(const std::filesystem::path& dbPath, const std::vector<Post>& posts) {
  sqlite3* db = nullptr;
  if (sqlite3_open(utf8Path(dbPath).c_str(), &db) != SQLITE_OK)
    throw std::runtime_error("sqlite open");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO posts VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
  bool ok = insert != nullptr;
  for (const Post& post : posts) {
    if (!ok) break;
    sqlite3_reset(insert);
    sqlite3_bind_int64(insert, 1, post.id);
    int column = 2;
    for (const std::string* text :
         {&post.keyword, &post.slug, &post.images, &post.aiTitle, &post.snippet, &post.createdAt}) {
      sqlite3_bind_text(insert, column++, text->data(), static_cast<int>(text->size()),
                        SQLITE_TRANSIENT);
    }
    ok = sqlite3_step(insert) == SQLITE_DONE;
  }
  std::string error = sqlite3_errmsg(db);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  if (!ok) throw std::runtime_error("sqlite insert: " + error);
}

inline const char* kPostsSchema =
    "CREATE TABLE posts (id INTEGER PRIMARY KEY, keyword TEXT, slug TEXT, images TEXT, "
    "ai_title TEXT, snippet TEXT, created_at DATETIME);";

// A project folder with config.json, CREATE.csv, templates/, inject/ and
// data/, and the program to run in it.
class Project {
 public:
  // The project lies in `folder` (UTF-8, "/" between elements) inside a
  // temporary folder, or is the temporary folder itself.
  explicit Project(const std::string& folder = "")
      : root_(folder.empty() ? dir_.path() : dir_.path() / utf8Name(folder)) {
    writeConfig(
        R"({"data_folder":"data","export_folder":"export","inject_folder":"inject","memory":{"batch_size":100}})");
  }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path path(const std::string& relative) const {
    return root_ / utf8Name(relative);
  }
  // The path as the program prints it: the root, then the relative path
  // with the system's separator.
  std::string printed(const std::string& relative) const { return printedPath(root_, relative); }

  void write(const std::string& relative, const std::string& content) const {
    writeFile(path(relative), content);
  }
  std::string read(const std::string& relative) const { return readFile(path(relative)); }
  bool exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }

  void writeConfig(const std::string& json) const { write("config.json", json); }

  // Adds `count` articles with ids from `firstId`, slug "<prefix><id>", into data/<file>.
  void addArticles(const std::string& file, int firstId, int count,
                   const std::string& prefix = "article-") const {
    std::string sql = "BEGIN;";
    if (!std::filesystem::exists(path("data/" + file))) sql += kPostsSchema;
    for (int id = firstId; id < firstId + count; ++id) {
      std::string n = std::to_string(id);
      sql += "INSERT INTO posts VALUES (" + n + ", 'keyword " + n + "', '" + prefix + n +
             "', '[{\"image_url\":\"https://img.example/" + n + ".jpg\",\"title\":\"Image " + n +
             "\"}]', 'Title " + n +
             "', '{\"related_kw\":[\"k0\",\"k1\",\"k2\"],\"description\":[\"Paragraph one of " + n +
             ".\",\"Paragraph two.\"]}', '2024-03-05 14:07:09');";
    }
    sql += "COMMIT;";
    execSql(path("data/" + file), sql);
  }

  // Adds the posts to data/<file>, creating it with the posts table when missing.
  void addPosts(const std::string& file, const std::vector<Post>& posts) const {
    if (!std::filesystem::exists(path("data/" + file))) execSql(path("data/" + file), kPostsSchema);
    insertPosts(path("data/" + file), posts);
  }

  RunResult run(const std::vector<std::string>& args = {}, const std::string& input = "") const {
    return runProgram(SNIPSITE_BINARY, args, root(), input);
  }

  // Runs the program with test seams in use (tests/support/seamed_main.cpp):
  // `seams` are its own options, `args` the program's command line.
  RunResult runSeamed(const std::vector<std::string>& seams,
                      const std::vector<std::string>& args = {},
                      const std::string& input = "") const {
    std::vector<std::string> all = seams;
    all.push_back("--");
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(SNIPSITE_SEAMED_BINARY, all, root(), input);
  }

 private:
  static std::filesystem::path utf8Name(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  }

  TempDir dir_;
  std::filesystem::path root_;
};

}  // namespace testing_support
