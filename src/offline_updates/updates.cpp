/*
 * Asks the update service for a newer release and, when wanted, downloads, verifies and keeps its
 * package. check_for_update fetches the document twice: the first answer gives the signed token,
 * the second the release itself, whose version, url and signature must equal the signed claims.
 * install then streams the package to a partial file, checks its minisign signature and its
 * SHA-256, and moves it to its final name. The update mark is taken briefly before the download
 * and again for the move; it is not held while the package comes in.
 */
#include "offline_updates/updates.h"

#include <unistd.h>

#include <regex>
#include <vector>

#include "core/crypto.h"
#include "core/files.h"
#include "offline_updates/minisign.h"
#include "offline_updates/signed_metadata.h"

namespace quesk::offline_updates {

namespace fs = std::filesystem;

namespace {

constexpr const char* not_set_up_text = "Updates are not set up in this build of QueskCut.";
constexpr const char* not_signed_text = "The update metadata was not signed.";
constexpr const char* release_changed_text = "The release changed during verification. Check for updates again.";
constexpr const char* checksum_text = "The update checksum did not match the signed metadata.";
constexpr const char* not_idle_text = "Finish or cancel active work before installing an update.";
constexpr auto request_timeout = std::chrono::seconds(30);

json::Value nothing_offered() { return json::Value{{"available", false}}; }

// What the release document says of the release for this platform.
struct Release {
  std::string version;
  std::string url;
  std::string signature;
};

// Null stands alike for a missing member, a member that is not a text and a value that is not an
// object. The pointer leads into object, so it lasts only while that stays alive and unchanged.
const json::Value* text_member(const json::Value& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto member = object.find(name);
  return member != object.end() && member->is_string() ? &*member : nullptr;
}

// `url` and `signature` directly, or under platforms["<platform>-<architecture>"].
Result<Release> read_release(const json::Value& document) {
  const auto* version = text_member(document, "version");
  if (!version) return Error{"The release document names no version."};
  const json::Value* target = &document;
  // A text url at the top level wins, and platforms is then not looked at. Either way url and
  // signature are read from the same target, so the two levels do not mix.
  if (!text_member(document, "url") && document.contains("platforms")) {
    const auto key = std::string(platform_name) + "-" + std::string(architecture_name);
    const auto& platforms = document["platforms"];
    if (!platforms.is_object() || !platforms.contains(key)) {
      return Error{"The release document offers nothing for " + key + "."};
    }
    target = &platforms[key];
  }
  const auto* url = text_member(*target, "url");
  const auto* signature = text_member(*target, "signature");
  if (!url || !signature) return Error{"The release document names no package and signature."};
  return Release{version->get<std::string>(), url->get<std::string>(), signature->get<std::string>()};
}

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;  // empty: a release, which ranks above its pre-releases
};

// The whole text must match: "v1.2.3" and "01.2.3" are refused. Build metadata after the plus is
// allowed but not captured, so "1.2.3+5" ranks the same as "1.2.3".
std::optional<SemanticVersion> read_version(std::string_view text) {
  static const std::regex form(
      R"((0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?)");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(text.begin(), text.end(), match, form)) return std::nullopt;
  return SemanticVersion{std::stoull(match[1]), std::stoull(match[2]), std::stoull(match[3]), match[4].str()};
}

std::vector<std::string> identifiers(const std::string& pre) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  // The bound is inclusive so that a text ending in a dot yields a last empty part. "rc.1" gives
  // "rc" and "1".
  while (from <= pre.size()) {
    const auto end = std::min(pre.find('.', from), pre.size());
    parts.push_back(pre.substr(from, end - from));
    from = end + 1;
  }
  return parts;
}

