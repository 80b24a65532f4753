/*
 * Searches a remote sound catalogue and brings a chosen sound into a project. A search posts the
 * query with a bearer token and reads the JSON reply into records. A fetch streams the sound into
 * a side file while holding a lock on the final name, moves it into place, and passes it to media
 * preparation, which adds it to the project. The title and credit are written by a second project
 * update, so that step has to come after preparation. Size limit, time limits and client settings
 * for both paths come from the `road` argument.
 */
#include "sound/account.h"

#include <stdio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

#include "core/files.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "repository/project_store.h"
#include "source/intake.h"

namespace quesk::sound {

namespace fs = std::filesystem;
namespace http = core::http;

namespace {

constexpr const char* too_large_text = "That file is larger than a clip could need. Pick a smaller one.";
constexpr const char* not_fetched_text = "That sound could not be fetched: ";

bool succeeded(long status) { return status >= 200 && status <= 299; }

std::string status_text(long status) { return std::to_string(status) + " " + http::reason_phrase(status) + "."; }

struct SoundReply {
  std::vector<records::Sound> sounds;

  static const auto& record() {
    // Built on the first call and shared afterwards; a local static is initialised once even when
    // several threads arrive together.
    static const auto r = json::record<SoundReply>("SoundReply", json::field("sounds", &SoundReply::sounds));
    return r;
  }
};

// The sentence a refused search carries, when its body holds one.
std::optional<std::string> refusal_message(std::string_view body) {
  auto value = json::parse_value(core::valid_text(body));
  if (!value || !value->is_object()) return std::nullopt;
  const auto message = value->find("message");
  if (message == value->end() || !message->is_string()) return std::nullopt;
  const auto& text = message->get_ref<const std::string&>();
  // A blank message counts as none, so the caller falls back to the status sentence. A message
  // with content is returned untrimmed.
  if (core::trim_white_space(text).empty()) return std::nullopt;
  return text;
}

bool is_https(std::string_view download) {
  constexpr std::string_view scheme = "https://";
  if (download.size() <= scheme.size()) return false;
  const std::string lower = core::lowercase(std::string(download.substr(0, scheme.size())));
  const char first = download[scheme.size()];
  return lower == scheme && first != '/' && first != '?' && first != '#';
}

// Lets a unique_ptr own a C stream. The deleter runs only for a non-null pointer, so a failed open
// never reaches fclose.
struct CloseFile {
  void operator()(FILE* file) const { std::fclose(file); }
};

// Reads errno, so call it straight after the failing call, before another library call can
// overwrite it.
std::error_code last_error() { return {errno, std::system_category()}; }

http::Request sound_request(std::string url, std::chrono::milliseconds limit) {
  return {.url = std::move(url), .user_agent = user_agent, .total_timeout = limit};
}

}  // namespace

Result<std::vector<records::Sound>> search_sounds(const offline_settings::Credentials& credentials,
                                                  const std::string& query, const std::string& kind,
                                                  const footage::Road& road) {
  auto client = http::Client::create(road.client);
  if (!client) return Error{client.error()};
  http::Request request = sound_request(credentials.host + "/api/desktop/sounds", road.search_limit);
  request.method = "POST";
  request.headers = {{"Authorization", "Bearer " + credentials.token, true}};
  request.json_body = json::write_value(json::Value{{"kind", kind}, {"query", query}});
  auto [status, text, response] = footage::send_search(*client, request);
  // `status` may be empty here; an empty optional simply compares unequal to 401, so this test can
  // come before the check for no answer.
  if (status == 401) return Error{"This machine's access has been withdrawn; pair it again."};
  if (!status) return Error{"The site could not be reached: " + response.error()};
  if (!succeeded(*status)) {
    // A body cut short counts as empty.
    if (auto message = refusal_message(response ? text : std::string())) return Error{*message};
    return Error{"The site answered with " + status_text(*status)};
  }
  // The status can be a success while the body failed to arrive whole; stopping here keeps a
  // partial text from being parsed as a reply.
  if (!response) return Error{response.error()};
  auto reply = json::read_from_bytes<SoundReply>(text);
  if (!reply) return Error{http::decoding_error_text(reply.error())};
  return std::move(reply->sounds);
}

std::string sound_extension(std::string_view download) {
  std::string_view path = download;
  if (const auto scheme = path.find("://"); scheme != std::string_view::npos) {
    path.remove_prefix(scheme + 3);
    // With no slash after the host, find gives npos; the clamp empties the path instead of
    // removing past its end, which is undefined. A bare host thus yields "mp3" and its own dots
    // are not read as an extension.
    path.remove_prefix(std::min(path.find('/'), path.size()));
  }
  path = path.substr(0, path.find_first_of("?#"));
  if (path.ends_with('/')) path.remove_suffix(1);
  // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is the segment.
  const std::string_view segment = path.substr(path.rfind('/') + 1);
  const auto dot = segment.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "mp3";
  const std::string after = core::lowercase(std::string(segment.substr(dot + 1)));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> known = {{
      {"ogg", "ogg"},
      {"oga", "ogg"},
      {"opus", "ogg"},
      {"wav", "wav"},
      {"wave", "wav"},
      {"m4a", "m4a"},
      {"aac", "m4a"},
  }};
  for (const auto& [text, extension] : known)
    if (after == text) return std::string(extension);
  return after == "flac" ? "flac" : "mp3";
}

std::string sound_media_name(const records::Sound& sound) {
  return std::string(core::trim_white_space(sound.title)) + " \u2014 " +
         std::string(core::trim_white_space(sound.credit));
}

Result<records::ProjectMedia> update_project_for_sound(const fs::path& library_root, const core::Uuid& project_id,
                                                       records::ProjectMedia media, std::string name) {
  auto saved = repository::update_project(library_root, project_id, [&](records::Project& project) -> Status {
    const auto item = std::find_if(project.media.begin(), project.media.end(),
                                   [&](const records::ProjectMedia& known) { return known.id == media.id; });
    // An item that is no longer in the project is not an error: nothing is renamed and the
    // returned record still gets the name. The name is copied here because the record takes it by
    // move after the save.
    if (item != project.media.end()) item->name = name;
    return {};
  });
  if (!saved) return Error{saved.error()};
  media.name = std::move(name);
  return media;
}

Result<records::ProjectMedia> fetch_sound_into(jobs::JobContext& context, const core::Uuid& project_id,
                                               const records::Sound& sound, const fs::path& folder,
                                               const footage::Road& road) {
  if (!is_https(sound.download)) return Error{"That sound is not somewhere this app fetches from."};
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Error{"Nowhere to put the sound: " + core::display_os_error(error)};
  const fs::path target =
      folder / ("stock-sound-" + footage::stock_file_stem(sound.id) + "." + sound_extension(sound.download));
  const fs::path partial = core::side_file_of(target);
  // Fetches of the same sound into the same folder share one target and one side file, so the lock
  // is taken before the side file is opened and kept until the move is done.
  auto turn = footage::lock_target(target);

  auto client = http::Client::create(road.client);
  if (!client) return Error{client.error()};
  std::unique_ptr<FILE, CloseFile> file;
  std::optional<std::string> failure;
  std::uint64_t received = 0;
  http::Receiver receiver{[&](const http::Response& head) {
                            if (!succeeded(head.status)) return false;
                            // An early refusal by declared length. A missing length counts as 0
                            // and passes, leaving the running count below to enforce the limit.
                            if (head.content_length.value_or(0) > road.size_limit) {
                              failure = too_large_text;
                              return false;
                            }
                            // "w" empties a side file left by an earlier run, and "e" keeps the
                            // descriptor from being inherited by programs started meanwhile.
                            file.reset(std::fopen(partial.c_str(), "wbe"));
                            if (!file)
                              failure = "The sound could not be written: " + core::display_os_error(last_error());
                            return file != nullptr;
                          },
                          [&](std::string_view piece) {
                            // Counted before writing, so the piece that crosses the limit is never
                            // written. A body of exactly the limit is accepted.
                            received += piece.size();
                            if (received > road.size_limit) {
                              failure = too_large_text;
                            } else if (std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
                              failure = "The sound could not be written: " + core::display_os_error(last_error());
                            }
                            return !failure;
                          }};
  auto response = client->send(sound_request(sound.download, road.fetch_limit), &receiver);
  // A failure recorded by a callback is kept, since it names the cause more exactly than the
  // stopped transfer would.
  if (!failure && !response) failure = not_fetched_text + response.error();
  // Written bytes may still sit in the stream's buffer, so a full disk can first show here. It
  // must be checked before the file is moved into place.
  if (!failure && file && std::fflush(file.get()) != 0) {
    failure = "The sound could not be written: " + core::display_os_error(last_error());
  }
  // Remembered before the stream is closed, so that the cleanup removes the side file only when
  // this call opened it.
  const bool opened = file != nullptr;
  file.reset();
  if (failure) {
    if (opened) fs::remove(partial, error);
    return Error{*failure};
  }
  if (!succeeded(response->status)) {
    return Error{std::string(not_fetched_text) + "the library answered " + status_text(response->status)};
  }
  // `moved` is an error code, so unlike the results above it is true on failure.
  if (auto moved = core::move_into_place(partial, target); moved) {
    return Error{"The sound could not be saved: " + core::display_os_error(moved)};
  }
  // The finished file is in place, so the lock is not held through preparation.
  turn.unlock();
  auto media = source::prepare_media(context, target, sound.download, project_id);
  if (!media) return Error{media.error()};
  return update_project_for_sound(context.paths.library_root, project_id, std::move(*media), sound_media_name(sound));
}

}  // namespace quesk::sound
