/*
 * Owns SQLite handles and reports their failures as Result or Status values. A Connection prepares
 * Statements and binds their text; a Statement is then stepped, and its columns are read from the
 * current row. Each Statement keeps the raw connection handle for its error texts, so moving the
 * Connection object does not disturb it. Moved-from objects hold null, so a handle is released
 * once.
 */
#include "library/sqlite.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "core/files.h"

namespace quesk::library::sqlite {
namespace {

std::string_view type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "an integer";
    case SQLITE_FLOAT:
      return "a real number";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "a blob";
    default:
      return "null";
  }
}

// A full disk is told as such: SQLite's own words would read like a fault of the file.
std::string error_text_of(sqlite3* db) {
  if (const auto full = full_disk_errno(db)) {
    const char* file = sqlite3_db_filename(db, "main");
    // SQLite gives an empty name for a database in memory or in a temporary file; the folder is
    // then left empty.
    const std::filesystem::path folder = file && *file ? std::filesystem::path(file).parent_path() : std::filesystem::path();
    if (auto sentence = core::writing_failure_sentence(folder, std::error_code(full, std::generic_category())))
      return *sentence;
  }
  return sqlite3_errmsg(db);
}

}  // namespace

int full_disk_errno(sqlite3* db) {
  // The low byte is the primary code, whichever extended code is set: SQLITE_IOERR_WRITE is 778,
  // and 778 & 0xff is 10, SQLITE_IOERR.
  const int code = sqlite3_errcode(db) & 0xff;
  const int system = sqlite3_system_errno(db);
  // The system error can remain from an earlier failure, so it counts only when the current code
  // is one that a full disk can cause.
  if (system == ENOSPC || system == EDQUOT) return code == SQLITE_FULL || code == SQLITE_IOERR ? system : 0;
  // SQLite can report SQLITE_FULL without a matching system error; ENOSPC then stands for it.
  return code == SQLITE_FULL ? ENOSPC : 0;
}

// ---- connection -------------------------------------------------------------------

Result<Connection> Connection::open(const std::filesystem::path& file, int flags) {
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  Connection connection(db);  // closes a half-opened handle on failure
  // SQLite leaves db null when it cannot allocate a handle, and sqlite3_errstr needs none.
  if (code != SQLITE_OK) return Error{db ? sqlite3_errmsg(db) : sqlite3_errstr(code)};
  return connection;
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  // Without this test a self-move would close the handle and then keep it.
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  // With sqlite3_close_v2 a connection that still has unfinalized statements stays alive until the
  // last is finalized, so a Statement may outlive its Connection.
  if (db_) sqlite3_close_v2(db_);
}

Status Connection::set_busy_timeout(int milliseconds) {
  if (sqlite3_busy_timeout(db_, milliseconds) != SQLITE_OK) return Error{error_text()};
  return {};
}

Status Connection::execute_batch(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  // The message is SQLite's own allocation, so it is copied before being freed. Freeing a null
  // message does nothing.
  std::string text = message ? message : error_text();
  sqlite3_free(message);
  return Error{std::move(text)};
}

// Only the first statement in the text is compiled and the rest is ignored; several at once go
// through execute_batch.
Result<Statement> Connection::prepare(std::string_view sql, std::initializer_list<std::string_view> params) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    return Error{error_text()};
  }
  // Takes ownership before binding, so a failed bind below still finalizes the statement.
  Statement statement(db_, raw);
  int index = 1;
  for (std::string_view param : params) {
    if (auto bound = statement.bind_text(index++, param); !bound) return Error{bound.error()};
  }
  return statement;
}

// One step carries out a whole INSERT, UPDATE or DELETE that returns no rows. The statement is
// finalized on return.
Status Connection::run(std::string_view sql, std::initializer_list<std::string_view> params) {
  auto statement = prepare(sql, params);
  if (!statement) return Error{statement.error()};
  if (auto stepped = statement->step(); !stepped) return Error{stepped.error()};
  return {};
}

std::string Connection::error_text() const { return error_text_of(db_); }

bool Connection::disk_full() const { return full_disk_errno(db_) != 0; }

// ---- statement ----------------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (statement_) sqlite3_finalize(statement_);
    db_ = other.db_;
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (statement_) sqlite3_finalize(statement_);
}

Status Statement::bind_text(int index, std::string_view text) {
  // An empty view may carry a null pointer, which SQLite would bind as NULL.
  const char* data = text.data() ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's view need not last until
  // the step.
  if (sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    return Error{error_text_of(db_)};
  }
  return {};
}

Result<bool> Statement::step() {
  switch (sqlite3_step(statement_)) {
    case SQLITE_ROW:
      return true;
    case SQLITE_DONE:
      return false;
    default:
      return Error{error_text_of(db_)};
  }
}

// Gives, for example, "the column body holds null, not text".
std::string Statement::column_type_error(int index, std::string_view wanted) const {
  std::string text = "the column ";
  text += sqlite3_column_name(statement_, index);
  text += " holds ";
  text += type_name(sqlite3_column_type(statement_, index));
  text += ", not ";
  text += wanted;
  return text;
}

Result<std::string> Statement::column_text(int index) const {
  // The type is tested before the read, because sqlite3_column_text would convert a number to text
  // and give a null pointer for NULL.
  if (sqlite3_column_type(statement_, index) != SQLITE_TEXT) return Error{column_type_error(index, "text")};
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
  // The length comes from SQLite, so text with a zero byte inside is kept whole.
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, index)));
}

Result<std::int64_t> Statement::column_int64(int index) const {
  if (sqlite3_column_type(statement_, index) != SQLITE_INTEGER) return Error{column_type_error(index, "an integer")};
  return static_cast<std::int64_t>(sqlite3_column_int64(statement_, index));
}

// No row gives an empty optional, but a row whose column is NULL is an error. Later rows stay
// unread.
Result<std::optional<std::string>> Statement::first_text(int index) {
  auto row = step();
  if (!row) return Error{row.error()};
  if (!*row) return std::optional<std::string>();
  auto text = column_text(index);
  if (!text) return Error{text.error()};
  return std::optional<std::string>(std::move(*text));
}

// Starts with the next row, so it belongs on a fresh statement. A failure partway drops the texts
// gathered so far.
Result<std::vector<std::string>> Statement::all_texts(int index) {
  std::vector<std::string> texts;
  while (true) {
    auto row = step();
    if (!row) return Error{row.error()};
    if (!*row) return texts;
    auto text = column_text(index);
    if (!text) return Error{text.error()};
    texts.push_back(std::move(*text));
  }
}

}  // namespace quesk::library::sqlite
