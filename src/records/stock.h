#pragma once
// Stock footage and sounds as the account service describes them. Every
// member is required, an unknown one is skipped, and the array form is read too.

#include <cstdint>
#include <string>

#include "core/json_record.h"

namespace quesk::records {

struct Footage {
  std::string id;
  std::string preview;   // a picture of the item
  std::string download;  // the video file
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t duration_ms = 0;
  std::string credit;

  friend bool operator==(const Footage&, const Footage&) = default;

  static const auto& record() {
    static const auto r = json::record<Footage>(
        "Footage", json::field("id", &Footage::id), json::field("preview", &Footage::preview),
        json::field("download", &Footage::download), json::field("width", &Footage::width),
        json::field("height", &Footage::height), json::field("duration_ms", &Footage::duration_ms),
        json::field("credit", &Footage::credit));
    return r;
  }
};

struct Sound {
  std::string id;
  std::string title;
  std::string preview;   // a short listen
  std::string download;  // the audio file
  std::uint64_t duration_ms = 0;
  std::string credit;  // goes with the sound into the project

  friend bool operator==(const Sound&, const Sound&) = default;

  static const auto& record() {
    static const auto r =
        json::record<Sound>("Sound", json::field("id", &Sound::id), json::field("title", &Sound::title),
                            json::field("preview", &Sound::preview), json::field("download", &Sound::download),
                            json::field("duration_ms", &Sound::duration_ms), json::field("credit", &Sound::credit));
    return r;
  }
};

}  // namespace quesk::records
