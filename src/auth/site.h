#pragma once
// The account site client: one HTTP client per site address, the sign-in and
// session routes under /api/desktop/, and every failure as one of seven kinds
// with its sentence. It keeps no state and decides nothing about the session.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "auth/session.h"
#include "core/http_client.h"
#include "core/json.h"
#include "core/result.h"

namespace quesk::auth {

inline constexpr const char* user_agent = "quesk-desktop/1.0.1";

// How the account service is reached. Tests hand in their own roots and a
// shorter limits; the program uses the built-in roots and these.
struct SiteRoad {
  core::http::ClientOptions client{};
  std::chrono::milliseconds site_limit = std::chrono::seconds(20);
  std::chrono::milliseconds sync_limit = std::chrono::seconds(30);
  // Clip uploads have no whole-request limit, but fail when no byte moves this long.
  std::chrono::milliseconds upload_stall_limit = std::chrono::seconds(60);
};

struct AuthError {
  enum class Kind { NotSiteAddress, Unreachable, Refused, TooManyAttempts, Unexpected, Status, NotRemembered };

  AuthError(Kind kind, std::string text = {}, std::uint16_t status = 0)
      : kind(kind), text(std::move(text)), status(status) {}

  Kind kind;
  std::string text;      // Unreachable, Refused, Unexpected, NotRemembered
  std::uint16_t status;  // Status

  static AuthError unexpected() { return {Kind::Unexpected, "the site answered with something this app cannot read"}; }
  std::string display() const;
};

std::string display_auth_error(const AuthError& error);

template <class T>
using AuthResult = Outcome<T, AuthError>;

// Copies share one client; its requests take turns.
struct AccountSite {
  struct SharedClient {
    explicit SharedClient(core::http::Client built) : client(std::move(built)) {}
    std::mutex turn;
    core::http::Client client;
  };

  std::string host;  // scheme, host and port; never ends in "/"
  std::shared_ptr<SharedClient> shared;
  std::chrono::milliseconds limit{20'000};
};

// Trims the host, checks that it is https (or http on this machine) and builds its client.
AuthResult<AccountSite> build_site_client(std::string_view host, const SiteRoad& road);

// Sends a request to <host>/api/desktop/<path>: POST with `body` when given,
// else `method` without a body; with the bearer token when given.
AuthResult<json::Value> site_request(const AccountSite& site, std::string_view method, std::string_view path,
                                     const std::optional<json::Value>& body, const std::optional<std::string>& token);

// POST of a JSON body to <host>/api/desktop/<path>, without a token.
AuthResult<json::Value> send_site_request(const AccountSite& site, std::string_view path, const json::Value& body);

// 2xx gives the body's value (null when it does not parse); 401, 403 and 422
// are refusals with the body's `message`; 429 is too many attempts.
AuthResult<json::Value> read_site_answer(const core::http::Response& response);

std::optional<std::string> string_member(const json::Value& value, std::string_view name);

struct Approval {
  std::string host;
  std::string id;
  std::string secret;  // never shown or logged
  std::string code;
  std::string approval_url;
  std::uint64_t interval_seconds = 2;
  std::uint64_t expires_at_ms = 0;
};

std::optional<Approval> read_approval_answer(const std::string& host, const json::Value& value, std::uint64_t now_ms);

std::optional<Session> read_account_status(const json::Value& value, const Credentials& credentials);

struct StillPending {};
using TokenAnswer = std::variant<StillPending, Session, AuthError>;

TokenAnswer check_site_token_answer(const AccountSite& site, const json::Value& value);

}  // namespace quesk::auth
