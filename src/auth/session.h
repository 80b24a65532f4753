#pragma once
// The account session: session.json in the application data folder holds the
// site's address, the account and its plan; the token lives apart in
// session.token, readable by its owner only, and never in session.json.
// Nothing is cached: every reader reads both files afresh.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "core/json_record.h"
#include "core/result.h"
#include "offline_settings/offline_settings.h"

namespace quesk::auth {

using offline_settings::Credentials;

struct Account {
  std::string name;
  std::string email;

  friend bool operator==(const Account&, const Account&) = default;

  static const auto& record() {
    static const auto r =
        json::record<Account>("Account", json::field("name", &Account::name), json::field("email", &Account::email));
    return r;
  }
};

struct Entitlement {
  std::string status = "none";
  std::optional<std::string> plan;
  bool active = false;
  std::uint32_t balance = 0;
  std::uint32_t reserved = 0;
  std::uint32_t available = 0;
  std::uint32_t used_this_cycle = 0;
  std::uint32_t allocation = 0;
  std::uint64_t checked_at_ms = 0;

  friend bool operator==(const Entitlement&, const Entitlement&) = default;

  static const auto& record() {
    using E = Entitlement;
    static const auto r = json::record<E>(
        "Entitlement",  //
        json::field("status", &E::status), json::field("plan", &E::plan), json::field("active", &E::active),
        json::field("balance", &E::balance), json::field("reserved", &E::reserved),
        json::field("available", &E::available), json::field("used_this_cycle", &E::used_this_cycle),
        json::field("allocation", &E::allocation), json::field("checked_at_ms", &E::checked_at_ms));
    return r;
  }
};

struct Session {
  Credentials credentials;
  Account account;
  Entitlement entitlement;

  friend bool operator==(const Session&, const Session&) = default;
};

// What the page learns of the account; never the token.
struct AccountStatus {
  std::string host;
  std::optional<Account> account;
  std::optional<Entitlement> entitlement;
  bool signed_in = false;

  friend bool operator==(const AccountStatus&, const AccountStatus&) = default;

  static const auto& record() {
    using S = AccountStatus;
    static const auto r =
        json::record<S>("AccountStatus",  //
                        json::field("host", &S::host), json::field("account", &S::account),
                        json::field("entitlement", &S::entitlement), json::field("signed_in", &S::signed_in));
    return r;
  }
};

AccountStatus status_of(const Session& session);
AccountStatus status_of(const std::optional<Session>& session);

// <app data>/session.token beside session.json.
std::filesystem::path token_file_of(const std::filesystem::path& session_file);

// The session, or none for a missing, unreadable or damaged file, or a token
// found nowhere. A `token` member in the file wins over the token file.
std::optional<Session> read_session_file(const std::filesystem::path& session_file);

// Held across every write and removal of the session, process-wide, so that
// two writers never interleave and a check-then-write stays whole.
class SessionLock {
 public:
  SessionLock();

 private:
  std::unique_lock<std::mutex> lock_;
};

// Writes the token file, then session.json through its .partial. A failure
// after the token was written puts the previous token back (or removes the
// token file when there was none); a failed move leaves the .partial. The
// error is the system's text, or "this machine could not remember the
// sign-in: ..." when the token could not be kept.
Status write_session_file(const SessionLock&, const std::filesystem::path& session_file, const Session& session);

// Deletes session.json, then the token file; absent counts as removed. The
// error is the system's text, and then the token stays too.
Status remove_session(const SessionLock&, const std::filesystem::path& session_file);

}  // namespace quesk::auth
