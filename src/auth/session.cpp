#include "auth/session.h"

#include "core/files.h"
#include "core/log.h"
#include "core/paths.h"

namespace quesk::auth {

namespace fs = std::filesystem;

namespace {

constexpr const char* target = "quesk_desktop::auth";
constexpr const char* not_remembered_text = "this machine could not remember the sign-in: ";

// session.json as read: a `token` member is taken when the file carries one.
struct ReadCredentials {
  std::string host;
  std::optional<std::string> token;

  static const auto& record() {
    static const auto r = json::record<ReadCredentials>("Credentials", json::field("host", &ReadCredentials::host),
                                                        json::field("token", &ReadCredentials::token));
    return r;
  }
};

// session.json as written: the host only.
struct WrittenCredentials {
  std::string host;

  static const auto& record() {
    static const auto r =
        json::record<WrittenCredentials>("Credentials", json::field("host", &WrittenCredentials::host));
    return r;
  }
};

template <class C>
struct SessionFile {
  C credentials;
  Account account;
  Entitlement entitlement;

  static const auto& record() {
    using S = SessionFile;
    static const auto r =
        json::record<S>("Session", json::field("credentials", &S::credentials), json::field("account", &S::account),
                        json::field("entitlement", &S::entitlement));
    return r;
  }
};

// session.json is a few hundred bytes; the limits leave room for long names.
constexpr std::uint64_t session_size_limit = 1 << 20;
constexpr std::uint64_t token_size_limit = 64 << 10;

// The token file's bytes; never through a symbolic link.
std::optional<std::string> read_token(const fs::path& file) {
  std::string token;
  if (core::read_whole(file, token, {.limit = token_size_limit, .follow_links = false})) return std::nullopt;
  return token;
}

std::error_code remove_if_present(const fs::path& file) {
  std::error_code error;
  fs::remove(file, error);
  return error;
}

// Puts the token file back as it was before a write began.
void restore_token(const fs::path& token_file, const std::optional<std::string>& previous) {
  if (previous) {
    core::write_secret_file(token_file, *previous);
  } else {
    remove_if_present(token_file);
  }
}

std::mutex& session_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

AccountStatus status_of(const Session& session) {
  return {session.credentials.host, session.account, session.entitlement, true};
}

AccountStatus status_of(const std::optional<Session>& session) {
  return session ? status_of(*session) : AccountStatus{};
}

fs::path token_file_of(const fs::path& session_file) { return session_file.parent_path() / "session.token"; }

std::optional<Session> read_session_file(const fs::path& session_file) {
  std::string bytes;
  if (const auto error = core::read_whole(session_file, bytes, {.limit = session_size_limit})) {
    // Read as no session, as every unreadable file is; the log says why a file that is there was refused.
    if (error != std::errc::no_such_file_or_directory)
      core::log_warn(target, "the stored session is not read",
                     {{"path", core::display_path(session_file)}, {"error", error.message()}});
    return std::nullopt;
  }
  auto file = json::read_from_bytes<SessionFile<ReadCredentials>>(bytes);
  if (!file) return std::nullopt;
  auto token = file->credentials.token ? file->credentials.token : read_token(token_file_of(session_file));
  if (!token) return std::nullopt;
  return Session{
      {std::move(file->credentials.host), std::move(*token)}, std::move(file->account), std::move(file->entitlement)};
}

SessionLock::SessionLock() : lock_(session_mutex()) {}

Status write_session_file(const SessionLock&, const fs::path& session_file, const Session& session) {
  const fs::path token_file = token_file_of(session_file);
  const auto previous_token = read_token(token_file);
  if (const auto error = core::write_secret_file(token_file, session.credentials.token)) {
    return Error{not_remembered_text + core::display_os_error(error)};
  }
  const SessionFile<WrittenCredentials> file{{session.credentials.host}, session.account, session.entitlement};
  auto text = json::write_pretty(file);
  if (!text) {
    restore_token(token_file, previous_token);
    return Error{text.error()};
  }
  // A .partial left by a failed move is replaced, so that the new one is surely 0600.
  const fs::path partial = core::side_file_of(session_file);
  std::error_code error = remove_if_present(partial);
  if (!error) error = core::write_whole(partial, *text, {.fresh = true, .mode = 0600});
  if (!error) error = core::move_into_place(partial, session_file);
  if (error) {
    restore_token(token_file, previous_token);
    return Error{core::display_os_error(error)};
  }
  return {};
}

Status remove_session(const SessionLock&, const fs::path& session_file) {
  std::error_code error = remove_if_present(session_file);
  if (!error) error = remove_if_present(token_file_of(session_file));
  if (error) return Error{core::display_os_error(error)};
  return {};
}

}  // namespace quesk::auth
