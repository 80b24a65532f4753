// Faces on sampled frames, in parallel, linked into subjects through time.

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <opencv2/core/utility.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "follow/target_track.h"
#include "pipeline/analysis.h"
#include "runtime/failure.h"
#include "runtime/models.h"
#include "runtime/report.h"

namespace quesk::pipeline {
namespace {

constexpr std::uint64_t link_gap_ms = 1500;
constexpr double finding_share = 0.8;  // of the stage's progress; joining the faces found takes the rest

struct Detection {
  cv::Rect2d box;  // fractions of the picture
  double confidence;
};

// One detector per worker: neither kind may be shared between threads.
class Detector {
 public:
  virtual ~Detector() = default;
  virtual std::vector<Detection> detect(const cv::Mat& gray) = 0;
};

class CascadeDetector : public Detector {
 public:
  CascadeDetector() {
    if (!cascade_.load(runtime::face_cascade_path().string()))
      runtime::fail("The face finder's data " + runtime::face_cascade_path().string() +
                    " could not be loaded; install opencv-data.");
  }
  std::vector<Detection> detect(const cv::Mat& gray) override {
    cv::Mat equalised;
    cv::equalizeHist(gray, equalised);
    std::vector<cv::Rect> boxes;
    std::vector<int> neighbours;
    const int smallest = std::max(20, std::min(gray.cols, gray.rows) / 12);
    // Five neighbours keep shirt prints and whole heads from counting as faces.
    cascade_.detectMultiScale(equalised, boxes, neighbours, 1.1, 5, 0, cv::Size(smallest, smallest));
    std::vector<Detection> out;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const auto& b = boxes[i];
      out.push_back({{static_cast<double>(b.x) / gray.cols, static_cast<double>(b.y) / gray.rows,
                      static_cast<double>(b.width) / gray.cols, static_cast<double>(b.height) / gray.rows},
                     std::min(1.0, 0.4 + 0.03 * neighbours[i])});
    }
    return out;
  }

 private:
  cv::CascadeClassifier cascade_;
};

// A 320x240 single-shot detector whose outputs are scores and corner boxes.
class OnnxDetector : public Detector {
 public:
  explicit OnnxDetector(const std::filesystem::path& model) : net_(cv::dnn::readNet(model.string())) {}
  std::vector<Detection> detect(const cv::Mat& gray) override {
    cv::Mat colour;
    cv::cvtColor(gray, colour, cv::COLOR_GRAY2BGR);
    const cv::Mat blob = cv::dnn::blobFromImage(colour, 1.0 / 128, cv::Size(320, 240), cv::Scalar(127, 127, 127), true);
    net_.setInput(blob);
    std::vector<cv::Mat> outputs;
    net_.forward(outputs, std::vector<cv::String>{"scores", "boxes"});
    const cv::Mat scores = outputs[0].reshape(1, static_cast<int>(outputs[0].total() / 2));
    const cv::Mat corners = outputs[1].reshape(1, static_cast<int>(outputs[1].total() / 4));
    std::vector<cv::Rect2d> boxes;
    std::vector<float> confidences;
    for (int i = 0; i < scores.rows; ++i) {
      const float score = scores.at<float>(i, 1);
      if (score < 0.7f) continue;
      const float* c = corners.ptr<float>(i);
      boxes.emplace_back(c[0], c[1], c[2] - c[0], c[3] - c[1]);
      confidences.push_back(score);
    }
    std::vector<int> kept;
    cv::dnn::NMSBoxes(boxes, confidences, 0.7f, 0.3f, kept);
    std::vector<Detection> out;
    for (int i : kept) out.push_back({boxes[static_cast<std::size_t>(i)], confidences[static_cast<std::size_t>(i)]});
    return out;
  }

