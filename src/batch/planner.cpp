/*
 * Builds a plan by running the article stream once and counting, without rendering anything. A
 * producer thread feeds a bounded queue; makePlan takes the articles out, opens a row at the first
 * article of each chunk and gives the articles back to a pool for reuse. The databases are
 * fingerprinted before the stream starts and again after it ends, and the two lists must agree. An
 * interrupt returns early with a partial plan marked as such, while other failures end the
 * process.
 */
#include "batch/planner.h"

#include <thread>
#include <vector>

#include "base/console.h"
#include "base/interrupt.h"
#include "base/project_path.h"
#include "base/thread_start.h"
#include "batch/fingerprint.h"
#include "batch/plan_check.h"
#include "database/stream.h"
#include "main/mappings.h"
#include "main/read_file.h"

namespace {

constexpr int64_t kDefaultSplitSize = 5000;

// Used before and after the stream, so a failure to read the folder ends the process either time.
std::vector<PlanDatabase> fingerprints(const std::string& dataFolder) {
  Result<std::vector<PlanDatabase>> databases = fingerprintDataFolder(dataFolder);
  if (!databases) fatal("Error streaming articles: " + databases.error().message);
  return *databases;
}

void printRow(const Mapping& mapping, const PlanRow& row) {
  writeStdout("\n[" + mapping.Foldering + "] Bucket: " + mapping.Bucket +
              " | Name: " + mapping.Name + " | Articles: " + std::to_string(row.articles) +
              " | From: " + row.database + ", id " + std::to_string(row.firstId) + "\n");
}

}  // namespace

PlanOutcome makePlan(const Config& config, const std::string& createCsv) {
  // Refused before the casts to size_t below, which would turn -1 into an enormous queue size. 0
  // is allowed.
  if (config.Memory.BatchSize < 0) {
    fatal("Error: memory.batch_size must not be negative (got " +
          std::to_string(config.Memory.BatchSize) + ")");
  }
  PlanOutcome outcome;
  Plan& plan = outcome.plan;
  plan.createCsv = createCsv;
  // A configured size of 0 or less means 5000.
  plan.splitSize = config.SplitSize < 1 ? kDefaultSplitSize : config.SplitSize;
  plan.batchSize = config.Memory.BatchSize;

  Result<std::string> csv = readFileContents(projectPath({createCsv}));
  if (!csv) fatal("Error reading CREATE.csv: " + csv.error().message);
  Result<std::vector<Mapping>> mappings = readCreateCsv(createCsv);
  if (!mappings) fatal("Error reading CREATE.csv: " + mappings.error().message);
  plan.csvSize = static_cast<int64_t>(csv->size());
  plan.csvDigest = contentDigest(*csv);
  plan.csvRows = mappings->size();

  const std::string dataFolder = projectPath({config.DataFolder});
  // Taken before the producer starts, so that a write during the stream shows up in the second
  // comparison.
  plan.databases = fingerprints(dataFolder);

  writeStdout("Found " + std::to_string(mappings->size()) + " bucket mappings in " + createCsv +
              "\n");
  writeStdout("Streaming snippet articles from database...\n");

  ArticleQueue queue(static_cast<size_t>(config.Memory.BatchSize));
  ResultChannel result;
  // One more than the batch size, with a batch size of 0 counted as 1: 0 gives 2, and 100 gives
  // 101.
  ArticlePool pool(static_cast<size_t>(std::max<int64_t>(config.Memory.BatchSize, 1)) + 1);
  // The thread holds references to the queue, result and pool on this stack, so it must be joined
  // before makePlan returns.
  Result<std::thread> producer = startThread("producer", [&] {
    streamSnippetArticles(config.DataFolder, config.Memory.BatchSize, queue, result, &pool);
  });
  if (!producer) fatal("Error streaming articles: " + producer.error().message);

  // The chunks are counted as the export run cuts them: every article the
  // stream delivers counts, and row i gets articles i*S+1 to (i+1)*S.
  int64_t inChunk = 0;
  while (std::optional<SnippetArticle> article = queue.take()) {
    if (interrupt::requested()) {
      outcome.interrupted = true;
      break;
    }
    ++plan.totalArticles;
    // The second condition keeps the last row filling after it has been added. With a split size
    // of 2, two rows and five articles, the rows get two each and the fifth counts only towards
    // the total.
    if (plan.rows.size() < mappings->size() || inChunk > 0) {
      if (inChunk == 0) {
        // An index into the fingerprint list, which must therefore be in stream order. An index
        // past its end gives an empty name instead of a read outside the vector.
        const uint32_t db = article->Database;
        plan.rows.push_back(PlanRow{
            db < plan.databases.size() ? plan.databases[db].name : std::string(), article->ID, 0});
      }
      ++plan.rows.back().articles;
      // Starting again at 0 makes the next article open a new row, if one is left.
      if (++inChunk == plan.splitSize) {
        printRow((*mappings)[plan.rows.size() - 1], plan.rows.back());
        inChunk = 0;
      }
    }
    pool.giveBack(std::move(*article));
  }
  // Nothing takes articles after the early break, so the queue is closed before the waits for the
  // producer's result and its end.
  if (outcome.interrupted) queue.close();
  Status streamed = result.take();
  producer->join();
  // Tested before the stream's status, so a stop is not reported as a streaming error. It also
  // catches one that came after the last article was taken.
  if (outcome.interrupted || interrupt::requested()) {
    outcome.interrupted = true;
    return outcome;
  }
  if (!streamed) fatal("Error streaming articles: " + streamed.error().message);
  // The last chunk may have ended short of the split size, so the loop has not printed it: 12000
  // articles cut by 5000 leave 2000 for this line.
  if (inChunk > 0) printRow((*mappings)[plan.rows.size() - 1], plan.rows.back());

  // A database a scraper wrote meanwhile may have given rows the plan's
  // fingerprints do not describe.
  if (Status same = compareDatabases(plan.databases, fingerprints(dataFolder)); !same) {
    fatal("Error: the databases changed while they were planned: " + same.error().message +
          "; plan from a snapshot that no scraper writes");
  }

  // Rows beyond those planned got no article.
  for (size_t i = plan.rows.size(); i < mappings->size(); ++i) {
    writeStdout("\n[" + (*mappings)[i].Foldering + "] SKIPPED - no articles left\n");
  }
  writeStdout("\nTotal articles streamed: " + std::to_string(plan.totalArticles) + "\n");
  return outcome;
}
