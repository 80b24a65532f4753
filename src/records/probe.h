#pragma once
// The engine's answers to a `probe` run (what a source holds and why a run
// cannot use it) and to an `export` run (the files it exported).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "core/json_record.h"

namespace quesk::records {

// A frame rate as the container states it.
struct FrameRate {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 0;

  friend bool operator==(const FrameRate&, const FrameRate&) = default;

  // Frames per second; none for a rate that gives no positive number.
  std::optional<double> per_second() const;

  static const auto& record() {
    static const auto r = json::record<FrameRate>("FrameRate",  //
                                                  json::field("numerator", &FrameRate::numerator),
                                                  json::field("denominator", &FrameRate::denominator));
    return r;
  }
};

struct VideoStream {
  std::optional<FrameRate> nominal_frame_rate;
  std::optional<FrameRate> average_frame_rate;

  friend bool operator==(const VideoStream&, const VideoStream&) = default;

  static const auto& record() {
    using V = VideoStream;
    static const auto r = json::record<V>("VideoStream",  //
                                          json::field("nominal_frame_rate", &V::nominal_frame_rate).trailing(),
                                          json::field("average_frame_rate", &V::average_frame_rate).trailing());
    return r;
  }
};

struct MediaInfo {
  std::optional<std::uint64_t> duration;  // milliseconds
  std::optional<VideoStream> video;

  friend bool operator==(const MediaInfo&, const MediaInfo&) = default;

  // The average rate when the engine gives one, else the nominal one. An
  // unusable average is not replaced by the nominal rate: the engine measured
  // something odd, and guessing from the header would hide it.
  std::optional<double> frame_rate() const;

  static const auto& record() {
    static const auto r = json::record<MediaInfo>("MediaInfo",  //
                                                  json::field("duration", &MediaInfo::duration).trailing(),
                                                  json::field("video", &MediaInfo::video).trailing());
    return r;
  }
};

// One reason why a run cannot use a probed source. Read from an object tagged
// by `reason`; a reason the program does not know is `Other`, never an error,
// so that a newer engine's reasons still refuse the file.
struct Rejection {
  struct NoStreams {
    friend bool operator==(const NoStreams&, const NoStreams&) = default;
  };
  struct NoVideoStream {
    friend bool operator==(const NoVideoStream&, const NoVideoStream&) = default;
  };
  struct NoAudioStream {
    friend bool operator==(const NoAudioStream&, const NoAudioStream&) = default;
  };
  struct UnknownDuration {
    friend bool operator==(const UnknownDuration&, const UnknownDuration&) = default;
  };
  struct TooShort {
    std::uint64_t minimum_ms = 0;

    friend bool operator==(const TooShort&, const TooShort&) = default;

    static const auto& record() {
      static const auto r = json::record<TooShort>("variant Rejection::TooShort",  //
                                                   json::field("minimum_ms", &TooShort::minimum_ms));
      return r;
    }
  };
  struct ResolutionTooLow {
    std::uint32_t minimum_width = 0;
    std::uint32_t minimum_height = 0;

    friend bool operator==(const ResolutionTooLow&, const ResolutionTooLow&) = default;

    static const auto& record() {
      using R = ResolutionTooLow;
      static const auto r = json::record<R>("variant Rejection::ResolutionTooLow",  //
                                            json::field("minimum_width", &R::minimum_width),
                                            json::field("minimum_height", &R::minimum_height));
      return r;
    }
  };
  struct Other {
    friend bool operator==(const Other&, const Other&) = default;
  };

  using Kind =
      std::variant<NoStreams, NoVideoStream, NoAudioStream, UnknownDuration, TooShort, ResolutionTooLow, Other>;
  Kind kind;

  friend bool operator==(const Rejection&, const Rejection&) = default;
};

}  // namespace quesk::records

namespace quesk::json {

// Read only: the engine writes rejections, the program never does.
template <>
struct Codec<records::Rejection> {
  static void read(TextReader& reader, records::Rejection& out);
  static void read(const Value& value, records::Rejection& out);
};

}  // namespace quesk::json

namespace quesk::records {

struct Validation {
  std::vector<Rejection> rejections;  // in the engine's order; empty: the file can be used

  friend bool operator==(const Validation&, const Validation&) = default;

  static const auto& record() {
    static const auto r = json::record<Validation>("Validation",  //
                                                   json::field("rejections", &Validation::rejections).or_default());
    return r;
  }
};

// The whole answer of a `probe` run.
struct ProbeOutcome {
  MediaInfo media;
  Validation validation;

  friend bool operator==(const ProbeOutcome&, const ProbeOutcome&) = default;

  static const auto& record() {
    static const auto r = json::record<ProbeOutcome>("ProbeOutcome",  //
                                                     json::field("media", &ProbeOutcome::media).or_default(),
                                                     json::field("validation", &ProbeOutcome::validation).or_default());
    return r;
  }
};

// One file of an export; `encoded` false when a file made earlier was used again.
struct ExportedClip {
  std::uint64_t rank = 0;
  std::filesystem::path path;
  std::uint64_t bytes = 0;
  bool encoded = false;

  friend bool operator==(const ExportedClip&, const ExportedClip&) = default;

  static const auto& record() {
    static const auto r = json::record<ExportedClip>(
        "ExportedClip",  //
        json::field("rank", &ExportedClip::rank), json::field("path", &ExportedClip::path),
        json::field("bytes", &ExportedClip::bytes), json::field("encoded", &ExportedClip::encoded));
    return r;
  }
};

}  // namespace quesk::records
