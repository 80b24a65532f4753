/*
 * Carries commands to the document store. Each call opens the store under the application data
 * folder, passes the request to answer_route and turns the value or the error into a command
 * answer. The two public route calls differ only in one flag, which decides whether a route's
 * refusal gets the prefix.
 */
#include "library/store_commands.h"

#include "core/files.h"

namespace quesk::library {

Error store_refusal(std::string_view sentence) { return Error{std::string(refused_prefix) + std::string(sentence)}; }

Result<DocumentStore> open_repository(const std::filesystem::path& app_data) {
  return open_document_store(app_data / "local");
}

void add_pair(std::vector<QueryPair>& query, std::string key, const std::optional<std::string>& value) {
  // An empty text counts as no value, so the route sees the key as absent.
  if (value && !value->empty()) query.push_back({std::move(key), *value});
}

Result<std::filesystem::path> open_account_media(const std::filesystem::path& app_data, std::string_view asset) {
  const auto store = open_repository(app_data);
  if (!store) return Error{store.error()};
  return resolve_media_file(*store, asset);
}

namespace {

command::Answer answer_route_with(const std::filesystem::path& app_data, const RouteRequest& request,
                                  const json::Value& body, std::span<const LocalFile> files, bool behind_prefix) {
  const auto store = open_repository(app_data);
  // A store that does not open is reported without the prefix even when behind_prefix is set; only
  // errors of the route itself can get it.
  if (!store) return Error{store.error()};
  const auto answer = answer_route(*store, request, body, files);
  // A full disk is no refusal of the site's: it is told as it is.
  if (!answer) {
    // The failure is known only by how its text begins, so the layers below must pass that text on
    // with nothing put in front of it.
    const bool full_disk = answer.error().starts_with(core::no_space_opening);
    return behind_prefix && !full_disk ? store_refusal(answer.error()) : Error{answer.error()};
  }
  return command::answer_value(*answer);
}

}  // namespace

command::Answer answer_store_route(const std::filesystem::path& app_data, const RouteRequest& request,
                                   const json::Value& body, std::span<const LocalFile> files) {
  return answer_route_with(app_data, request, body, files, true);
}

command::Answer answer_local_route(const std::filesystem::path& app_data, const RouteRequest& request,
                                   const json::Value& body, std::span<const LocalFile> files) {
  return answer_route_with(app_data, request, body, files, false);
}

}  // namespace quesk::library
