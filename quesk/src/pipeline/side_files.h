/*
 * Plain data types for what the pipeline learns and decides about a recording: words with their
 * times, loudness and pauses, picture measurements, faces, framing choices and the chosen moments.
 * Each pairs its fields with a record() that ties them to JSON member names, and a record may hold
 * types that have records of their own, so a whole document is read or written through its
 * outermost type. Those quoted names are the file format: changing one cuts the tie to files
 * already in a work folder. Two small functions beside them compare face boxes by width and
 * centre.
 */
#pragma once
// The analysis files a run leaves in its work folder, each declared once.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json_record.h"
#include "records/probe.h"

namespace quesk::pipeline {

using json::field;

struct Span {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  // A reversed span counts as empty. The times are unsigned, so a plain 5 - 8 would wrap round to
  // a huge length; 2000 to 3500 gives 1500.
  std::uint64_t length() const { return end > start ? end - start : 0; }
  // The description is built on the first call and shared by later ones. C++ makes other threads
  // wait while the first one builds it, so parallel readers need no lock of their own. The same
  // pattern serves the types below.
  static const auto& record() {
    static const auto r = json::record<Span>("Span", field("start", &Span::start), field("end", &Span::end));
    return r;
  }
};

// ---- transcript.json ----
struct Word {
  std::string text;
  std::uint64_t start = 0;  // source ms
  // When correct() merges a heard phrase into one word, that word keeps the start of the phrase's
  // first word and takes the end of its last.
  std::uint64_t end = 0;
  // The packaged recogniser clamps this to 0..1 and rounds it to hundredths, so 0.876 is stored as
  // 0.88.
  double confidence = 0;
  static const auto& record() {
    static const auto r = json::record<Word>("Word", field("text", &Word::text), field("start", &Word::start),
                                             field("end", &Word::end), field("confidence", &Word::confidence));
    return r;
  }
};

// segment_of() derives text and range from words: the texts joined by single spaces, and the time
// from the first word's start to the latest end. Code that edits words afterwards has to renew
// both, or they no longer agree.
struct Segment {
  std::string text;
  Span range;
  std::vector<Word> words;
  static const auto& record() {
    static const auto r = json::record<Segment>("Segment", field("text", &Segment::text),
                                                field("range", &Segment::range), field("words", &Segment::words));
    return r;
  }
};

struct Transcript {
  std::vector<Segment> segments;
  // The packaged recogniser reports "en" whatever it was given; with Whisper this is the language
  // its result names.
  std::string language;
  std::string recogniser;
  static const auto& record() {
    static const auto r = json::record<Transcript>("Transcript", field("segments", &Transcript::segments),
                                                   field("language", &Transcript::language),
                                                   field("recogniser", &Transcript::recogniser));
    return r;
  }
};

// ---- audio.json ----
struct Envelope {
  // Zero until filled, so code that divides a time by it to find a level must rule that out first.
  // With a window of 50, twenty levels make up one second.
  std::uint64_t window = 0;  // ms per level
  std::vector<double> levels_db;
  static const auto& record() {
    static const auto r = json::record<Envelope>("Envelope", field("window", &Envelope::window),
                                                 field("levels_db", &Envelope::levels_db));
    return r;
  }
};

struct Stretch {
  Span range;
  static const auto& record() {
    static const auto r = json::record<Stretch>("Stretch", field("range", &Stretch::range));
    return r;
  }
};

struct AudioAnalysis {
  Envelope envelope;
  // Must be in time order: fit_to_pauses() moves through the list only forwards beside the words,
  // and chunks() cuts at the last entry that fits. segments() takes the same list, so a change to
  // how silence is found also moves chunk and segment borders.
  std::vector<Stretch> silence;
  std::vector<Stretch> lively;
  double silence_threshold_db = 0;
  double speech_level_db = 0;
  // Which of the recording's sound tracks was heard, counted from 1.
  std::uint32_t sound_track = 1;
  std::uint32_t sound_tracks = 1;
  static const auto& record() {
    using A = AudioAnalysis;
    // The two track members fall back to 1, so a file without them reads as a recording whose only
    // sound track was heard.
    static const auto r = json::record<A>(
        "AudioAnalysis", field("envelope", &A::envelope), field("silence", &A::silence), field("lively", &A::lively),
        field("silence_threshold_db", &A::silence_threshold_db), field("speech_level_db", &A::speech_level_db),
        field("sound_track", &A::sound_track).or_value(1), field("sound_tracks", &A::sound_tracks).or_value(1));
    return r;
  }
};

// ---- media.json ----
struct VideoDescription {
  std::string rotation;
  // Size as stored, which can differ from the size as shown: a picture coded as 1920 by 1080 and
  // turned a quarter is 1080 by 1920 to the viewer.
  std::uint64_t coded_width = 0;
  std::uint64_t coded_height = 0;
  std::uint64_t width = 0;  // as shown
  std::uint64_t height = 0;
  // The two rates differ when the spacing of frames varies through a recording, so neither can
  // stand in for the other.
  records::FrameRate nominal_frame_rate;
  records::FrameRate average_frame_rate;
  std::string codec;
  static const auto& record() {
    using V = VideoDescription;
    static const auto r =
        json::record<V>("VideoDescription", field("rotation", &V::rotation), field("coded_width", &V::coded_width),
                        field("coded_height", &V::coded_height), field("width", &V::width), field("height", &V::height),
                        field("nominal_frame_rate", &V::nominal_frame_rate),
                        field("average_frame_rate", &V::average_frame_rate), field("codec", &V::codec));
    return r;
  }
};

// These levels lie on a 0..1 scale while those of Envelope are decibels, and each type carries its
// own window. An index into one list therefore need not mean the same time in the other.
struct Motion {
  std::uint64_t window = 0;    // ms per level
  std::vector<double> levels;  // 0..1 change between sampled frames
  static const auto& record() {
    static const auto r =
        json::record<Motion>("Motion", field("window", &Motion::window), field("levels", &Motion::levels));
    return r;
  }
};

struct MediaDescription {
  std::uint64_t duration_ms = 0;
  VideoDescription video;
  std::vector<std::uint64_t> scene_changes_ms;
  Motion motion;
  static const auto& record() {
    using M = MediaDescription;
    static const auto r =
        json::record<M>("MediaDescription", field("duration_ms", &M::duration_ms), field("video", &M::video),
                        field("scene_changes_ms", &M::scene_changes_ms), field("motion", &M::motion));
    return r;
  }
};

// ---- visual.json ----
struct Bounds {
  // x and y name the corner the box grows from, so x 0.2 with width 0.3 has its centre at 0.35.
  // Width is a share of the picture's width and height a share of its height: equal values are a
  // square only in a square picture.
  double x = 0, y = 0, width = 0, height = 0;  // fractions of the picture
  double centre_x() const { return x + width / 2; }
  double centre_y() const { return y + height / 2; }
  static const auto& record() {
    static const auto r = json::record<Bounds>("Bounds", field("x", &Bounds::x), field("y", &Bounds::y),
                                               field("width", &Bounds::width), field("height", &Bounds::height));
    return r;
  }
};

// Two sightings that may be one face: neither is less than half the other's
// width. A face half the size of another beside it is someone else, nearer or farther.
inline bool alike_in_size(double width, double other_width) {
  // The order of the arguments does not matter. Widths 0.25 and 0.5 pass, exactly half being
  // enough; 0.2 and 0.5 fail, as 0.2 is below 0.25.
  return std::min(width, other_width) >= 0.5 * std::max(width, other_width);
}

// The smaller box's centre lies inside the larger one: a whole head found
// around a face, which is the same person whatever the sizes.
inline bool one_around_the_other(const Bounds& a, const Bounds& b) {
  // Width alone decides which box is the larger, and on equal widths it is a, whose height then
  // sets the vertical limit.
  const Bounds& larger = a.width >= b.width ? a : b;
  const Bounds& smaller = a.width >= b.width ? b : a;
  // Both directions must hold, and a centre right on the edge is outside. Around a larger box
  // centred at 0.5 and 0.4 wide, the smaller centre has to lie between 0.3 and 0.7 across. A
  // larger box of no width holds nothing.
  return std::abs(smaller.centre_x() - larger.centre_x()) < larger.width / 2 &&
         std::abs(smaller.centre_y() - larger.centre_y()) < larger.height / 2;
}

struct SubjectPoint {
  std::uint64_t time = 0;
  Bounds bounds;
  double confidence = 0;
  bool carried = false;  // the face was not found here: the tracker followed its last box
  static const auto& record() {
    // A point without the carried member reads as false, that is, as a face really found at that
    // time.
    static const auto r = json::record<SubjectPoint>(
        "SubjectPoint", field("time", &SubjectPoint::time), field("bounds", &SubjectPoint::bounds),
        field("confidence", &SubjectPoint::confidence), field("carried", &SubjectPoint::carried).or_default());
    return r;
  }
};

struct Subject {
  std::uint64_t id = 0;
  std::string kind;
  std::vector<SubjectPoint> points;
  static const auto& record() {
    static const auto r = json::record<Subject>("Subject", field("id", &Subject::id), field("kind", &Subject::kind),
                                                field("points", &Subject::points));
    return r;
  }
};

struct Visual {
  std::vector<Subject> subjects;
  std::uint64_t sample_every_ms = 0;
  std::string detector;
  static const auto& record() {
    static const auto r =
        json::record<Visual>("Visual", field("subjects", &Visual::subjects),
                             field("sample_every_ms", &Visual::sample_every_ms), field("detector", &Visual::detector));
    return r;
  }
};

// ---- framing.json: the run's choices that framing a clip again takes ----
struct FramingChoices {
  std::string preset;
  bool pin_first_speaker = false;
  std::vector<std::string> allowed_layouts;  // empty: all
  static const auto& record() {
    static const auto r = json::record<FramingChoices>("FramingChoices", field("preset", &FramingChoices::preset),
                                                       field("pin_first_speaker", &FramingChoices::pin_first_speaker),
                                                       field("allowed_layouts", &FramingChoices::allowed_layouts));
    return r;
  }
};

// ---- selection.json: the moments chosen, before rendering ----
struct Contribution {
  std::string signal;
  double score = 0;
  static const auto& record() {
    static const auto r = json::record<Contribution>("Contribution", field("signal", &Contribution::signal),
                                                     field("score", &Contribution::score));
    return r;
  }
};

struct Moment {
  std::uint64_t rank = 0;
  Span span;
  // span is the moment's whole reach, while these are the parts of the recording that play.
  // words_in() goes by a list like this and takes a word when its middle lies inside a part, so a
  // word cut at its edge is either in or out, never halved.
  std::vector<Span> keep;  // what plays, in order
  double score = 0;
  std::string excerpt;
  std::vector<Contribution> contributions;
  std::vector<std::string> warnings;
  std::uint64_t removed_ms() const;
  static const auto& record() {
    static const auto r = json::record<Moment>(
        "Moment", field("rank", &Moment::rank), field("span", &Moment::span), field("keep", &Moment::keep),
        field("score", &Moment::score), field("excerpt", &Moment::excerpt),
        field("contributions", &Moment::contributions), field("warnings", &Moment::warnings));
    return r;
  }
};

struct Selection {
  std::vector<Moment> moments;
  bool scored_the_picture = false;
  std::string fewer_reason;  // why fewer moments came than asked for, "" when they did not
  static const auto& record() {
    // fewer_reason may be absent from the file and then reads as its default; the other two
    // members are given no such fallback.
    static const auto r = json::record<Selection>("Selection", field("moments", &Selection::moments),
                                                  field("scored_the_picture", &Selection::scored_the_picture),
                                                  field("fewer_reason", &Selection::fewer_reason).or_default());
    return r;
  }
};

}  // namespace quesk::pipeline
