// A site's manifest: every file of the site folder that the last complete
// run wrote, left untouched or kept, with what tells a later run whether
// the file is still as it was (size, modification time, content hash) and
// the content type it is uploaded with. It lives outside the site folder,
// at <export folder>/.snipsite/<foldering>/manifest.json, so that it is
// never uploaded with the site.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

struct ManifestEntry {
  std::string path;  // a single name, directly inside the site folder
  int64_t size = 0;
  int64_t modifiedNs = 0;  // nanoseconds since 1970
  std::string hash;        // isContentHash
  std::string type;        // contentTypeFor(path)
};

struct Manifest {
  std::string run;  // the run that wrote it (see run_mark.h)
  std::string bucket;
  std::string foldering;
  std::vector<ManifestEntry> files;
};

// The folder of the manifests inside the export folder.
inline constexpr std::string_view kManifestFolder = ".snipsite";
inline constexpr std::string_view kManifestFileName = "manifest.json";

// The content type of a site file by its extension, as the upload recipe
// sends it: text/html, text/xml, text/plain or text/javascript, each with
// "; charset=utf-8"; "" for any other name.
std::string_view contentTypeFor(std::string_view name);

// Whether the program writes a file of this name into a site folder: the
// pages ("<slug>.html"), index.html, sitemap.xml, robots.txt and the three
// scripts. Only a single path element passes: no separator, no "." or
// "..", no drive or stream (":"), no control character.
bool isSiteFileName(std::string_view name);

// The manifest as JSON, the entries in the order given.
std::string manifestJson(const Manifest& manifest);

// Reads a manifest and checks every field. A manifest that is not JSON,
// lacks a field, has one of the wrong kind or names a file the program
// never writes (isSiteFileName) or one file twice, is refused with a
// message saying why.
Result<Manifest> parseManifest(std::string_view json);
