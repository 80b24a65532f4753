/*
 * Tidies the credentials and builds the sync status from values passed in, with no state of its
 * own.
 */
#include "offline_settings/offline_settings.h"

#include "core/unicode.h"

namespace quesk::offline_settings {

Credentials trim_host(Credentials credentials) {
  auto host = core::trim_white_space(credentials.host);
  // Slashes only: white space that their removal uncovers stays.
  while (host.ends_with('/')) host.remove_suffix(1);
  return {std::string(host), std::string(core::trim_white_space(credentials.token))};
}

SyncSettings sync_settings(const std::optional<std::string>& session_host,
                           std::optional<std::uint64_t> last_synced_at_ms, std::optional<std::string> last_error) {
  // `paired` follows the presence of a host, not its text: a session with an empty host still
  // counts as paired.
  return {session_host.value_or(""), session_host.has_value(), last_synced_at_ms, std::move(last_error)};
}

}  // namespace quesk::offline_settings
