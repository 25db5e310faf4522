// The floor of the export benchmark: writes the files listed in a manifest
// ("<size> <path>" per line) with those sizes, creating their folders, and
// does nothing else. The exporter cannot be faster than this. With a thread
// count it shares the files out among that many threads, which shows how
// far file writing itself gains from a second core on this machine.
//
//   export_floor_bench <manifest> <root> [threads]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

struct File {
  size_t size;
  std::string path;
};

bool writeFiles(const std::vector<File>& files, size_t first, size_t step) {
  std::vector<char> content;
  for (size_t i = first; i < files.size(); i += step) {
    const File& file = files[i];
    if (content.size() < file.size) content.resize(file.size, 'x');
    const int fd = ::open(file.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      std::perror(file.path.c_str());
      return false;
    }
    const ssize_t written = file.size == 0 ? 0 : ::write(fd, content.data(), file.size);
    ::close(fd);
    if (written != static_cast<ssize_t>(file.size)) {
      std::perror(file.path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s <manifest> <root> [threads]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[2];
  const size_t threads = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;

  std::ifstream manifest(argv[1]);
  std::vector<File> files;
  std::unordered_set<std::string> folders;
  size_t size = 0;
  std::string relative;
  while (manifest >> size && manifest.get() == ' ' && std::getline(manifest, relative)) {
    const std::filesystem::path path = root / relative;
    const std::string folder = path.parent_path().string();
    if (folders.insert(folder).second) std::filesystem::create_directories(folder);
    files.push_back({size, path.string()});
  }

  std::vector<std::thread> workers;
  std::vector<char> ok(threads, 1);
  for (size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] { ok[t] = writeFiles(files, t, threads); });
  }
  for (auto& worker : workers) worker.join();
  for (char fine : ok) {
    if (!fine) return 1;
  }
  std::printf("floor wrote %zu files with %zu threads\n", files.size(), threads);
  return 0;
}
