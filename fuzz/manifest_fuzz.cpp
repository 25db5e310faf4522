// A site's previous manifest, read back from disk where anyone may have
// edited it: the reader either refuses it with a message or returns only
// single names of the kinds the program writes, each once, with hashes of
// the right form; and what it returns is written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "exporter/content_hash.h"
#include "exporter/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<Manifest> manifest = parseManifest(text);
  if (!manifest) {
    if (manifest.error().message.empty()) std::abort();
    return 0;
  }
  std::set<std::string> names;
  for (const ManifestEntry& entry : manifest->files) {
    if (!isSiteFileName(entry.path)) std::abort();
    if (entry.path.find_first_of("/\\:") != std::string::npos) std::abort();
    if (!isContentHash(entry.hash) || entry.size < 0) std::abort();
    if (!names.insert(entry.path).second) std::abort();
  }
  Result<Manifest> again = parseManifest(manifestJson(*manifest));
  if (!again || again->run != manifest->run || again->bucket != manifest->bucket ||
      again->foldering != manifest->foldering || again->files.size() != manifest->files.size()) {
    std::abort();
  }
  for (size_t i = 0; i < again->files.size(); ++i) {
    const ManifestEntry& a = again->files[i];
    const ManifestEntry& b = manifest->files[i];
    if (a.path != b.path || a.size != b.size || a.modifiedNs != b.modifiedNs || a.hash != b.hash ||
        a.type != b.type) {
      std::abort();
    }
  }
  return 0;
}