// Pre-release identifiers compared as semantic versions compare them: a
// release above its pre-releases, numbers by value and below words.
int compare_pre(const std::string& a, const std::string& b) {
  if (a == b) return 0;
  if (a.empty()) return 1;
  if (b.empty()) return -1;
  const auto x = identifiers(a);
  const auto y = identifiers(b);
  for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
    if (x[i] == y[i]) continue;
    const bool x_number = x[i].find_first_not_of("0123456789") == std::string::npos;
    const bool y_number = y[i].find_first_not_of("0123456789") == std::string::npos;
    // Comparing lengths ranks numbers without converting them, so a long one cannot overflow: for
    // "rc.9" against "rc.10", 1 digit is less than 2. Equal lengths fall through to the text
    // comparison, which orders digits the same way.
    if (x_number && y_number && x[i].size() != y[i].size()) return x[i].size() < y[i].size() ? -1 : 1;
    if (x_number != y_number) return x_number ? -1 : 1;
    return x[i] < y[i] ? -1 : 1;
  }
  // The shared parts are all equal here, so the text with fewer parts ranks lower: "rc" before
  // "rc.1". The counts do differ, since equal texts returned at the top.
  return x.size() < y.size() ? -1 : 1;
}

// The kept package's name: the address's last segment when it is a plain file name.
std::string package_name(std::string_view url, std::string_view version) {
  // The query and fragment go first, as they may hold slashes of their own. Without a slash rfind
  // gives npos, and npos + 1 is 0, so the whole path is the segment.
  auto path = url.substr(0, url.find_first_of("?#"));
  const auto segment = std::string(path.substr(path.rfind('/') + 1));
  static const std::regex plain("[A-Za-z0-9][A-Za-z0-9._+-]{0,127}");
  // The name becomes a path in the updates folder. The pattern allows no slash and wants a letter
  // or digit in front, which keeps out "..", hidden names and the empty segment of an address
  // ending in a slash.
  if (std::regex_match(segment, plain)) return segment;
  return "queskcut-offline-" + std::string(version);
}

Result<json::Value> fetch_document(core::http::Client& client, const std::string& url) {
  auto answer =
      client.send({.url = url, .reach = core::http::Reach::https_or_loopback, .total_timeout = request_timeout});
  if (!answer) return Error{answer.error()};
  // No content becomes a JSON null, which check_for_update takes as nothing offered and not as an
  // error.
  if (answer->status == 204) return json::Value();
  if (answer->failed()) return Error{core::http::status_error_text(answer->status, url)};
  return core::http::json_body(*answer);
}

// The package streamed into "<name>.partial" with both digests taken on the way.
struct Download {
  fs::path partial;
  std::string sha256;
  // Raw digest bytes, the form verify_minisign takes as the message; sha256 is lower-case hex for
  // the comparison with the claim.
  std::string blake2b512;
};

Result<Download> download_package(core::http::Client& client, const UpdateSettings& settings, const Release& release,
                                  const fs::path& partial) {
  if (auto made = core::create_folders(settings.updates_dir); !made) return Error{made.error()};
  core::OutputFile file;
  core::Sha256 sha256;
  core::Blake2b512 blake2b512;
  // The receiver's callbacks can only answer false to stop, so they leave the reason here for
  // after the call.
  std::optional<std::string> failure;
  const auto file_failure = [&](std::error_code error) {
    failure = "The update could not be written in " + settings.updates_dir.string() + ": " + error.message();
    return false;
  };
  core::http::Receiver receiver{[&](const core::http::Response& head) {
                                  // A failed status stops before the file is opened, so an error
                                  // page does not land in the partial file.
                                  if (head.failed()) {
                                    failure = "Download request failed with status: " + std::to_string(head.status) +
                                              " " + head.reason;
                                    return false;
                                  }
                                  if (const auto error = core::OutputFile::open(partial, false, file)) {
                                    return file_failure(error);
                                  }
                                  return true;
                                },
                                [&](std::string_view piece) {
                                  // The digests take a piece only after it was written, so they
                                  // describe the file's content without reading it back.
                                  if (const auto error = file.write(piece)) return file_failure(error);
                                  sha256.update(piece);
                                  blake2b512.update(piece);
                                  return true;
                                }};
  auto answer = client.send(
      {.url = release.url, .reach = core::http::Reach::https_or_loopback, .stall_limit = settings.stall_limit},
      &receiver);
  // Looked at before the answer: a callback that stopped the transfer knows the exact reason, and
  // the client's own error would hide it.
  if (failure) return Error{*failure};
  if (!answer) return Error{answer.error()};
  // Finishing can fail too, and such a file must not go on to verification.
  if (const auto error = file.finish()) {
    file_failure(error);
    return Error{*failure};
  }
  const auto blake = blake2b512.finish();
  return Download{partial, core::lower_hex(sha256.finish()), std::string(blake.begin(), blake.end())};
}

