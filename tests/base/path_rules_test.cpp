// Path cleaning in both spellings, and the names Windows cannot hold. The
// rules are plain text, so both are tested on every system.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/project_path.h"
#include "base/windows_file_names.h"

namespace {

using platform::PathStyle;

struct CleanCase {
  const char* path;
  PathStyle style;
  const char* cleaned;
};

TEST(CleanPathTest, CleansLexicallyInEachStyle) {
  // A ".." takes back the name before it: a//b/./c/.. loses c and leaves a/b. At a root it has
  // nothing to climb and vanishes, while a relative path keeps it. C:a is relative to the drive's
  // current folder, so C:a\..\.. keeps one step as C:.., and a bare C: becomes C:. for the same
  // reason. In \\server\share the share belongs to the root, so ".." cannot remove it.
  const CleanCase cases[] = {
      {"", PathStyle::kPosix, "."},
      {"a//b/./c/..", PathStyle::kPosix, "a/b"},
      {"/../a", PathStyle::kPosix, "/a"},
      {"../../a", PathStyle::kPosix, "../../a"},
      {"a\\b", PathStyle::kPosix, "a\\b"},  // a backslash is a name byte here
      {"a/b\\c/../d", PathStyle::kWindows, "a\\b\\d"},
      {"C:\\Users\\Zo\xC3\xAB\\caf\xC3\xA9-sites\\..\\x", PathStyle::kWindows,
       "C:\\Users\\Zo\xC3\xAB\\x"},
      {"C:/project//templates/", PathStyle::kWindows, "C:\\project\\templates"},
      {"C:\\..\\a", PathStyle::kWindows, "C:\\a"},
      {"C:a\\..\\..", PathStyle::kWindows, "C:.."},
      {"C:", PathStyle::kWindows, "C:."},
      {"\\\\server\\share\\a\\..\\b", PathStyle::kWindows, "\\\\server\\share\\b"},
      {"//server/share/../x", PathStyle::kWindows, "\\\\server\\share\\x"},
      {"\\a\\b", PathStyle::kWindows, "\\a\\b"},
  };
  for (const CleanCase& c : cases) {
    EXPECT_EQ(cleanPath(c.path, c.style), c.cleaned)
        << c.path << (c.style == PathStyle::kWindows ? " (Windows)" : " (POSIX)");
  }
}

TEST(WindowsFileNameTest, RefusesWhatCannotBeAPlainFile) {
  // A device name is matched without regard to case, on the part before the first dot and without
  // its trailing spaces, so Nul.tar.gz and "CON .html" are both refused.
  const char* refused[] = {
      "a:b.html",  "a<b.html",   "a>b.html",  "a\"b.html", "a|b.html",  "a?b.html", "a*b.html",
      "a\tb.html", "a\x1F.html", "name.",     "name ",     "CON",       "con.html", "Nul.tar.gz",
      "AUX.html",  "prn",        "COM1.html", "lpt9.html", "CON .html", "",
  };
  for (const char* name : refused) {
    EXPECT_TRUE(windowsFileNameProblem(name).has_value()) << "'" << name << "'";
  }
}

TEST(WindowsFileNameTest, AcceptsOrdinaryAndNearMissNames) {
  // A device name must fill the whole stem, so CONSOLE and xcon pass, as do COM0 and com10 where
  // COM1 is refused. The dots in name..html are not trailing ones.
  const char* accepted[] = {
      "a.html",    "caf\xC3\xA9.html", "CONSOLE.html", "com10.html", "COM0.html", "lpt.html",
      "xcon.html", "name..html",       "a b.html",     "a&b.html",   ".hidden",   "a%3Ab.html",
  };
  for (const char* name : accepted) {
    EXPECT_EQ(windowsFileNameProblem(name), std::nullopt) << "'" << name << "'";
  }
}

}  // namespace
