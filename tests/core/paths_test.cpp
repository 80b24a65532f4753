/*
 * Checks the path predicates: whether a path lies in a folder, whether two paths are the same, and
 * whether text counts as an absolute path.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace quesk::core {
namespace {

struct PathCase {
  std::string path;
  std::string folder;
  bool inside;
  bool same;
};

TEST(PathsTest, InsideAndSameCompareWholeComponents) {
  // A folder lies inside itself. Dots are resolved before comparing, so `/a/b/../c` counts as
  // `/a/c` and is outside `/a/b`. A relative path or an empty folder matches nothing.
  const PathCase cases[] = {
      {"/a/b", "/a/b", true, true},        {"/a/b/", "/a/b", true, true},        {"/a//b/./", "/a/b/", true, true},
      {"/a/b/c.txt", "/a/b", true, false}, {"/a/bc", "/a/b", false, false},      {"/a", "/a/b", false, false},
      {"/a/b/../c", "/a/b", false, false}, {"/a/b/../b/c", "/a/b", true, false}, {"/etc/passwd", "/", true, false},
      {"/A/b", "/a/b", false, false},      {"a/b", "/a/b", false, false},        {"/a/b", "", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lies_inside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    EXPECT_EQ(same_path(c.path, c.folder), c.same) << c.path << " as " << c.folder;
  }
}

TEST(PathsTest, OnlyAbsoluteTextWithoutNulIsAPath) {
  EXPECT_TRUE(is_absolute_path("/a/b"));
  EXPECT_FALSE(is_absolute_path("a/b"));
  EXPECT_FALSE(is_absolute_path(""));
  // The length of 5 is given because a plain literal would end at the NUL and pass as `/a`.
  EXPECT_FALSE(is_absolute_path(std::string("/a\0/b", 5)));
}

}  // namespace
}  // namespace quesk::core
