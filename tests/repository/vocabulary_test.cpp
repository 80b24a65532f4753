/*
 * Exercises the correction list against a real folder: remembering, listing and forgetting
 * corrections, and handing them to the engine. Tests change the file through those calls or write
 * it directly, then compare the listing or the exact bytes on disk. The listing is sorted by
 * meaning whatever order the file has. Broken input and a failed write are staged to show that the
 * earlier content survives.
 */
#include "repository/vocabulary.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace quesk::repository {
namespace {

using namespace testing;

class VocabularyTest : public TempFolderTest {
 protected:
  fs::path file() const { return vocabulary_path(root_); }

  // A failed listing is recorded but does not stop the test; the empty vector lets the comparison
  // that follows run without touching a missing value.
  std::vector<Entry> listed() {
    auto entries = list_vocabulary(root_);
    EXPECT_TRUE(entries.ok());
    return entries.ok() ? *entries : std::vector<Entry>{};
  }

  void remember(std::string_view heard, std::string_view meant) {
    const auto stored = remember_correction(root_, heard, meant);
    ASSERT_TRUE(stored.ok()) << stored.error();
  }
};

struct RememberCase {
  std::string heard;
  std::string meant;
  std::string answer;  // "heard -> meant" as stored, or the refusal
};

class RememberTest : public VocabularyTest, public ::testing::WithParamInterface<RememberCase> {};

TEST_P(RememberTest, StoresOneLowercasedWordOrRefuses) {
  const auto& c = GetParam();
  const auto stored = remember_correction(root_, c.heard, c.meant);
  // A refusal must leave no trace: the folder starts without a vocabulary file and must still have
  // none.
  if (!stored) {
    EXPECT_EQ(stored.error(), c.answer);
    EXPECT_FALSE(fs::exists(file()));
    return;
  }
  EXPECT_EQ(stored->heard + " -> " + stored->meant, c.answer);
  EXPECT_EQ(stored->id, stored->heard);
  EXPECT_EQ(listed(), std::vector<Entry>{*stored});
}

const std::string one_word = "A correction is for one word as the transcriber writes it.";
const std::string different = "A correction has to say something different.";

// Heard is trimmed and lowercased, beyond ASCII too, while meant is trimmed but keeps its case.
// They are compared after that: "hello" to "Hello" is a real correction, "Hello" to "hello"
// changes nothing. An ideographic space (U+3000) trims away to an empty meaning, and a no-break
// space splits a word like a plain one. With both sides empty the one-word refusal wins, so heard
// is judged first.
INSTANTIATE_TEST_SUITE_P(Rules, RememberTest,
                         ::testing::Values(RememberCase{" Colour ", "color", "colour -> color"},
                                           RememberCase{"hello", "Hello", "hello -> Hello"},
                                           RememberCase{"ÉCOLE", " École ", "école -> École"},
                                           RememberCase{"nyc", " New York ", "nyc -> New York"},
                                           RememberCase{"Hello", "hello", different},
                                           RememberCase{"x", " \u3000 ", different},
                                           RememberCase{"new york", "New York", one_word},
                                           RememberCase{"new\u00A0york", "New York", one_word},
                                           RememberCase{"   ", "x", one_word}, RememberCase{"", "", one_word}));

TEST_F(VocabularyTest, KeepsTheFileLayoutAndListsByMeaning) {
  EXPECT_TRUE(listed().empty());
  remember("colour", "color");
  remember("teh", "The");
  EXPECT_EQ(read_text(file()),
            "[\n  {\n    \"id\": \"colour\",\n    \"heard\": \"colour\",\n    \"meant\": \"color\"\n  },\n"
            "  {\n    \"id\": \"teh\",\n    \"heard\": \"teh\",\n    \"meant\": \"The\"\n  }\n]");

  remember("abel", "Able");
  remember("teh", "the");  // replaces the entry for the same word
  EXPECT_EQ(listed(),
            (std::vector<Entry>{{"abel", "abel", "Able"}, {"colour", "colour", "color"}, {"teh", "teh", "the"}}));

  ASSERT_TRUE(forget_correction(root_, "colour").ok());
  ASSERT_TRUE(forget_correction(root_, "not stored").ok());
  EXPECT_EQ(listed(), (std::vector<Entry>{{"abel", "abel", "Able"}, {"teh", "teh", "the"}}));
}

TEST_F(VocabularyTest, EqualMeaningsKeepTheirFileOrder) {
  // Byte order would put "Bee" before "ant", so this shows that case is ignored; "Bee" and "bee"
  // then tie and stay x before y. The extra "note" field does not stop an entry from being read.
  write_text(file(), R"([{"id": "x", "heard": "x", "meant": "Bee", "note": 1},
                         {"id": "y", "heard": "y", "meant": "bee"}, {"id": "z", "heard": "z", "meant": "ant"}])");
  EXPECT_EQ(listed(), (std::vector<Entry>{{"z", "z", "ant"}, {"x", "x", "Bee"}, {"y", "y", "bee"}}));
}

