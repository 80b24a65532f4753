/*
 * Signs a device in through approval in the browser, and refreshes or ends the stored session.
 * Starting a sign-in puts the site client and the approval in a guarded slot; each poll copies
 * that slot, asks the site for a token and, on success, stores the session. The session file is
 * written and removed under a SessionLock, while site requests are made outside it so that a slow
 * answer does not hold the lock. Because the file may change during a request, refresh_session
 * compares tokens again before it writes or removes anything.
 */
#include "auth/account.h"

#include <unistd.h>

#include "core/clock.h"
#include "core/log.h"

namespace quesk::auth {

namespace {

constexpr std::string_view log_target = "quesk_desktop::auth";

std::string device_name() {
  // The buffer starts zeroed and the call is given 255 of its 256 bytes, so the last byte stays
  // zero and even a cut-off name is terminated.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "QueskCut on Linux";
  return "QueskCut on " + std::string(name);
}

// The lock parameter makes callers hold a SessionLock for the write; this function does not take
// one itself.
Result<AccountStatus> write_session(AccountContext& context, const SessionLock& lock, const Session& session) {
  if (auto written = write_session_file(lock, context.session_file, session); !written) return Error{written.error()};
  return status_of(session);
}

// After a session was stored, with the session lock released.
void settle_new_session(AccountContext& context) {
  // The callback is optional, and an empty std::function would throw if called.
  if (context.wake_worker) context.wake_worker();
  context.state.sync_error.set(std::nullopt);
}

}  // namespace

Result<AccountStatus> store_session(AccountContext& context, const Session& session) {
  // The lambda's scope ends the lock before settle_new_session runs, so the woken worker does not
  // find it still held here.
  Result<AccountStatus> stored = [&] {
    const SessionLock lock;
    return write_session(context, lock, session);
  }();
  if (stored) settle_new_session(context);
  return stored;
}

void take_pending_sign_in(AccountState& state, const std::string& approval_id) {
  state.pending_sign_in.with([&](std::optional<PendingSignIn>& pending) {
    // The comparison and the reset share one lock. If a newer sign-in has replaced approval A with
    // B, finishing A leaves B in place.
    if (pending && pending->approval.id == approval_id) pending.reset();
  });
}

void cancel_browser_sign_in(AccountState& state) { state.pending_sign_in.set(std::nullopt); }

Result<SignInPrompt> start_browser_sign_in(AccountContext& context) {
  auto site = build_site_client(context.edition.service, context.edition.road);
  if (!site) return Error{site.error().display()};
  auto answer = send_site_request(*site, "approvals", json::Value{{"device_name", device_name()}});
  if (!answer) return Error{answer.error().display()};
  auto approval = read_approval_answer(site->host, *answer, core::now_ms());
  if (!approval) return Error{AuthError::unexpected().display()};
  // Built before the approval is moved into the slot. The approval's secret is left out of the
  // prompt and stays in the slot for polling.
  SignInPrompt prompt{approval->code, approval->approval_url, approval->interval_seconds, approval->expires_at_ms};
  context.state.pending_sign_in.set(PendingSignIn{std::move(*site), std::move(*approval)});
  return prompt;
}

Result<SignInProgress> poll_browser_sign_in(AccountContext& context) {
  // A copy, so the slot is not locked during the request and the approval stays valid here even
  // after the slot is emptied.
  const auto pending = context.state.pending_sign_in.get();
  if (!pending) return Error{"No sign-in is waiting. Start again."};
  const Approval& approval = pending->approval;
  // The expiry moment itself counts as expired: with an expiry of 5000, a poll at 4999 still asks
  // the site and one at 5000 does not.
  if (core::now_ms() >= approval.expires_at_ms) {
    take_pending_sign_in(context.state, approval.id);
    return Error{"That approval code has expired. Start again."};
  }
  auto answer = send_site_request(pending->site, "approvals/exchange",
                                  json::Value{{"id", approval.id}, {"secret", approval.secret}});
  // A failed request becomes the same kind of outcome as an error answer, so the branches below
  // treat both alike.
  TokenAnswer outcome = answer ? check_site_token_answer(pending->site, *answer) : TokenAnswer(answer.error());
  if (auto* session = std::get_if<Session>(&outcome)) {
    // Emptied before the store, so if writing the session fails the user has to start a new
    // sign-in.
    take_pending_sign_in(context.state, approval.id);
    auto stored = store_session(context, *session);
    if (!stored) return Error{stored.error()};
    return SignInProgress(std::move(*stored));
  }
  if (auto* error = std::get_if<AuthError>(&outcome)) {
    // A refusal is final and ends the sign-in; other errors leave the slot filled so that a later
    // poll can try again.
    if (error->kind == AuthError::Kind::Refused) {
      take_pending_sign_in(context.state, approval.id);
      return Error{error->display()};
    }
    core::log_debug(log_target, "still waiting on the browser; the site could not answer",
                    {{"error", error->display()}});
  }
  return SignInProgress();
}

Result<AccountStatus> refresh_session(AccountContext& context) {
  const auto session = read_session_file(context.session_file);
  // With no readable session there is nothing to refresh, and an empty status is a success, not an
  // error.
  if (!session) return AccountStatus{};
  auto site = build_site_client(session->credentials.host, context.edition.road);
  if (!site) return Error{site.error().display()};
  const std::string& started_with = session->credentials.token;
  auto answer = site_request(*site, "GET", "me", std::nullopt, started_with);
  AuthResult<Session> outcome = AuthError::unexpected();
  if (!answer) {
    outcome = answer.error();
  } else if (auto fresh = read_account_status(*answer, session->credentials)) {
    outcome = std::move(*fresh);
  }
  if (!outcome && outcome.error().kind != AuthError::Kind::Refused) {
    core::log_debug(log_target, "keeping the session; the site gave no answer to act on",
                    {{"error", outcome.error().display()}});
    return status_of(*session);
  }
  // Acts only on the session the refresh started from: a sign-out or a new
  // sign-in in the meantime stays as it is.
  bool wrote = false;
  Result<AccountStatus> stored = [&]() -> Result<AccountStatus> {
    const SessionLock lock;
    const auto now_stored = read_session_file(context.session_file);
    // If the refresh began with token A and the file now holds B, or no session, this is false and
    // the file is left alone.
    const bool unchanged = now_stored && now_stored->credentials.token == started_with;
    if (!outcome) {
      // A file that will not go reads as it did; the refusal is what the user learns.
      if (unchanged) static_cast<void>(remove_session(lock, context.session_file));
      return Error{outcome.error().display()};
    }
    // The fresh answer belongs to a session no longer stored, so it is dropped and the status of
    // what is stored now is returned.
    if (!unchanged) return status_of(now_stored);
    auto written = write_session(context, lock, *outcome);
    wrote = written.ok();
    return written;
  }();
  // Runs after the lambda has released the lock, and only if this call wrote the session.
  if (wrote) settle_new_session(context);
  return stored;
}

Result<AccountStatus> sign_out(AccountContext& context) {
  if (const auto session = read_session_file(context.session_file)) {
    // Whatever the site answers, or a host it would not take, the session goes.
    if (auto site = build_site_client(session->credentials.host, context.edition.road)) {
      static_cast<void>(site_request(*site, "POST", "logout", std::nullopt, session->credentials.token));
    }
  }
  {
    // Taken after the logout request, so the lock covers just the removal. If that fails, the
    // error is returned and the last sync failure is kept.
    const SessionLock lock;
    if (auto removed = remove_session(lock, context.session_file); !removed) return Error{removed.error()};
  }
  context.state.sync_error.set(std::nullopt);
  return AccountStatus{};
}

}  // namespace quesk::auth
