/*
 * Gives stock files their names, makes fetches of one file take turns, and runs a search while
 * noting its status.
 */
#include "footage/stock.h"

#include <map>
#include <memory>

#include "core/crypto.h"
#include "engine/pipeline_args.h"

namespace quesk::footage {

std::string stock_file_stem(std::string_view id) {
  // The hash takes in the whole id: "a/b" and "ab" share the readable part but differ in the hash.
  core::Sha256 digest;
  digest.update(id);
  return engine::safe_file_stem(id) + "-" + core::lower_hex(digest.finish()).substr(0, 12);
}

std::unique_lock<std::mutex> lock_target(const std::filesystem::path& target) {
  static std::mutex guard;
  // Entries stay: a mutex per file ever fetched costs little.
  static std::map<std::filesystem::path, std::unique_ptr<std::mutex>> locks;
  // `guard` covers the map alone and is released before the wait below; held longer, one slow
  // fetch would block the others.
  std::mutex* lock = nullptr;
  {
    const std::lock_guard hold(guard);
    // Spellings such as a/./b and a/b get one mutex; links are not resolved.
    auto& slot = locks[target.lexically_normal()];
    if (!slot) slot = std::make_unique<std::mutex>();
    lock = slot.get();
  }
  return std::unique_lock(*lock);
}

SearchAnswer send_search(core::http::Client& client, const core::http::Request& request) {
  std::optional<long> status;
  std::string text;
  core::http::Receiver receiver{[&](const core::http::Response& head) {
                                  // Kept apart from the response, which can still fail after the
                                  // head was seen.
                                  status = head.status;
                                  return head.status != 401;
                                },
                                [&](std::string_view piece) {
                                  text += piece;
                                  return true;
                                }};
  auto response = client.send(request, &receiver);
  return {status, std::move(text), std::move(response)};
}

}  // namespace quesk::footage