 private:
  cv::dnn::Net net_;
};

// OpenCV's own words, first line only: its messages run on with source positions.
// A file that is not ONNX at all: the reader either says it cannot parse it or asks for absurd sizes.
constexpr char not_onnx[] = "it is not an ONNX model OpenCV can read";

std::string opencv_reason(const cv::Exception& e) {
  std::string text = e.err.empty() ? e.what() : e.err;
  text = text.substr(0, text.find('\n'));
  if (const auto inner = text.rfind("error: ("); inner != std::string::npos) {
    const auto close = text.find(") ", inner);
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  return text.starts_with("Failed to parse") ? not_onnx : text;
}

// The ONNX model when it loads, the packaged cascade otherwise.
std::function<std::unique_ptr<Detector>()> detector_factory(const runtime::Environment& env, std::string& name) {
  const auto onnx = runtime::face_detector_onnx(env);
  std::error_code error;
  if (std::filesystem::exists(onnx, error)) {
    const auto fault = face_detector_fault(onnx);
    if (!fault) {
      name = "face-detector";
      return [onnx] { return std::make_unique<OnnxDetector>(onnx); };
    }
    runtime::Report::warn(
        "faces", "the face detector model did not load (" + *fault + "); using the packaged cascade",
        {{"path", onnx.string()}, {"reason", fault_reason(*fault, onnx)}, {"stand_in", "face-cascade"}});
  }
  name = "face-cascade";
  return [] { return std::make_unique<CascadeDetector>(); };
}

// Finders that need no model file, run only about a face the tracker carries:
// a face still found there by another cascade, turned or in profile, is the
// same person, not a box the tracker slid onto the wall.
class SecondFinder {
 public:
  SecondFinder() {
    const std::filesystem::path data = QUESK_OPENCV_DATA_DIR;
    for (const auto& file : {data / "lbpcascades" / "lbpcascade_frontalface_improved.xml",
                             data / "haarcascades" / "haarcascade_profileface.xml"}) {
      cv::CascadeClassifier cascade;
      if (cascade.load(file.string())) cascades_.push_back(std::move(cascade));
    }
  }
  bool confirms(const cv::Mat& gray, const cv::Rect& box) {
    const cv::Rect around = cv::Rect(box.x - box.width / 2, box.y - box.height / 2, box.width * 2, box.height * 2) &
                            cv::Rect(0, 0, gray.cols, gray.rows);
    if (around.width < 24 || around.height < 24) return false;
    cv::Mat patch;
    cv::equalizeHist(gray(around), patch);
    const cv::Size smallest(std::max(20, box.width / 2), std::max(20, box.height / 2));
    for (auto& cascade : cascades_)
      for (const bool mirrored : {false, true}) {
        cv::Mat looked;  // profile cascades know one side only
        if (mirrored)
          cv::flip(patch, looked, 1);
        else
          looked = patch;
        std::vector<cv::Rect> faces;
        cascade.detectMultiScale(looked, faces, 1.1, 3, 0, smallest);
        for (auto face : faces) {
          if (mirrored) face.x = looked.cols - face.x - face.width;
          const cv::Point centre(around.x + face.x + face.width / 2, around.y + face.y + face.height / 2);
          if (box.contains(centre)) return true;
        }
      }
    return false;
  }

 private:
  std::vector<cv::CascadeClassifier> cascades_;
};

const follow::KindSettings& carrying_kind() {
  static const follow::KindSettings kind{0.035f, false, 150};
  return kind;
}

const follow::TrackerSettings& carrying_settings() {
  static const follow::TrackerSettings settings;
  return settings;
}

// A small gray copy of a box: how alike two sightings look.
cv::Mat look_of(const cv::Mat& gray, const cv::Rect& box) {
  const cv::Rect inside = box & cv::Rect(0, 0, gray.cols, gray.rows);
  if (inside.width < 4 || inside.height < 4) return {};
  cv::Mat small;
  cv::resize(gray(inside), small, cv::Size(32, 32), 0, 0, cv::INTER_AREA);
  return small;
}

double likeness(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty()) return 0;
  cv::Mat score;
  cv::matchTemplate(a, b, score, cv::TM_CCOEFF_NORMED);
  return static_cast<double>(score.at<float>(0, 0));
}

// One person's face through one shot: the finder's boxes, and between them
// the boxes the tracker carried it in.
struct Track {
  Subject subject;
  std::size_t found = 0;
  cv::Rect last;  // pixels
  cv::Mat look;   // at the last box found
  std::uint64_t last_time = 0;
  std::optional<follow::Leg> carrier;  // while the finder does not see it
  bool lost = false;
};

// Joins the finder's boxes, frame by frame, into tracks of one person each,
// carries each track over the frames where its face is not found, and ends
// every track at the shot's end.
class Tracker {
 public:
  Tracker(const std::map<std::size_t, std::vector<Detection>>& found, std::uint64_t every_ms,
          std::vector<std::uint64_t> cuts_ms)
      : found_(found), every_ms_(every_ms), cuts_ms_(std::move(cuts_ms)) {}

