// The session store: session.json and the token file beside it.

#include "auth/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace quesk::auth {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// The exact text a written session must have, with no token and no newline at the end. Its two
// largest numbers are the maxima of 32 and 64 unsigned bits, so they also test that nothing is
// lost at the limits.
const char* const whole_file = R"({
  "credentials": {
    "host": "https://site.test"
  },
  "account": {
    "name": "Ada",
    "email": "ada@site.test"
  },
  "entitlement": {
    "status": "active",
    "plan": "Pro",
    "active": true,
    "balance": 4294967295,
    "reserved": 2,
    "available": 3,
    "used_this_cycle": 4,
    "allocation": 5,
    "checked_at_ms": 18446744073709551615
  }
})";

// The same session as whole_file in memory. The token is a parameter because the file does not
// carry it.
Session ada(std::string token = "tok") {
  return {{"https://site.test", std::move(token)},
          {"Ada", "ada@site.test"},
          {"active", "Pro", true, 4294967295u, 2, 3, 4, 5, 18446744073709551615u}};
}

// Changes the first match only. If the text is not found the expectation fails and replace then
// throws, so an outdated pattern cannot leave a case testing the unchanged file.
std::string with(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// The mask keeps the permission bits and drops the file type that stat reports with them.
unsigned mode_of(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  return status.st_mode & 0777;
}

class SessionStore : public testing::TempFolderTest {
 protected:
  fs::path session() const { return root_ / "session.json"; }
  fs::path token() const { return root_ / "session.token"; }
};

TEST_F(SessionStore, ReadsTheFileAndItsTokenOrNothing) {
  const std::string host_line = R"("host": "https://site.test")";
  // A token inside the file wins over the token file and is enough without it. A missing plan and
  // a null plan read alike, and unknown members are ignored. Other flaws lose the whole session: a
  // repeated member, text after the end, a byte order mark, or a count that is no unsigned 32-bit
  // integer, such as 4294967296, -1 or 3.0.
  const struct {
    const char* name;
    std::string file;                  // empty: no session.json
    std::optional<std::string> token;  // the token file
    std::optional<Session> read;
  } cases[] = {
      {"the whole session", whole_file, "tok", ada()},
      {"no file", "", "tok", std::nullopt},
      {"no token file", whole_file, std::nullopt, std::nullopt},
      {"a token member wins", with(whole_file, host_line, host_line + R"(, "token": "inside")"), "tok", ada("inside")},
      {"a token member without a token file", with(whole_file, host_line, host_line + R"(, "token": "inside")"),
       std::nullopt, ada("inside")},
      {"plan missing", with(whole_file, R"("plan": "Pro",)", ""), "tok",
       [] {
         // The lambda is called on the spot to build the expected session, which differs from
         // ada() in its plan alone.
         auto s = ada();
         s.entitlement.plan.reset();
         return s;
       }()},
      {"plan null", with(whole_file, R"("plan": "Pro")", R"("plan": null)"), "tok",
       [] {
         auto s = ada();
         s.entitlement.plan.reset();
         return s;
       }()},
      {"members of other names", with(whole_file, R"("name": "Ada")", R"("name": "Ada", "extra": {"x": [1]})"), "tok",
       ada()},
      {"a byte order mark", "\xEF\xBB\xBF" + std::string(whole_file), "tok", std::nullopt},
      {"white space only", " \n\t ", "tok", std::nullopt},
      {"trailing text", std::string(whole_file) + " x", "tok", std::nullopt},
      {"account null",
       with(whole_file, R"("account": {
    "name": "Ada",
    "email": "ada@site.test"
  })",
            R"("account": null)"),
       "tok", std::nullopt},
      {"credentials twice", with(whole_file, R"("account")", R"("credentials": {"host": "h"}, "account")"), "tok",
       std::nullopt},
      {"a count of 4294967296", with(whole_file, "4294967295", "4294967296"), "tok", std::nullopt},
      {"a count of -1", with(whole_file, "4294967295", "-1"), "tok", std::nullopt},
      {"a count of 3.0", with(whole_file, "4294967295", "3.0"), "tok", std::nullopt},
      {"active as text", with(whole_file, R"("active": true)", R"("active": "yes")"), "tok", std::nullopt},
  };
  for (const auto& c : cases) {
    // Both files go before each case, or a token left by the previous one would hide that this
    // case has none.
    fs::remove(session());
    fs::remove(token());
    if (!c.file.empty()) write_text(session(), c.file);
    if (c.token) write_text(token(), *c.token);
    EXPECT_EQ(read_session_file(session()), c.read) << c.name;
  }
}

