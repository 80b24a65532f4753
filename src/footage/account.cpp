/*
 * Searches the stock library over HTTP and stores one chosen clip on disk, answering with a value
 * or an error text. Both calls build a client from the Road they are given, and its limits bound
 * the time they take and the bytes a fetch may hold. The search sends JSON and parses the reply.
 * The fetch gathers the body in memory, writes it to a side file and moves that into place, all
 * under the target's lock, so a file under the final name is a finished one.
 */
#include "footage/account.h"

#include <system_error>

#include "core/files.h"
#include "core/paths.h"
#include "core/unicode.h"

namespace quesk::footage {

namespace fs = std::filesystem;
namespace http = core::http;

namespace {

constexpr const char* too_large_text = "that file is larger than a clip could need. Pick a smaller one.";

std::string unreachable(std::string_view error) { return std::string(error) + " could not be reached"; }

bool succeeded(long status) { return status >= 200 && status <= 299; }

// A search's answer: a reply without `footage` lists none.
struct FootageReply {
  std::vector<records::Footage> footage;

  static const auto& record() {
    static const auto r =
        json::record<FootageReply>("FootageReply", json::field("footage", &FootageReply::footage).or_default());
    return r;
  }
};

}  // namespace

Result<std::vector<records::Footage>> search_footage(const offline_settings::Credentials& credentials,
                                                     const std::vector<std::string>& keywords,
                                                     std::optional<std::uint64_t> wanted_ms, const Road& road) {
  auto client = http::Client::create(road.client);
  if (!client) return Error{unreachable(client.error())};
  // The key is sent even when no length is wanted, with an empty value in its place.
  json::Value body = {{"keywords", keywords}, {"wanted_ms", wanted_ms ? json::Value(*wanted_ms) : json::Value()}};
  http::Request request{.method = "POST",
                        .url = credentials.host + "/api/desktop/footage",
                        .headers = {{"Authorization", "Bearer " + credentials.token, true}},
                        .json_body = json::write_value(body),
                        .total_timeout = road.search_limit};
  auto [status, text, response] = send_search(*client, request);
  // send_search breaks off at a 401 before the body, which may leave an error in `response`, so
  // the status is looked at first.
  if (status == 401) return Error{"this machine's access has been withdrawn; pair it again"};
  if (!response) {
    // The head arrived but the request still failed, as when a 500 is cut short: the site did
    // answer, so it is not called unreachable. A 200 cut short goes on to the next line.
    if (status && !succeeded(*status)) return Error{"the site refused the search"};
    return Error{unreachable(response.error())};
  }
  if (!succeeded(response->status)) return Error{core::valid_text(text)};
  auto reply = json::read_from_bytes<FootageReply>(text);
  if (!reply) return Error{unreachable(http::decoding_error_text(reply.error()))};
  return std::move(reply->footage);
}

Result<fs::path> fetch_footage_into(const fs::path& folder, const records::Footage& footage, const Road& road) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Error{"nowhere to put the footage: " + core::display_os_error(error)};
  const fs::path target = folder / ("stock-" + stock_file_stem(footage.id) + ".mp4");
  // Taken before the check below: a second fetch of the same clip waits here, then finds the
  // finished file and returns it without a download.
  const auto turn = lock_target(target);
  if (fs::is_regular_file(target, error)) return target;

  auto client = http::Client::create(road.client);
  if (!client) return Error{unreachable(client.error())};
  const http::Request request{.url = footage.download, .total_timeout = road.fetch_limit};
  bool too_large = false;
  std::string body;
  // The head callback turns away a status outside 200 to 299 and an announced length over the
  // limit. A missing length counts as 0 and passes, so the body callback counts too. With
  // `size_limit` at 0, the first non-empty piece ends the transfer.
  http::Receiver receiver{[&](const http::Response& head) {
                            if (!succeeded(head.status)) return false;
                            too_large = head.content_length.value_or(0) > road.size_limit;
                            return !too_large;
                          },
                          [&](std::string_view piece) {
                            // Checked before appending, so `body` stays within the limit: with a
                            // limit of 100 and 90 held, a piece of 10 is kept and one of 11 is
                            // not.
                            too_large = body.size() + piece.size() > road.size_limit;
                            if (!too_large) body += piece;
                            return !too_large;
                          }};
  auto response = client->send(request, &receiver);
  // Tested before `response`, because a transfer ended by a callback may come back as an error
  // that would hide the real cause.
  if (too_large) return Error{too_large_text};
  if (!response) return Error{unreachable(response.error())};
  if (!succeeded(response->status)) {
    return Error{"that footage could not be fetched: the library answered " + std::to_string(response->status) + " " +
                 response->reason};
  }
  // A write that fails halfway must leave nothing at `target`, since the check above would take it
  // for a finished clip.
  const fs::path partial = core::side_file_of(target);
  if (auto written = core::write_whole(partial, body); written) {
    return Error{"the footage could not be written: " + core::display_os_error(written)};
  }
  if (auto moved = core::move_into_place(partial, target); moved) {
    return Error{"the footage could not be saved: " + core::display_os_error(moved)};
  }
  return target;
}

}  // namespace quesk::footage