  void frame(std::size_t index, const cv::Mat& gray) {
    const std::uint64_t time = index * every_ms_;
    const auto shot =
        static_cast<std::size_t>(std::upper_bound(cuts_ms_.begin(), cuts_ms_.end(), time) - cuts_ms_.begin());
    if (shot != shot_) end_shot();
    shot_ = shot;
    cv::Mat colour;
    cv::cvtColor(gray, colour, cv::COLOR_GRAY2BGR);

    static const std::vector<Detection> none;
    const auto at = found_.find(index);
    const auto& detections = at == found_.end() ? none : at->second;
    std::vector<cv::Rect> boxes;  // pixels
    for (const auto& d : detections)
      boxes.emplace_back(static_cast<int>(std::lround(d.box.x * gray.cols)),
                         static_cast<int>(std::lround(d.box.y * gray.rows)),
                         static_cast<int>(std::lround(d.box.width * gray.cols)),
                         static_cast<int>(std::lround(d.box.height * gray.rows)));
    // Each box goes to the track it is nearest to and looks most like, once.
    struct Pair {
      double cost;
      std::size_t track, box;
    };
    const auto bounds = [](const cv::Rect& r) {
      return Bounds{static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                    static_cast<double>(r.height)};
    };
    std::vector<Pair> pairs;
    std::vector<cv::Mat> looks;
    for (const auto& box : boxes) looks.push_back(look_of(gray, box));
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
      const auto& track = tracks_[t];
      if (track.lost && time - track.last_time > link_gap_ms) continue;
      for (std::size_t b = 0; b < boxes.size(); ++b) {
        const auto& box = boxes[b];
        const double width = std::max(track.last.width, box.width);
        const double distance = std::hypot((box.x + box.width / 2.0) - (track.last.x + track.last.width / 2.0),
                                           (box.y + box.height / 2.0) - (track.last.y + track.last.height / 2.0));
        if (distance >= width * 0.8 ||
            !(alike_in_size(track.last.width, box.width) || one_around_the_other(bounds(track.last), bounds(box))))
          continue;
        pairs.push_back({distance / width - 0.5 * likeness(track.look, looks[b]), t, b});
      }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.cost < b.cost; });
    std::vector<bool> track_taken(tracks_.size(), false), box_taken(boxes.size(), false);
    for (const auto& pair : pairs) {
      if (track_taken[pair.track] || box_taken[pair.box]) continue;
      track_taken[pair.track] = box_taken[pair.box] = true;
      auto& track = tracks_[pair.track];
      track.lost = false;
      track.carrier.reset();
      track.look = looks[pair.box];
      add(track, time, detections[pair.box], boxes[pair.box], false);
    }
    for (std::size_t t = 0; t < track_taken.size(); ++t)
      if (!track_taken[t]) carry(tracks_[t], time, gray, colour);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      if (box_taken[b]) continue;
      tracks_.push_back({Subject{0, "face", {}}, 0, {}, looks[b], time, std::nullopt, false});
      add(tracks_.back(), time, detections[b], boxes[b], false);
    }
    previous_ = colour;
  }

  std::vector<Subject> finish() {
    end_shot();
    for (std::size_t i = 0; i < subjects_.size(); ++i) subjects_[i].id = i + 1;
    return std::move(subjects_);
  }

 private:
  // `seen` in fractions of the picture, `box` the same in its pixels.
  void add(Track& track, std::uint64_t time, const Detection& seen, const cv::Rect& box, bool carried) {
    const auto round4 = [](double v) { return std::round(std::clamp(v, 0.0, 1.0) * 10000) / 10000; };
    track.subject.points.push_back(
        {time,
         {round4(seen.box.x), round4(seen.box.y), round4(seen.box.width), round4(seen.box.height)},
         std::round(seen.confidence * 100) / 100,
         carried});
    track.last = box;
    track.last_time = time;
    if (!carried) ++track.found;
  }

  // A face found twice or more and missed now follows its last box, until the
  // tracker loses it or it leaves the picture.
  void carry(Track& track, std::uint64_t time, const cv::Mat& gray, const cv::Mat& colour) {
    if (track.lost || track.found < 2 || previous_.empty() || time != track.last_time + every_ms_) {
      track.lost = true;
      return;
    }
    if (!track.carrier) track.carrier.emplace(carrying_kind(), carrying_settings(), previous_, track.last);
    const auto sample = track.carrier->step(colour);
    const cv::Rect frame(0, 0, gray.cols, gray.rows);
    if (!sample.rect || (cv::Rect(*sample.rect) & frame).area() * 2 < cv::Rect(*sample.rect).area()) {
      track.lost = true;
      track.carrier.reset();
      return;
    }
    const cv::Rect box = cv::Rect(*sample.rect) & frame;
    const bool confirmed = second_finder_.confirms(gray, box);
    const Detection seen{{static_cast<double>(box.x) / gray.cols, static_cast<double>(box.y) / gray.rows,
                          static_cast<double>(box.width) / gray.cols, static_cast<double>(box.height) / gray.rows},
                         confirmed ? carried_confirmed : carried_unconfirmed};
    add(track, time, seen, box, true);
  }

  void end_shot() {
    for (auto& track : tracks_) {
      // A face found once is more likely a pattern in the wallpaper.
      if (track.found < 2) continue;
      // What the tracker carried past the last time the face was seen again belongs to no one for sure.
      auto& points = track.subject.points;
      while (!points.empty() && points.back().carried && points.back().confidence < carried_confirmed)
        points.pop_back();
      subjects_.push_back(std::move(track.subject));
    }
    tracks_.clear();
    previous_.release();
  }

  static constexpr double carried_confirmed = 0.3;  // another finder sees a face in the carried box
  static constexpr double carried_unconfirmed = 0.1;

  const std::map<std::size_t, std::vector<Detection>>& found_;
  std::uint64_t every_ms_;
  std::vector<std::uint64_t> cuts_ms_;
  std::size_t shot_ = 0;
  std::vector<Track> tracks_;
  std::vector<Subject> subjects_;
  cv::Mat previous_;
  SecondFinder second_finder_;
};

}  // namespace

