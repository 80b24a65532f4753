#include "auth/commands.h"

namespace quesk::auth {

namespace {

using namespace command;
using enum RunMode;
using Context = NoContext;

// The account status of a signed-out user. This edition never writes a
// session for `session` to find.
struct SignedOutStatus {
  std::string host;
  std::optional<json::Value> account;
  std::optional<json::Value> entitlement;
  bool signed_in = false;

  static const auto& record() {
    using S = SignedOutStatus;
    static const auto r =
        json::record<S>("AccountStatus",  //
                        json::field("host", &S::host), json::field("account", &S::account),
                        json::field("entitlement", &S::entitlement), json::field("signed_in", &S::signed_in));
    return r;
  }
};

const std::vector<Command<Context>> table = {
    {"session",
     inline_call,
     {},
     page_type<SignedOutStatus>,
     [](Context&, const Args&) { return answer_record(SignedOutStatus{}); }},
    {"refresh_session", async, {}},
    {"start_browser_sign_in", async, {}},
    {"poll_browser_sign_in", async, {}},
    {"cancel_browser_sign_in", sync, {}},
    {"sign_out", async, {}},
    {"sync_now", async, {}},
};

}  // namespace

std::span<const command::Command<command::NoContext>> commands() { return table; }

}  // namespace quesk::auth
