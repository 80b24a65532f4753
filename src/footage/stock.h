#pragma once
// What stock footage and sounds share on the account road: how their files
// are named, and that fetches of one file take turns.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/http_client.h"
#include "core/result.h"

namespace quesk::footage {

// How the account service is reached; tests hand in their own roots, shorter
// time limits and smaller size limits.
struct Road {
  core::http::ClientOptions client{};
  std::chrono::milliseconds search_limit = std::chrono::seconds(20);
  std::chrono::milliseconds fetch_limit = std::chrono::seconds(300);
  std::uint64_t size_limit = 0;
};

// The id's ASCII letters and digits (at most 64) and the first 12 hex digits
// of the SHA-256 of the whole id, so that two ids never share a file.
std::string stock_file_stem(std::string_view id);

// How a search was answered: the status seen (none when no answer came), the
// body (nothing is read after a 401, which withdraws this machine) and how the
// request ended.
struct SearchAnswer {
  std::optional<long> status;
  std::string text;
  Result<core::http::Response> response;
};
SearchAnswer send_search(core::http::Client& client, const core::http::Request& request);

// Held while a stock file is fetched to `target`.
std::unique_lock<std::mutex> lock_target(const std::filesystem::path& target);

}  // namespace quesk::footage