std::optional<std::string> face_detector_fault(const std::filesystem::path& model) {
  try {
    OnnxDetector probe(model);
    probe.detect(cv::Mat(240, 320, CV_8UC1, cv::Scalar(0)));
    return std::nullopt;
  } catch (const cv::Exception& e) {
    return opencv_reason(e);
  } catch (const std::exception&) {
    return not_onnx;
  }
}

std::optional<std::string> onnx_import_fault(const std::filesystem::path& model) {
  try {
    cv::dnn::readNet(model.string());
    return std::nullopt;
  } catch (const cv::Exception& e) {
    return opencv_reason(e);
  } catch (const std::exception&) {
    return not_onnx;
  }
}

void set_up_picture_library() {
  // Faces are found frame by frame on our own workers; OpenCV's pool inside
  // each would only crowd the same cores.
  cv::setNumThreads(0);
  // Its log goes to standard error, which is the engine's own; failures reach
  // the engine as exceptions and are told from there.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

Visual track_faces(const runtime::Environment& env, const std::filesystem::path& frames,
                   const runtime::MediaFacts& facts, const std::vector<std::uint64_t>& cuts_ms, unsigned threads,
                   const Progress& progress) {
  Visual visual;
  const auto sampling = faces_sampling(facts);
  visual.sample_every_ms = sampling.every_ms();
  const auto make_detector = detector_factory(env, visual.detector);
  const int width = sampling.width;
  const int height = sampling.height;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<std::size_t, cv::Mat>> queue;
  bool finished = false;
  std::map<std::size_t, std::vector<Detection>> found;
  std::size_t done = 0;
  std::vector<std::jthread> workers;
  std::exception_ptr worker_failure;
  for (unsigned t = 0; t < std::max(1u, threads); ++t) {
    workers.emplace_back([&] {
      try {
        auto detector = make_detector();
        while (true) {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return finished || !queue.empty(); });
          if (queue.empty()) return;
          auto [index, frame] = std::move(queue.front());
          queue.pop_front();
          changed.notify_all();
          lock.unlock();
          auto detections = detector->detect(frame);
          lock.lock();
          found[index] = std::move(detections);
          ++done;
          if (progress) progress(std::min(1.0, static_cast<double>(done) / sampling.frames) * finding_share);
        }
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!worker_failure) worker_failure = std::current_exception();
      }
    });
  }
  try {
    runtime::decode_gray_frames(
        env, frames, sampling.fps, width, height, [&](std::size_t index, const std::vector<std::uint8_t>& pixels) {
          cv::Mat frame(height, width, CV_8UC1);
          std::copy(pixels.begin(), pixels.end(), frame.data);
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return queue.size() < 4 * workers.size() || worker_failure; });
          queue.emplace_back(index, std::move(frame));
          changed.notify_all();
        });
  } catch (...) {
    {
      std::lock_guard lock(mutex);
      finished = true;
      queue.clear();
    }
    changed.notify_all();
    throw;
  }
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  changed.notify_all();
  workers.clear();
  if (worker_failure) std::rethrow_exception(worker_failure);
  // Then the frames once more, in order, to join the faces found into tracks.
  Tracker tracker(found, visual.sample_every_ms, cuts_ms);
  runtime::decode_gray_frames(
      env, frames, sampling.fps, width, height, [&](std::size_t index, const std::vector<std::uint8_t>& pixels) {
        const cv::Mat frame(height, width, CV_8UC1, const_cast<std::uint8_t*>(pixels.data()));
        tracker.frame(index, frame);
        if (progress) progress(finding_share + (1 - finding_share) * std::min(1.0, (index + 1.0) / sampling.frames));
      });
  visual.subjects = tracker.finish();
  return visual;
}

}  // namespace quesk::pipeline
