// The floor of the export benchmark: writes the files listed in a manifest
// ("<size> <path>" per line) with those sizes, creating their folders, and
// does nothing else. The exporter cannot be faster than this.
//
//   export_floor_bench <manifest> <root>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <manifest> <root>\n", argv[0]);
    return 2;
  }
  std::ifstream manifest(argv[1]);
  const std::filesystem::path root = argv[2];
  std::unordered_set<std::string> folders;
  std::vector<char> content;
  size_t size = 0;
  std::string relative;
  long files = 0;
  while (manifest >> size && manifest.get() == ' ' && std::getline(manifest, relative)) {
    const std::filesystem::path path = root / relative;
    const std::string folder = path.parent_path().string();
    if (folders.insert(folder).second) std::filesystem::create_directories(folder);
    if (content.size() < size) content.resize(size, 'x');
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      std::perror(path.c_str());
      return 1;
    }
    if (size > 0 && ::write(fd, content.data(), size) != static_cast<ssize_t>(size)) {
      std::perror(path.c_str());
      return 1;
    }
    ::close(fd);
    ++files;
  }
  std::printf("floor wrote %ld files\n", files);
  return 0;
}
