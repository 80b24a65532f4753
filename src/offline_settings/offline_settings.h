#pragma once
// Storage settings: where projects, models, temporary files, exports and job
// folders live and how many threads a run may use, kept as the member
// `processing` of the preferences document; the start-up steps that act on
// them; the downloader's cookie choice; the account sync status.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/json_record.h"
#include "core/result.h"

namespace quesk::offline_settings {

// ---- the settings record ----------------------------------------------------------

namespace detail {

// Names the member in a read failure, so that a damaged record says which
// member is wrong even when the reader's own text does not.
template <class M, const char* Name>
struct NamedCodec {
  static void write(json::Writer& w, const M& v) { json::Codec<M>::write(w, v); }
  static void read(json::TextReader& r, M& v) {
    try {
      json::Codec<M>::read(r, v);
    } catch (const json::ReadError& error) {
      throw json::ReadError{named(error)};
    }
  }
  static void read(const json::Value& value, M& v) {
    try {
      json::Codec<M>::read(value, v);
    } catch (const json::ReadError& error) {
      throw json::ReadError{named(error)};
    }
  }
  static json::Value to_value(const M& v) { return json::Codec<M>::to_value(v); }

 private:
  static std::string named(const json::ReadError& error) { return "`" + std::string(Name) + "`: " + error.message; }
};

template <const char* Name, class Rec, class M>
auto named_field(M Rec::*member) {
  return json::field<NamedCodec<M, Name>>(Name, member);
}

inline constexpr char previous_projects_key[] = "previous_projects";
inline constexpr char workspace_key[] = "workspace";
inline constexpr char projects_key[] = "projects";
inline constexpr char cache_key[] = "cache";
inline constexpr char temp_key[] = "temp";
inline constexpr char exports_key[] = "exports";
inline constexpr char profile_key[] = "profile";
inline constexpr char custom_threads_key[] = "custom_threads";

}  // namespace detail

struct Settings {
  // The projects folder whose records the next start carries over; none when
  // no carry-over is pending.
  std::optional<std::filesystem::path> previous_projects;
  std::filesystem::path workspace;  // holds `jobs` and `sources`
  std::filesystem::path projects;
  std::filesystem::path cache;  // the models folder
  std::filesystem::path temp;   // TMPDIR of engine runs
  std::filesystem::path exports;
  std::string profile = "balanced";  // "eco", "balanced", "performance" or "custom"; stored as any text
  std::uint64_t custom_threads = 1;

  friend bool operator==(const Settings&, const Settings&) = default;

  // Every member but `previous_projects` must stand; the array form holds all eight.
  static const auto& record() {
    using S = Settings;
    using namespace detail;
    static const auto r = json::record<S>(
        "Settings",  //
        named_field<previous_projects_key>(&S::previous_projects), named_field<workspace_key>(&S::workspace),
        named_field<projects_key>(&S::projects), named_field<cache_key>(&S::cache), named_field<temp_key>(&S::temp),
        named_field<exports_key>(&S::exports), named_field<profile_key>(&S::profile),
        named_field<custom_threads_key>(&S::custom_threads));
    return r;
  }
};

// The record used while none is stored, its folders under the application data folder.
Settings default_settings(const std::filesystem::path& app_data);

// Reads the stored record from the preferences document in `local` under the
// application data folder; the defaults when the document or its `processing`
// member is missing or null. Nothing is written.
Result<Settings> load_settings(const std::filesystem::path& app_data);

// Start-up: when a carry-over is pending, saves every readable record of the
// previous projects folder into the projects folder, then stores the record
// with `previous_projects` cleared (cleared in `settings` too).
Status open_library(Settings& settings, const std::filesystem::path& app_data);

// The folders that the application state takes from the settings.
struct WorkFolders {
  std::filesystem::path models;
  std::filesystem::path jobs;
  std::filesystem::path sources;
};

// Start-up: creates the projects, models, temporary, exports, jobs and
// sources folders in this order and answers where the work folders are.
Result<WorkFolders> prepare_work_folders(const Settings& settings);

// The engine's thread count for the profile, given the logical processors
// the system reports; at least 1.
std::uint64_t thread_count(const Settings& settings, std::uint64_t logical_processors);
// The same with this machine's processor count.
std::uint64_t logical_cpu_count(const Settings& settings);

// ---- settings commands ----------------------------------------------------------------

// What a save is checked against: the running application's state.
struct SettingsInUse {
  std::filesystem::path app_data;
  std::filesystem::path projects;  // the projects folder held since start-up
  bool work_pending = false;       // a job runs or at least one waits
};

// `offline_settings`: the stored record, answered in declaration order.
inline Result<Settings> offline_settings(const std::filesystem::path& app_data) { return load_settings(app_data); }

// `offline_save_settings`: checks the profile and the five folders (each
// created and written to), checks that the records in use could be carried
// over to the new projects folder without replacing a different one, and
// stores the record with a carry-over pending from the projects folder in use
// (or the one already pending). Moves nothing; answers null.
Status offline_save_settings(const SettingsInUse& in_use, const Settings& wanted);

// ---- downloader cookies -------------------------------------------------------------------

struct DownloadPaths {
  std::filesystem::path settings;  // downloads.json
  std::filesystem::path cookies;   // cookies.txt, the program's copy of an imported file
};

DownloadPaths download_settings_paths(const std::filesystem::path& app_data);

struct DownloadSettings {
  std::optional<std::string> cookies_from_browser;  // a known browser, lower case
  std::optional<std::filesystem::path> cookies_file;

