/*
 * Maps the account commands' names to small handlers in one table, handed out as a span. A handler
 * calls a sign-in or session function with the caller's context, then turns the result into JSON
 * text or an Error carrying a sentence. The progress answer is put together by hand, so its page
 * type and its JSON have to be kept in step.
 */
#include "auth/commands.h"

namespace quesk::auth {

namespace {

using namespace command;
using enum RunMode;
using Context = CommandContext;

std::string sign_in_progress_type(json::TypeScript& types) {
  return R"({ status: "pending" } | { status: "signed-in"; session: )" + types.type<AccountStatus>() + " }";
}

Answer answer_progress(const Result<SignInProgress>& progress) {
  if (!progress) return Error{progress.error()};
  // A success that holds nothing is a normal answer, not an error: the sign-in is still pending.
  if (!*progress) return std::string(R"({"status":"pending"})");
  auto status = answer_record(**progress);
  if (!status) return status;
  // The session is already JSON text, so it goes in without quotes.
  return R"({"status":"signed-in","session":)" + *status + "}";
}

const std::vector<Command<Context>> table = {
    {"session",
     inline_call,
     {},
     page_type<AccountStatus>,
     [](Context& c, const Args&) { return answer_record(status_of(read_session_file(c.session_file))); }},
    {"refresh_session",
     async,
     {},
     page_type<AccountStatus>,
     [](Context& c, const Args&) -> Answer {
       if (!c.edition.account_sync) return Error{unavailable_text};
       return answer(refresh_session(c));
     }},
    {"start_browser_sign_in",
     async,
     {},
     page_type<SignInPrompt>,
     [](Context& c, const Args&) -> Answer {
       if (!c.edition.account_sync) return Error{unavailable_text};
       return answer(start_browser_sign_in(c));
     }},
    {"poll_browser_sign_in",
     async,
     {},
     sign_in_progress_type,
     [](Context& c, const Args&) -> Answer {
       if (!c.edition.account_sync) return Error{unavailable_text};
       return answer_progress(poll_browser_sign_in(c));
     }},
    {"cancel_browser_sign_in",
     sync,
     {},
     page_null,
     [](Context& c, const Args&) {
       cancel_browser_sign_in(c.state);
       return answer_null();
     }},
    {"sign_out", async, {}, page_type<AccountStatus>, [](Context& c, const Args&) { return answer(sign_out(c)); }},
};

}  // namespace

// Another file's static initialiser must not call this, since the table may not be built by then.
std::span<const command::Command<CommandContext>> commands() { return table; }

}  // namespace quesk::auth