Status verify_package(const UpdateSettings& settings, const Release& release, const Download& download) {
  auto key = read_minisign_key(settings.updater_key);
  if (!key) return Error{key.error()};
  auto signature = read_minisign_signature(release.signature);
  if (!signature) return Error{signature.error()};
  // The legacy form signs the bytes themselves, so they are read back whole.
  std::string whole;
  if (!signature->prehashed) {
    if (const auto error = core::read_whole(download.partial, whole)) return Error{error.message()};
  }
  return verify_minisign(*key, *signature, {whole, download.blake2b512});
}

// Every other kept package: only the newest verified one stays.
void remove_older_packages(const fs::path& updates_dir, const fs::path& kept) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(updates_dir, error)) {
    // Both paths are built from the same updates_dir, so comparing them finds the kept one. Other
    // regular files go, partial ones included; folders stay, and a failed removal does not stop
    // the loop.
    if (entry.path() != kept && entry.is_regular_file()) fs::remove(entry.path(), error);
  }
}

// Releasing the guard clears the update mark and wakes the job worker.
Status begin_update(jobs::JobContext& jobs, std::optional<jobs::WorkGuard>& guard) {
  auto mark = jobs.gate->refuse_update_while_busy();
  if (!mark) return Error{mark.error()};
  // The guard belongs to the caller: the mark lasts until that optional is reset or leaves its
  // scope.
  guard.emplace(std::move(*mark).wake_worker_on_release(jobs.queue.wake_channel()));
  return {};
}

Result<json::Value> install(const UpdateSettings& settings, jobs::JobContext& jobs, core::http::Client& client,
                            const Release& release, const json::Value& claims, json::Value answer) {
  {
    // A refused installation costs no download.
    std::optional<jobs::WorkGuard> pre_check;
    // The guard ends with this block, so this is only an early test and the mark is free again
    // before the download.
    if (auto begun = begin_update(jobs, pre_check); !begun) return Error{begun.error()};
  }
  if (auto idle = require_idle_for_update(jobs.queue); !idle) return Error{idle.error()};
  if (!core::http::reachable(release.url, core::http::Reach::https_or_loopback)) {
    return Error{"The update package address " + release.url + " is not an https address."};
  }

  const auto name = package_name(release.url, release.version);
  const auto kept = settings.updates_dir / name;
  const auto partial = settings.updates_dir / (name + ".partial");
  // From the download on, each failure has to go through discard, or the partial file would stay
  // behind. The result of unlink is ignored because the download may have failed before the file
  // was made.
  const auto discard = [&partial](Error error) -> Result<json::Value> {
    ::unlink(partial.c_str());
    return error;
  };
  auto download = download_package(client, settings, release, partial);
  if (!download) return discard(Error{download.error()});
  if (auto verified = verify_package(settings, release, *download); !verified) {
    return discard(Error{verified.error()});
  }
  // The claim ties these bytes to the signed token, apart from the package's own signature. A
  // missing claim counts as a mismatch, and the texts compare exactly, so the claim must be
  // lower-case hex.
  if (!text_member(claims, "sha256") || claims["sha256"].get<std::string>() != download->sha256) {
    return discard(Error{checksum_text});
  }

  std::optional<jobs::WorkGuard> update_mark;
  // Work may have begun during the download, so both tests are repeated. The mark is taken before
  // the queue is looked at and stays held through the move and the clean-up.
  if (auto begun = begin_update(jobs, update_mark); !begun) return discard(Error{begun.error()});
  if (auto idle = require_idle_for_update(jobs.queue); !idle) return discard(Error{idle.error()});
  if (const auto error = core::move_into_place(partial, kept)) {
    return discard(Error{"The update could not be kept in " + settings.updates_dir.string() + ": " + error.message()});
  }
  // This follows the move, so a failed move leaves the earlier package in place.
  remove_older_packages(settings.updates_dir, kept);
  update_mark.reset();
  jobs.queue.wake_worker();

  // Set only when the package has its final name; the answer came in with installed false.
  answer["installed"] = true;
  answer["package"] = kept.string();
  return answer;
}

}  // namespace

