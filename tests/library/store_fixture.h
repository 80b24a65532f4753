/*
 * SetUp opens a store below root_ for each test, and the helpers then look at it from two sides.
 * What the library answers is compared by matches with a JSON pattern made by parse, while rows
 * and body_of read the documents table over a connection of their own. put writes over such a
 * connection too, so a test can prepare rows without going through the routes.
 */
#pragma once
// A fresh document store in a temporary folder, and ways to look at and
// prepare its rows directly.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/json.h"
#include "library/database.h"
#include "library/store.h"
#include "temp_folder.h"

namespace quesk::library::testing {

namespace fs = std::filesystem;

// Uses EXPECT because ASSERT needs a function that returns void. Bad text marks the test as
// failed, and the caller goes on with a default value.
inline json::Value parse(std::string_view text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.ok()) << value.error() << " in " << text;
  return value.ok() ? std::move(*value) : json::Value();
}

// Every member the pattern names must match; arrays match element by element
// with the same length; the text "<absent>" asks that a member is missing,
// "<integer>" for any integer (row ids that SQLite hands out).
inline ::testing::AssertionResult matches(const json::Value& actual, const json::Value& pattern,
                                          const std::string& where = "$") {
  // Members that only the answer has are ignored, so {} accepts any object, while [] accepts only
  // an empty array.
  if (pattern.is_object()) {
    if (!actual.is_object()) return ::testing::AssertionFailure() << where << " is " << json::write_value(actual);
    for (const auto& [name, expected] : pattern.items()) {
      const auto found = actual.find(name);
      // Has to come before the check for a missing member, which would otherwise report the very
      // case that is asked for.
      if (expected == "<absent>") {
        if (found != actual.end()) return ::testing::AssertionFailure() << where << "." << name << " is present";
        continue;
      }
      if (found == actual.end()) return ::testing::AssertionFailure() << where << "." << name << " is missing";
      // The path grows with each level, so a failure deep inside names its place, for example
      // $.assets[0].slug.
      if (auto inner = matches(*found, expected, where + "." + name); !inner) return inner;
    }
    return ::testing::AssertionSuccess();
  }
  if (pattern.is_array()) {
    if (!actual.is_array() || actual.size() != pattern.size()) {
      return ::testing::AssertionFailure()
             << where << " is " << json::write_value(actual) << ", expected " << json::write_value(pattern);
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (auto inner = matches(actual[i], pattern[i], where + "[" + std::to_string(i) + "]"); !inner) return inner;
    }
    return ::testing::AssertionSuccess();
  }
  if (actual == pattern || (pattern == "<integer>" && actual.is_number_integer())) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << where << " is " << json::write_value(actual) << ", expected "
                                       << json::write_value(pattern);
}

struct Row {
  std::int64_t id;
  std::string slug;
  std::string body;
};

class StoreTest : public quesk::testing::TempFolderTest {
 protected:
  // The base class goes first because local() is built from root_. If opening fails, the test body
  // is not run, so store() is not called on an empty optional.
  void SetUp() override {
    quesk::testing::TempFolderTest::SetUp();
    auto opened = open_document_store(local());
    ASSERT_TRUE(opened.ok()) << opened.error();
    store_.emplace(std::move(*opened));
  }

  fs::path local() const { return root_ / "data" / "local"; }
  const DocumentStore& store() const { return *store_; }

  // Opens a new connection on each call, apart from the store object under test.
  sqlite::Connection connect() const {
    auto db = open_database(local());
    EXPECT_TRUE(db.ok()) << db.error();
    return std::move(*db);
  }

  // Stores a body as is, for documents the routes would never write.
  void put(std::string_view collection, std::string_view slug, std::string_view body) const {
    // An existing row with the same collection and slug keeps its id and gets the new body, so
    // calling this twice leaves one row.
    auto db = connect();
    auto done = db.run(
        "INSERT INTO documents(collection,slug,body) VALUES (?1,?2,?3) ON CONFLICT(collection,slug) DO UPDATE SET "
        "body=excluded.body",
        {collection, slug, body});
    ASSERT_TRUE(done.ok()) << done.error();
  }

  std::vector<Row> rows(std::string_view collection) const {
    auto db = connect();
    auto statement = db.prepare("SELECT id, slug, body FROM documents WHERE collection=?1 ORDER BY id", {collection});
    EXPECT_TRUE(statement.ok()) << statement.error();
    std::vector<Row> found;
    // The check of ok() comes first, so a statement that failed to prepare gives an empty list
    // next to the recorded failure.
    while (statement.ok() && statement->step().value()) {
      found.push_back(
          {statement->column_int64(0).value(), statement->column_text(1).value(), statement->column_text(2).value()});
    }
    return found;
  }

  std::optional<std::string> body_of(std::string_view collection, std::string_view slug) const {
    for (Row& row : rows(collection)) {
      if (row.slug == slug) return std::move(row.body);
    }
    return std::nullopt;
  }

  // The content is size times the fill character, enough for tests on size or copying but not a
  // real image. Missing parent folders are created first.
  fs::path make_file(const std::string& name, std::size_t size, char fill = 'x') const {
    const fs::path path = root_ / "chosen" / name;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(core::write_file_atomically(path, std::string(size, fill)).ok());
    return path;
  }

  std::optional<DocumentStore> store_;
};

}  // namespace quesk::library::testing