TEST_F(VocabularyTest, ForgetWithoutAFileWritesAnEmptyList) {
  ASSERT_TRUE(forget_correction(root_, "anything").ok());
  EXPECT_EQ(read_text(file()), "[]");
}

TEST_F(VocabularyTest, TheEngineGetsHeardAndMeantInListOrder) {
  const auto work = root_ / "jobs" / "job-1";
  const auto nothing = prepare_engine_vocabulary(file(), work);
  ASSERT_TRUE(nothing.ok());
  EXPECT_EQ(*nothing, std::nullopt);
  EXPECT_FALSE(fs::exists(work));

  remember("teh", "the");
  remember("colour", "color");
  const auto copy = prepare_engine_vocabulary(file(), work);
  ASSERT_TRUE(copy.ok()) << copy.error();
  EXPECT_EQ(*copy, work / "vocabulary.json");
  // The copy drops id, and colour comes first although it was remembered last, because "color"
  // sorts before "the".
  EXPECT_EQ(read_text(work / "vocabulary.json"),
            "[\n  {\n    \"heard\": \"colour\",\n    \"meant\": \"color\"\n  },\n"
            "  {\n    \"heard\": \"teh\",\n    \"meant\": \"the\"\n  }\n]");
}

TEST_F(VocabularyTest, AnUnreadableFileIsKeptAsideBeforeTheNextWrite) {
  for (const std::string broken : {"[{\"id\": \"colour\", \"heard\": \"colour\"", "{\"id\": \"x\"}"}) {
    // Each round begins with an emptied root, so exactly one kept-aside file can be expected
    // below.
    fs::remove_all(root_);
    write_text(file(), broken);
    EXPECT_TRUE(listed().empty());

    ::testing::internal::CaptureStdout();
    // Capturing starts after the listing, so the logged line must come from this write.
    remember("teh", "the");
    const auto log = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(listed(), (std::vector<Entry>{{"teh", "teh", "the"}}));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(root_))
      if (entry.path().filename().string().rfind("vocabulary.json.unreadable-", 0) == 0) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_text(aside[0]), broken);
    EXPECT_NE(log.find("the corrections file did not read, so it was kept aside path=" + aside[0].string()),
              std::string::npos)
        << log;
  }
}

TEST_F(VocabularyTest, AFailedWriteLeavesThePreviousFile) {
  remember("teh", "the");
  const auto before = read_text(file());
  // A folder where the partial file would go makes opening it for writing fail with EISDIR, 21 on
  // Linux, before the real file is replaced.
  fs::create_directories(root_ / "vocabulary.json.partial");
  const auto stored = remember_correction(root_, "colour", "color");
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_text(file()), before);
}

}  // namespace
}  // namespace quesk::repository
