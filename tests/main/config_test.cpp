/*
 * Checks how decodeConfig turns JSON text into a Config and how storageEndpoint derives an address
 * from one. Two tables drive one decode per row: accepted documents are compared through four
 * sampled fields, refused ones through the exact error message, so a reworded message fails its
 * row. Nothing is shared between rows, as each one gets its own Result. A failed ASSERT leaves the
 * whole test, so the rows after it are not run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/config.h"

namespace {

// Give a new field a value other than its default here, since a key that is skipped would
// otherwise go unnoticed. Remove_Stale in mixed case still has to reach RemoveStale, and the seed
// of -42 shows that the sign is kept.
TEST(DecodeConfigTest, ReadsEveryField) {
  Result<Config> config = decodeConfig(R"({
    "split_size": 300, "worker_count": 4, "template": "modern",
    "export_folder": "out", "data_folder": "data", "inject_folder": "inject",
    "export": {"generate_sitemap": true, "generate_index": true, "generate_about": true,
               "related_articles_count": 6, "concurrent_sites": 8, "manifest": true,
               "Remove_Stale": true},
    "memory": {"batch_size": 1000},
    "storage_endpoint": "https://objects.example", "random_seed": -42
  })");
  // Prints the decoder's own message on failure and returns before the lines below reach into a
  // Result that holds no Config.
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->SplitSize, 300);
  EXPECT_EQ(config->WorkerCount, 4);
  EXPECT_EQ(config->Template, "modern");
  EXPECT_EQ(config->ExportFolder, "out");
  EXPECT_EQ(config->DataFolder, "data");
  EXPECT_EQ(config->InjectFolder, "inject");
  EXPECT_TRUE(config->Export.GenerateSitemap);
  EXPECT_TRUE(config->Export.GenerateIndex);
  EXPECT_TRUE(config->Export.GenerateAbout);
  EXPECT_EQ(config->Export.RelatedCount, 6);
  EXPECT_EQ(config->Export.ConcurrentSites, 8);
  EXPECT_TRUE(config->Export.Manifest);
  EXPECT_TRUE(config->Export.RemoveStale);
  EXPECT_EQ(config->Memory.BatchSize, 1000);
  EXPECT_EQ(config->StorageEndpoint, "https://objects.example");
  EXPECT_EQ(config->RandomSeed, -42);
}

// One accepted document and the values it must give. They sample a top-level number, a nested
// number, a string and a nested boolean; the other Config fields are not compared. json is a C
// string that ends at its first NUL, so a document with a NUL byte inside cannot be listed here.
struct Decoded {
  const char* json;
  int64_t splitSize;
  int64_t batchSize;
  std::string templateName;
  bool sitemap;
};

// Members take effect in the order they stand in the text, and null leaves the field as it was: 5
// followed by null stays 5. A repeated object is merged into the earlier one instead of replacing
// it, so a batch_size of 7 survives a later empty memory object. Unknown keys are skipped with
// everything nested in them.
TEST(DecodeConfigTest, KeyMatchingDuplicatesNullsAndUnknownKeys) {
  // Decoding does not judge whether a number is sensible: a batch size of -3 passes, and both ends
  // of the 64-bit range must arrive exactly. In the row with three surrogate escapes, the first
  // half has no partner and becomes EF BF BD, the next two form one character, and the doubled
  // backslash leaves ud83d as plain text. One expected string is split in two because a b right
  // after \xBD would be read as another hex digit.
  const std::vector<Decoded> cases = {
      {"{}", 0, 0, "", false},
      {"null", 0, 0, "", false},
      {" \t\r\n{}\n ", 0, 0, "", false},
      {R"({"Split_Size": 300})", 300, 0, "", false},
      {R"({"SPLIT_SIZE": 1, "split_size": 2})", 2, 0, "", false},
      // Every occurrence decodes into its field, so the later one wins
      // whatever its spelling.
      {R"({"split_size": 2, "SPLIT_SIZE": 1})", 1, 0, "", false},
      {R"({"split_size": 1, "split_size": 9})", 9, 0, "", false},
      {R"({"split_size": 5, "split_size": null})", 5, 0, "", false},
      {R"({"split_size": null, "template": null, "export": null, "memory": null})", 0, 0, "",
       false},
      {R"({"Memory": {"Batch_Size": 7}, "EXPORT": {"Generate_Sitemap": true}})", 0, 7, "", true},
      {R"({"memory": {"batch_size": 7}, "memory": {}})", 0, 7, "", false},
      {R"({"memory": {"batch_size": -3}})", 0, -3, "", false},
      {R"({"split_size": -0})", 0, 0, "", false},
      {R"({"split_size": -9223372036854775808})", INT64_MIN, 0, "", false},
      {R"({"split_size": 9223372036854775807})", INT64_MAX, 0, "", false},
      {R"({"unknown": {"deep": [1, 2.5, "x", {"a": null}]}, "other": 1e99, "template": "t"})", 0, 0,
       "t", false},
      {R"({"export": {"unknown": [true], "generate_sitemap": true}})", 0, 0, "", true},
      {R"({"template": "caf\u00e9 \"q\""})", 0, 0, "caf\xC3\xA9 \"q\"", false},
      // A surrogate escape without its partner is legal JSON text; it decodes
      // to the replacement character, a proper pair to its character.
      {R"({"template": "a\ud83db"})", 0, 0,
       "a\xEF\xBF\xBD"
       "b",
       false},
      {R"({"template": "\ude00\ud83d"})", 0, 0, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {R"({"template": "\ud83d\ud83d\ude00\\ud83d"})", 0, 0, "\xEF\xBF\xBD\xF0\x9F\x98\x80\\ud83d",
       false},
      {R"({"\ud83d": 1, "split_size": 4})", 4, 0, "", false},
  };
  for (const Decoded& c : cases) {
    SCOPED_TRACE(c.json);
    Result<Config> config = decodeConfig(c.json);
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_EQ(config->SplitSize, c.splitSize);
    EXPECT_EQ(config->Memory.BatchSize, c.batchSize);
    EXPECT_EQ(config->Template, c.templateName);
    EXPECT_EQ(config->Export.GenerateSitemap, c.sitemap);
  }
}

// A wrong type is reported with the dotted path to its key, such as memory.batch_size, while
// malformed text is reported with an offset counted from 0. The spelling of a number decides, not
// its value: 5000.0 and 5e3 are whole numbers, yet both are refused as integers.
TEST(DecodeConfigTest, RefusesWrongTypesNumbersAndMalformedText) {
  // The NUL row passes a length of 3, because the literal alone would end after the braces and be
  // a valid document. The offset is where the parser gave up: 17 is the closing brace after the
  // stray comma, and 20 is the backslash of the second escape, as the first one fills 14 to 19.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"split_size": 5000.0})", "split_size: expected an integer, found the number 5000.0"},
      {R"({"split_size": 5e3})", "split_size: expected an integer, found the number 5e3"},
      {R"({"split_size": "5000"})", "split_size: expected an integer, found a string"},
      {R"({"split_size": 9223372036854775808})",
       "split_size: the number 9223372036854775808 is outside the 64-bit integer range"},
      {R"({"split_size": -9223372036854775809})",
       "split_size: the number -9223372036854775809 is outside the 64-bit integer range"},
      {R"({"split_size": true})", "split_size: expected an integer, found a boolean"},
      {R"({"split_size": [1]})", "split_size: expected an integer, found an array"},
      {R"({"split_size": {}})", "split_size: expected an integer, found an object"},
      {R"({"template": 5})", "template: expected a string, found a number"},
      {R"({"export": {"generate_sitemap": "true"}})",
       "export.generate_sitemap: expected true or false, found a string"},
      {R"({"export": {"generate_sitemap": 1}})",
       "export.generate_sitemap: expected true or false, found a number"},
      {R"({"memory": {"batch_size": 1.5}})",
       "memory.batch_size: expected an integer, found the number 1.5"},
      {R"({"memory": 100})", "memory: expected an object, found a number"},
      {R"({"export": []})", "export: expected an object, found an array"},
      {"[]", "the document must be a JSON object, found an array"},
      {"\"x\"", "the document must be a JSON object, found a string"},
      {"5", "the document must be a JSON object, found a number"},
      {"\xEF\xBB\xBF{}", "unexpected byte-order mark at the start of the document"},
      {"{} x", "invalid JSON at offset 3: The document root must not be followed by other values."},
      {"{}{}", "invalid JSON at offset 2: The document root must not be followed by other values."},
      {std::string("{}\0", 3), "invalid character NUL at offset 2"},
      {"", "invalid JSON at offset 0: The document is empty."},
      {"{\"split_size\": 1,}", "invalid JSON at offset 17: Missing a name for object member."},
      {"{\"a\": NaN}", "invalid JSON at offset 6: Invalid value."},
      {"{/* note */}", "invalid JSON at offset 1: Missing a name for object member."},
      {R"({"template": "\ud83d\u00zz"})",
       "invalid JSON at offset 20: Incorrect hex digit after \\u escape in string."},
  };
  for (const auto& [json, message] : cases) {
    SCOPED_TRACE(json);
    Result<Config> config = decodeConfig(json);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error().message, message);
  }
}

// One Config is changed between the checks: while StorageEndpoint is unset the built-in address is
// returned, afterwards the configured one. A slash at the end is dropped, and an address without
// one comes back unchanged.
TEST(StorageEndpointTest, DefaultOrConfiguredWithoutTrailingSlash) {
  Config config;
  EXPECT_EQ(storageEndpoint(config), "https://storage.googleapis.com");
  config.StorageEndpoint = "http://localhost:9000/";
  EXPECT_EQ(storageEndpoint(config), "http://localhost:9000");
  config.StorageEndpoint = "https://objects.example";
  EXPECT_EQ(storageEndpoint(config), "https://objects.example");
}

}  // namespace