TEST_F(SessionStore, WritesTheFileFormWithoutTheTokenBothForTheOwnerOnly) {
  // Writing and removing ask for the lock as an argument, so they cannot be called without one.
  // Reading takes none.
  const SessionLock lock;
  ASSERT_TRUE(write_session_file(lock, session(), ada("secret-token")).ok());
  // Compared as text, so indentation and member order have to stay as they are.
  EXPECT_EQ(read_text(session()), whole_file);
  EXPECT_EQ(read_text(token()), "secret-token");
  // Readable and writable by the owner, with no access for group or others.
  EXPECT_EQ(mode_of(session()), 0600u);
  EXPECT_EQ(mode_of(token()), 0600u);
  // The partial file must not outlive a successful write.
  EXPECT_FALSE(fs::exists(root_ / "session.json.partial"));
  EXPECT_EQ(read_session_file(session()), ada("secret-token"));

  // A file that carried its token is written back without it.
  write_text(session(),
             with(whole_file, R"("host": "https://site.test")", R"("host": "https://site.test", "token": "t")"));
  // Reading picks up the token "t" from inside the file. Writing then moves it to the token file,
  // where it replaces "secret-token".
  ASSERT_TRUE(write_session_file(lock, session(), *read_session_file(session())).ok());
  EXPECT_EQ(read_text(session()), whole_file);
  EXPECT_EQ(read_text(token()), "t");
}

TEST_F(SessionStore, AFailedMoveKeepsTheOldFileAndThePartialAndPutsTheOldTokenBack) {
  // One round has an earlier token to put back. The other has none, so the newly written one must
  // be taken away again.
  for (const std::optional<std::string>& old_token :
       {std::optional<std::string>("old"), std::optional<std::string>()}) {
    // The second round finds the folder left by the first, which a plain remove could not delete
    // because it is not empty.
    fs::remove_all(session());
    fs::remove(token());
    // A folder with something in it cannot be replaced by a file.
    write_text(session() / "keep", "x");
    if (old_token) write_text(token(), *old_token);

    const SessionLock lock;
    const auto written = write_session_file(lock, session(), ada("new"));
    ASSERT_FALSE(written.ok());
    // The number is part of the expected text; 21 is what Linux calls EISDIR.
    EXPECT_EQ(written.error(), "Is a directory (os error 21)");
    EXPECT_TRUE(fs::exists(session() / "keep"));
    // The new content stays behind in the partial file, although the session as a whole was not
    // replaced.
    EXPECT_EQ(read_text(root_ / "session.json.partial"), whole_file);
    // The token file has to match the session that is still in place, so it exists only if it did
    // before.
    EXPECT_EQ(fs::exists(token()), old_token.has_value());
    if (old_token) {
      EXPECT_EQ(read_text(token()), *old_token);
    }
  }
}

TEST_F(SessionStore, RemovalTakesBothFilesAndCountsAbsentAsRemoved) {
  const SessionLock lock;
  ASSERT_TRUE(write_session_file(lock, session(), ada()).ok());
  EXPECT_TRUE(remove_session(lock, session()).ok());
  EXPECT_FALSE(fs::exists(session()));
  EXPECT_FALSE(fs::exists(token()));
  // Nothing is left to remove by now, and that still counts as success.
  EXPECT_TRUE(remove_session(lock, session()).ok());

  // A folder with something in it cannot be removed as if it were a file, which forces the
  // failure.
  write_text(session() / "keep", "x");
  write_text(token(), "tok");
  const auto removed = remove_session(lock, session());
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error(), "Directory not empty (os error 39)");
  // When the session file cannot be removed, its token is kept, so the two stay together.
  EXPECT_TRUE(fs::exists(token()));
}

TEST(AccountStatus, TheTwoShapesWrittenCompact) {
  std::string signed_in;
  // The status is made from a session that has a token, and the expected text shows that the token
  // does not get into it.
  ASSERT_TRUE(json::write_compact(status_of(ada()), signed_in).ok());
  EXPECT_EQ(
      signed_in,
      R"({"host":"https://site.test","account":{"name":"Ada","email":"ada@site.test"},"entitlement":{"status":)"
      R"("active","plan":"Pro","active":true,"balance":4294967295,"reserved":2,"available":3,"used_this_cycle":4,)"
      R"("allocation":5,"checked_at_ms":18446744073709551615},"signed_in":true})");
  std::string signed_out;
  // Without a session the same members are present, with an empty host and nulls, so a reader
  // finds one set of names either way.
  ASSERT_TRUE(json::write_compact(status_of(std::nullopt), signed_out).ok());
  EXPECT_EQ(signed_out, R"({"host":"","account":null,"entitlement":null,"signed_in":false})");
}

}  // namespace
}  // namespace quesk::auth
