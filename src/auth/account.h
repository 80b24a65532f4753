#pragma once
// Sign-in by device approval, refresh and sign-out, over the session store and
// the site client; and the account's part of the application state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "auth/session.h"
#include "auth/site.h"
#include "core/result.h"

namespace quesk::auth {

// A value under a lock of its own, held only to copy, replace or change it.
template <class T>
class Guarded {
 public:
  T get() const {
    const std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    const std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  template <class F>
  auto with(F&& change) {
    const std::lock_guard lock(mutex_);
    return change(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

struct PendingSignIn {
  AccountSite site;
  Approval approval;
};

// The account's members of the application state; none is written to disk.
struct AccountState {
  Guarded<std::optional<PendingSignIn>> pending_sign_in;
  Guarded<std::optional<std::string>> sync_error;  // the last sync failure
};

// Whether this edition reaches the account service, and where it is.
struct Edition {
  bool account_sync = false;
  std::string service;  // the account service's address; empty: none
  SiteRoad road{};
};

inline constexpr const char* unavailable_text = "Account synchronization is unavailable in Offline Edition.";

struct AccountContext {
  std::filesystem::path session_file;
  AccountState& state;
  std::function<void()> wake_worker;
  Edition edition;
};

struct SignInPrompt {
  std::string code;
  std::string approval_url;
  std::uint64_t interval_seconds = 2;
  std::uint64_t expires_at_ms = 0;

  static const auto& record() {
    using P = SignInPrompt;
    static const auto r = json::record<P>("SignInPrompt",  //
                                          json::field("code", &P::code), json::field("approval_url", &P::approval_url),
                                          json::field("interval_seconds", &P::interval_seconds),
                                          json::field("expires_at_ms", &P::expires_at_ms));
    return r;
  }
};

// {"status":"pending"} while no session is stored; the account once it is.
using SignInProgress = std::optional<AccountStatus>;

Result<SignInPrompt> start_browser_sign_in(AccountContext& context);
Result<SignInProgress> poll_browser_sign_in(AccountContext& context);
void cancel_browser_sign_in(AccountState& state);
Result<AccountStatus> refresh_session(AccountContext& context);
Result<AccountStatus> sign_out(AccountContext& context);

// Writes the session; then wakes the job worker and forgets the last sync failure.
Result<AccountStatus> store_session(AccountContext& context, const Session& session);

// Empties the pending slot only when it holds the approval of that id.
void take_pending_sign_in(AccountState& state, const std::string& approval_id);

}  // namespace quesk::auth