  friend bool operator==(const DownloadSettings&, const DownloadSettings&) = default;

  static const auto& record() {
    using D = DownloadSettings;
    static const auto r = json::record<D>("DownloadSettings",  //
                                          json::field("cookies_from_browser", &D::cookies_from_browser).trailing(),
                                          json::field("cookies_file", &D::cookies_file).trailing());
    return r;
  }
};

// The browser's name trimmed and lower-cased when the downloader can read its
// cookies; none for any other name.
std::optional<std::string> known_cookie_browser(std::string_view name);

// A missing or unreadable downloads.json reads as no cookies; never fails.
DownloadSettings load_download_settings(const std::filesystem::path& settings_file);

// `download_settings`.
inline DownloadSettings download_settings(const DownloadPaths& paths) { return load_download_settings(paths.settings); }

// `set_cookie_browser`: the browser named (none for null or blank), and no
// cookies file: an imported one is deleted.
Result<DownloadSettings> set_cookie_browser(const DownloadPaths& paths, const std::optional<std::string>& browser);

// `set_cookies_file`: keeps a copy of the chosen cookies.txt (readable by
// its owner only) and uses it instead of a browser.
Result<DownloadSettings> set_cookies_file(const DownloadPaths& paths, std::string_view chosen);

// ---- account sync status -----------------------------------------------------------------

struct Credentials {
  std::string host;
  std::string token;

  friend bool operator==(const Credentials&, const Credentials&) = default;

  static const auto& record() {
    static const auto r =
        json::record<Credentials>("Credentials",  //
                                  json::field("host", &Credentials::host), json::field("token", &Credentials::token));
    return r;
  }
};

// White space off both ends of the host and the token, and every trailing
// "/" off the host.
Credentials trim_host(Credentials credentials);

struct SyncSettings {
  std::string host;  // empty without a session
  bool paired = false;
  std::optional<std::uint64_t> last_synced_at_ms;
  std::optional<std::string> last_error;

  friend bool operator==(const SyncSettings&, const SyncSettings&) = default;

  static const auto& record() {
    using S = SyncSettings;
    static const auto r = json::record<S>("SyncSettings",  //
                                          json::field("host", &S::host), json::field("paired", &S::paired),
                                          json::field("last_synced_at_ms", &S::last_synced_at_ms),
                                          json::field("last_error", &S::last_error));
    return r;
  }
};

// `sync_settings`, from the host of the session read afresh from session.json
// (none without a readable session) and the last sync pass.
SyncSettings sync_settings(const std::optional<std::string>& session_host,
                           std::optional<std::uint64_t> last_synced_at_ms, std::optional<std::string> last_error);

}  // namespace quesk::offline_settings
