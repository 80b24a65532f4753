/*
 * Checks the built-in table of models and the loader that reads another table from a JSON file.
 * The loader accepts a file only if it parses as a list of complete entries with the expected
 * names in the expected order; each refusal has an exact message that names the file. The refusals
 * are parameterised cases that share one test body, and a separate test covers the accepted table.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "models/models.h"
#include "support.h"

namespace quesk::models {
namespace {

TEST(BuiltInModelTableTest, ListsTheFourModelsWithHttpsAddressesAndWellFormedDigests) {
  const std::vector<std::string> names = {"ggml-large-v3.bin", "face-detector.onnx", "subject-detector.onnx",
                                          "word-aligner.onnx"};
  // Runs over the table and compares by position, so this also fixes the order that a table loaded
  // from a file must follow.
  for (std::size_t i = 0; i < MODEL_FILES.size(); ++i) {
    const auto& model = MODEL_FILES[i];
    EXPECT_EQ(model.name, names[i]);
    EXPECT_TRUE(model.url.starts_with("https://")) << model.url;
    // A SHA-256 digest is 32 bytes, hence 64 hex digits. They must be lower case because
    // verification compares the text exactly, and an upper case digest would refuse an intact
    // model.
    EXPECT_EQ(model.sha256.size(), 64u) << model.name;
    EXPECT_EQ(model.sha256.find_first_not_of("0123456789abcdef"), std::string::npos) << model.name;
  }
}

// Plain http addresses and two-letter digests are accepted here: loading checks the names and
// their order, not the form of the other two members. A digest like "aa" can match no file, so
// this table is fit for loading but not for verifying.
constexpr std::string_view valid_table = R"([
  {"name": "ggml-large-v3.bin", "url": "http://127.0.0.1:8123/speech.bin", "sha256": "aa"},
  {"name": "face-detector.onnx", "url": "http://127.0.0.1:8123/face.onnx", "sha256": "bb"},
  {"name": "subject-detector.onnx", "url": "http://127.0.0.1:8123/subject.onnx", "sha256": "cc"},
  {"name": "word-aligner.onnx", "url": "http://127.0.0.1:8123/aligner.onnx", "sha256": "dd"}
])";

struct TableFileCase {
  std::string name;
  std::optional<std::string> text;  // none: no file at all
  std::string expected_error;       // "{path}" stands for the file
};

class TableFileTest : public testing::TemporaryFolderTest, public ::testing::WithParamInterface<TableFileCase> {};

TEST_P(TableFileTest, RefusesAFileThatCannotStandInForTheTable) {
  const auto& c = GetParam();
  const auto path = folder_ / "models.json";
  // Without a text the file is not created at all, which is a different failure from a file that
  // exists and cannot be parsed.
  if (c.text) testing::write_file(path, *c.text);

  const auto table = load_model_table(path);

  ASSERT_FALSE(table.ok());
  auto expected = c.expected_error;
  // Puts the real path in place of each "{path}", as the temporary folder has another name in
  // every run. The 6 is the length of the placeholder, and the loop ends because the path itself
  // does not contain it.
  for (auto at = expected.find("{path}"); at != std::string::npos; at = expected.find("{path}"))
    expected.replace(at, 6, path.string());
  EXPECT_EQ(table.error(), expected);
}

// Shared by the cases with a wrong number of models, a wrong order or a wrong name: the loader
// reports all three alike and states the full list it expects.
const std::string wrong_names =
    "The model table in {path} could not be used: it must list the models ggml-large-v3.bin, face-detector.onnx, "
    "subject-detector.onnx and word-aligner.onnx, in this order.";

// The column is that of the last character read when the parser gave up. For the missing url it is
// 46, the closing brace, since only there is it certain that the member will not come; for the
// number given as digest it is 75, the second digit of 12. The last three cases parse without
// error and fail on the names. The name of each case becomes part of the test's name, so it must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, TableFileTest,
    ::testing::Values(
        TableFileCase{"Missing", std::nullopt,
                      "The model table could not be read: could not read {path}: No such file or directory."},
        TableFileCase{"Empty", "",
                      "The model table in {path} could not be used: EOF while parsing a value at line 1 column 0."},
        TableFileCase{"Object", R"({"ggml-large-v3.bin": "https://example.org/speech.bin"})",
                      "The model table in {path} could not be used: invalid type: map, expected a sequence at line 1 "
                      "column 0."},
        TableFileCase{"MemberMissing", R"([{"name": "ggml-large-v3.bin", "sha256": "aa"}])",
                      "The model table in {path} could not be used: missing field `url` at line 1 column 46."},
        TableFileCase{"DigestNotText",
                      R"([{"name": "ggml-large-v3.bin", "url": "https://example.org/a", "sha256": 12}])",
                      "The model table in {path} could not be used: invalid type: integer `12`, expected a string at "
                      "line 1 column 75."},
        TableFileCase{"ThreeModels",
                      R"([{"name": "ggml-large-v3.bin", "url": "u", "sha256": "aa"},
                          {"name": "face-detector.onnx", "url": "u", "sha256": "bb"},
                          {"name": "subject-detector.onnx", "url": "u", "sha256": "cc"}])",
                      wrong_names},
        TableFileCase{"Reordered",
                      R"([{"name": "face-detector.onnx", "url": "u", "sha256": "bb"},
                          {"name": "ggml-large-v3.bin", "url": "u", "sha256": "aa"},
                          {"name": "subject-detector.onnx", "url": "u", "sha256": "cc"},
                          {"name": "word-aligner.onnx", "url": "u", "sha256": "dd"}])",
                      wrong_names},
        TableFileCase{"Renamed",
                      R"([{"name": "ggml-large-v3.bin", "url": "u", "sha256": "aa"},
                          {"name": "face-detector.onnx", "url": "u", "sha256": "bb"},
                          {"name": "subject-detector.onnx", "url": "u", "sha256": "cc"},
                          {"name": "word-aligner.bin", "url": "u", "sha256": "dd"}])",
                      wrong_names}),
    [](const auto& info) { return info.param.name; });

// A plain fixture for TEST_F; TableFileTest cannot serve here because its tests need a case as
// parameter.
class TableFileReadTest : public testing::TemporaryFolderTest {};

TEST_F(TableFileReadTest, ReadsTheFourModelsInOrder) {
  const auto path = folder_ / "models.json";
  testing::write_file(path, valid_table);

  const auto table = load_model_table(path);

  ASSERT_TRUE(table.ok()) << table.error();
  // The entries differ in every member, so a loader that mixed up two rows or two members would
  // not compare equal.
  const ModelTable expected = {{
      {"ggml-large-v3.bin", "http://127.0.0.1:8123/speech.bin", "aa"},
      {"face-detector.onnx", "http://127.0.0.1:8123/face.onnx", "bb"},
      {"subject-detector.onnx", "http://127.0.0.1:8123/subject.onnx", "cc"},
      {"word-aligner.onnx", "http://127.0.0.1:8123/aligner.onnx", "dd"},
  }};
  EXPECT_EQ(*table, expected);
}

}  // namespace
}  // namespace quesk::models