std::string build_update_url(std::string_view origin, std::string_view edition, std::string_view platform,
                             std::string_view architecture, std::string_view version) {
  // The parts are joined without escaping or slash clean-up, so an origin ending in a slash would
  // give a double one.
  std::string url(origin);
  for (const auto part : {std::string_view("/api/v1/updates/"), edition, std::string_view("/"), platform,
                          std::string_view("/"), architecture, std::string_view("/"), version}) {
    url += part;
  }
  return url;
}

Status require_idle_for_update(jobs::JobQueue& queue) {
  if (queue.running()) return Error{not_idle_text};
  if (queue.has_processes()) return Error{not_idle_text};
  return {};
}

std::optional<bool> is_newer_version(std::string_view version, std::string_view running) {
  const auto a = read_version(version);
  const auto b = read_version(running);
  if (!a || !b) return std::nullopt;
  if (a->major != b->major) return a->major > b->major;
  if (a->minor != b->minor) return a->minor > b->minor;
  if (a->patch != b->patch) return a->patch > b->patch;
  // With equal numbers the pre-release decides: "1.2.0" against a running "1.2.0-rc.1" gives 1 and
  // is newer, while the same version gives 0 and is not.
  return compare_pre(a->pre, b->pre) > 0;
}

Result<json::Value> check_for_update(const UpdateSettings& settings, jobs::JobContext& jobs, bool install_it) {
  if (settings.origin.empty()) {
    // Asking to install without an origin is an error; a mere check gets an answer with set_up
    // false.
    if (install_it) return Error{not_set_up_text};
    return json::Value{{"available", false}, {"set_up", false}};
  }
  const auto url = build_update_url(settings.origin, edition, platform_name, architecture_name, settings.version);
  auto client = core::http::Client::create(settings.client);
  if (!client) return Error{client.error()};

  auto document = fetch_document(*client, url);
  if (!document) return Error{document.error()};
  if (document->is_null()) return nothing_offered();
  const auto* token = text_member(*document, "signed_metadata");
  if (!token) return Error{not_signed_text};

  auto keys = parse_release_key_map(settings.release_keys);
  if (!keys) return Error{keys.error()};
  auto claims = verify_signed_token(token->get_ref<const std::string&>(), *keys);
  if (!claims) return Error{token_error_text(claims.error())};
  // This comes before the second fetch, so an expired token or one for another target ends the
  // check here.
  if (!claims_name_this_build(*claims, platform_name, architecture_name, settings.now_ms())) {
    return Error{target_refused_text};
  }

  // The updater reads the release document at the same address itself.
  auto release_document = fetch_document(*client, url);
  if (!release_document) return Error{release_document.error()};
  if (release_document->is_null()) return nothing_offered();
  // This document is not covered by the token's signature, so the values taken from it are
  // compared with the claims below before they are used for a download.
  auto release = read_release(*release_document);
  if (!release) return Error{release.error()};
  const auto newer = is_newer_version(release->version, settings.version);
  if (!newer) return Error{"The release version " + release->version + " could not be read."};
  if (!*newer) return nothing_offered();

  // These three decide what is fetched and how it is verified, so each has to equal its signed
  // claim. A missing claim counts as a change.
  for (const auto& [claim, value] : {std::pair<const char*, const std::string*>{"version", &release->version},
                                     {"url", &release->url},
                                     {"signature", &release->signature}}) {
    const auto* claimed = text_member(*claims, claim);
    if (!claimed || claimed->get_ref<const std::string&>() != *value) return Error{release_changed_text};
  }

  const auto notes = release_notes(*claims);
  // Empty notes become a JSON null, so a reader of the answer need not test for an empty text.
  json::Value answer{{"available", true},
                     {"installed", false},
                     {"notes", notes.empty() ? json::Value() : json::Value(notes)},
                     {"version", release->version}};
  if (!install_it) return answer;
  return install(settings, jobs, *client, *release, *claims, std::move(answer));
}

}  // namespace quesk::offline_updates
