// WorkerRoom: the memory one thread of a site run reuses from page to page,
// so that building and writing a page allocates next to nothing once the
// first pages are done: its renders' room, the texts a page's record owns,
// the page's file name and path, and its sitemap URL. The site run makes
// one for its own thread and one for every thread it starts (the page
// writer, each worker), hands each to the code that runs there, and drops
// them all when the run is over. Nothing in a room is shared.
#pragma once

#include <string>
#include <vector>

#include "exporter/exporter.h"
#include "exporter/related.h"
#include "exporter/site_files.h"
#include "site/render_room.h"

// The strings an article page's record owns, lent to one page after
// another with the room they grew to.
struct PageTexts {
  std::string title;
  std::string description;
  std::string schema;
  std::string canonical;
  std::string body;  // the content body
};

// Workers' rooms lie side by side; each starts on a cache line of its own,
// so that one worker's writes to its room never slow another's.
struct alignas(64) WorkerRoom {
  RenderRoom render;
  PageTexts texts;
  std::string fileName;              // "<slug>.html"
  std::string outputPath;            // the page's path in the site folder
  std::string url;                   // the page's URL, for the sitemap
  MetaWindow window;                 // what the page's related list can name
  std::vector<size_t> picks;         // the page's related list, as chunk positions
  std::vector<ArticleMeta> related;  // the page's related list
  SiteReport report;                 // what failed on this thread
  ProducedFiles produced;            // the files this thread wrote or left alone
};
