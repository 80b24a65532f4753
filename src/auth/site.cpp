/*
 * Talks to the account site and turns its JSON into typed values. An address passes
 * build_site_client once; site_request then sends through the client made there and leaves the
 * verdict on the response to read_site_answer. The JSON that comes back is read by
 * read_approval_answer, read_account_status or check_site_token_answer, which refuse an answer
 * lacking an identifying field but let plan figures fall back to defaults.
 */
#include "auth/site.h"

#include <algorithm>

#include "core/clock.h"
#include "core/unicode.h"

namespace quesk::auth {

namespace http = core::http;

namespace {

bool succeeded(long status) { return status >= 200 && status <= 299; }

bool has_site_scheme(std::string_view text) { return text.starts_with("http://") || text.starts_with("https://"); }

// A non-negative JSON integer.
std::optional<std::uint64_t> whole_number(const json::Value& value) {
  // A number stored as signed still counts when it is not below zero; -1, 2.5 and a quoted "30"
  // give none.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

// A missing, mistyped or too large count reads as 0 and does not fail the whole status: 4294967296
// gives 0, neither cut to 32 bits nor clamped.
std::uint32_t count_member(const json::Value& subscription, const char* name) {
  const auto it = subscription.find(name);
  if (it == subscription.end()) return 0;
  const auto count = whole_number(*it);
  return count && *count <= UINT32_MAX ? static_cast<std::uint32_t>(*count) : 0;
}

// Compares against the room left below the maximum, because a + b would already have wrapped by
// the time it could be tested.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
std::uint64_t saturating_times_1000(std::uint64_t a) { return a > UINT64_MAX / 1000 ? UINT64_MAX : a * 1000; }

}  // namespace

std::string AuthError::display() const {
  switch (kind) {
    case Kind::NotSiteAddress:
      return "that does not look like a QueskCut address";
    case Kind::Unreachable:
      return text + " could not be reached";
    case Kind::TooManyAttempts:
      return "too many attempts just now. Wait a minute and try again.";
    case Kind::Status:
      return "the site answered with " + std::to_string(status);
    case Kind::NotRemembered:
      return "this machine could not remember the sign-in: " + text;
    // These two kinds carry their whole sentence in `text`, so they leave the switch and return it
    // as it is.
    case Kind::Refused:
    case Kind::Unexpected:
      break;
  }
  return text;
}

std::string display_auth_error(const AuthError& error) { return error.display(); }

AuthResult<AccountSite> build_site_client(std::string_view host, const SiteRoad& road) {
  std::string_view trimmed = core::trim_white_space(host);
  while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  if (trimmed.size() < 7 || !has_site_scheme(trimmed)) return AuthError{AuthError::Kind::NotSiteAddress};
  // A token never crosses a network unencrypted: plain http only to this machine.
  if (trimmed.starts_with("http://") && !http::reachable(trimmed, http::Reach::https_or_loopback)) {
    return AuthError{AuthError::Kind::NotSiteAddress};
  }
  auto client = http::Client::create(road.client);
  if (!client) return AuthError{AuthError::Kind::Unreachable, client.error()};
  // The mutex can be neither copied nor moved, so it lives with the client behind a shared
  // pointer; that keeps AccountSite itself copyable.
  auto shared = std::make_shared<AccountSite::SharedClient>(std::move(*client));
  return AccountSite{std::string(trimmed), std::move(shared), road.site_limit};
}

AuthResult<json::Value> site_request(const AccountSite& site, std::string_view method, std::string_view path,
                                     const std::optional<json::Value>& body, const std::optional<std::string>& token) {
  // `path` must come without a leading slash, since the prefix already ends in one.
  http::Request request{.method = std::string(method),
                        .url = site.host + "/api/desktop/" + std::string(path),
                        .reach = http::Reach::https_or_loopback,
                        .user_agent = user_agent,
                        .accept = "application/json",
                        .total_timeout = site.limit};
  if (token) request.headers.push_back({"authorization", "Bearer " + *token, true});
  if (body) request.json_body = json::write_value(*body);
  // Once the status has arrived, a body cut off (by the limit too) reads as empty.
  std::optional<http::Response> head;
  std::string arrived;
  // The first callback's parameter hides the outer string `arrived`: there the name means the
  // response head, while in the second callback it is the body collected so far.
  http::Receiver receiver{[&](const http::Response& arrived) {
                            head = arrived;
                            return true;
                          },
                          [&](std::string_view piece) {
                            arrived += piece;
                            return true;
                          }};
  // The lambda limits the lock to the send, so parsing the answer does not hold up other requests
  // on the same client.
  const auto sent = [&] {
    const std::lock_guard turn(site.shared->turn);
    return site.shared->client.send(request, &receiver);
  }();
  // Only a missing head counts as unreachable. If the send fails after the head came, the partial
  // body is dropped but the status still decides: a 429 cut short remains TooManyAttempts, and a
  // 200 cut short gives a null value, which the readers below reject.
  if (!head) return AuthError{AuthError::Kind::Unreachable, sent ? std::string("no answer") : sent.error()};
  if (sent) head->body = std::move(arrived);
  return read_site_answer(*head);
}

AuthResult<json::Value> send_site_request(const AccountSite& site, std::string_view path, const json::Value& body) {
  return site_request(site, "POST", path, body, std::nullopt);
}

AuthResult<json::Value> read_site_answer(const http::Response& response) {
  auto parsed = json::parse_value(response.body);
  // A body that does not parse becomes null instead of an error, so a 401 with an HTML page is
  // still a refusal, with the fallback sentence.
  json::Value value = parsed ? std::move(*parsed) : json::Value();
  if (succeeded(response.status)) return value;
  switch (response.status) {
    case 401:
    case 403:
    case 422:
      return AuthError{AuthError::Kind::Refused, string_member(value, "message").value_or("that was refused")};
    case 429:
      return AuthError{AuthError::Kind::TooManyAttempts};
    default:
      return AuthError{AuthError::Kind::Status, {}, static_cast<std::uint16_t>(response.status)};
  }
}

std::optional<std::string> string_member(const json::Value& value, std::string_view name) {
  // Lets callers pass any value, including the null that stands for an unreadable body.
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find(name);
  if (it == value.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<Approval> read_approval_answer(const std::string& host, const json::Value& value, std::uint64_t now_ms) {
  if (!value.is_object()) return std::nullopt;
  // The address comes from the site's answer, so one with another scheme, such as file:, voids the
  // whole approval.
  auto approval_url = string_member(value, "approval_url");
  if (!approval_url || approval_url->size() < 7 || !has_site_scheme(*approval_url)) return std::nullopt;
  // The contains test must come first: on a const value, operator[] with an absent key is
  // undefined behaviour.
  const auto expires_in = value.contains("expires_in") ? whole_number(value["expires_in"]) : std::nullopt;
  const auto interval = value.contains("interval") ? whole_number(value["interval"]) : std::nullopt;
  if (!expires_in || !interval) return std::nullopt;
  auto id = string_member(value, "id");
  auto secret = string_member(value, "secret");
  auto code = string_member(value, "code");
  if (!id || !secret || !code) return std::nullopt;
  // The interval is held within 2 to 30 seconds, so 0 becomes 2 and 120 becomes 30. The lifetime
  // turns into an absolute time: expires_in 600 at now_ms 1000000 gives 1600000. A huge lifetime
  // stops at the maximum instead of wrapping into the past.
  return Approval{host,
                  std::move(*id),
                  std::move(*secret),
                  std::move(*code),
                  std::move(*approval_url),
                  std::clamp<std::uint64_t>(*interval, 2, 30),
                  saturating_add(now_ms, saturating_times_1000(*expires_in))};
}

std::optional<Session> read_account_status(const json::Value& value, const Credentials& credentials) {
  // The subscription key must be present, but its value may be null; the entitlement then keeps
  // its defaults, with status "none" and active false.
  if (!value.is_object() || !value.contains("account") || !value.contains("subscription")) return std::nullopt;
  const json::Value& account = value["account"];
  auto name = string_member(account, "name");
  auto email = string_member(account, "email");
  if (!name || !email) return std::nullopt;
  const json::Value& subscription = value["subscription"];
  Entitlement entitlement;
  if (subscription.is_object()) {
    entitlement.status = string_member(subscription, "status").value_or("none");
    entitlement.plan = string_member(subscription, "plan");
    const auto active = subscription.find("active");
    // Only a JSON true counts as active; 1 or "true" reads as false.
    entitlement.active = active != subscription.end() && active->is_boolean() && active->get<bool>();
    entitlement.balance = count_member(subscription, "balance");
    entitlement.reserved = count_member(subscription, "reserved");
    entitlement.available = count_member(subscription, "available");
    entitlement.used_this_cycle = count_member(subscription, "used_this_cycle");
    entitlement.allocation = count_member(subscription, "allocation");
  }
  // Set even when there is no subscription, as it dates the check and not the plan.
  entitlement.checked_at_ms = core::now_ms();
  return Session{credentials, {std::move(*name), std::move(*email)}, std::move(entitlement)};
}

TokenAnswer check_site_token_answer(const AccountSite& site, const json::Value& value) {
  // A missing status is an empty optional, which equals neither text below and so ends as
  // unexpected.
  const auto status = string_member(value, "status");
  if (status == "pending") return StillPending{};
  if (status != "approved") return AuthError::unexpected();
  auto token = string_member(value, "token");
  if (!token) return AuthError{AuthError::Kind::Unexpected, "the site did not hand back a token"};
  // An approved answer has to carry the account and subscription beside the token in the same
  // object; without them the token is discarded and no session results.
  auto session = read_account_status(value, offline_settings::trim_host({site.host, std::move(*token)}));
  if (!session) return AuthError::unexpected();
  return std::move(*session);
}

}  // namespace quesk::auth
