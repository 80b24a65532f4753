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

#include "pipeline/analysis.h"
#include "runtime/failure.h"
#include "runtime/models.h"
#include "runtime/report.h"

namespace quesk::pipeline {
namespace {

constexpr std::uint64_t link_gap_ms = 1500;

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

struct Track {
  Subject subject;
  std::uint64_t last_time = 0;
};

std::vector<Subject> link(const std::map<std::size_t, std::vector<Detection>>& found, std::uint64_t every_ms) {
  std::vector<Track> tracks;
  for (const auto& [index, detections] : found) {
    const std::uint64_t time = index * every_ms;
    std::vector<bool> taken(tracks.size(), false);
    for (const auto& d : detections) {
      const double cx = d.box.x + d.box.width / 2;
      const double cy = d.box.y + d.box.height / 2;
      std::optional<std::size_t> best;
      double best_distance = 0;
      for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (taken[t] || time - tracks[t].last_time > link_gap_ms) continue;
        const auto& last = tracks[t].subject.points.back().bounds;
        const double distance = std::hypot(cx - last.centre_x(), cy - last.centre_y());
        const Bounds found{d.box.x, d.box.y, d.box.width, d.box.height};
        if (distance < std::max(last.width, d.box.width) * 0.8 &&
            (alike_in_size(last.width, d.box.width) || one_around_the_other(last, found)) &&
            (!best || distance < best_distance)) {
          best = t;
          best_distance = distance;
        }
      }
      if (!best) {
        tracks.push_back({Subject{tracks.size() + 1, "face", {}}, time});
        taken.push_back(false);
        best = tracks.size() - 1;
      }
      taken[*best] = true;
      auto round4 = [](double v) { return std::round(std::clamp(v, 0.0, 1.0) * 10000) / 10000; };
      tracks[*best].subject.points.push_back(
          {time,
           {round4(d.box.x), round4(d.box.y), round4(d.box.width), round4(d.box.height)},
           std::round(d.confidence * 100) / 100});
      tracks[*best].last_time = time;
    }
  }
  // A face seen once is more likely a pattern in the wallpaper.
  std::vector<Subject> out;
  for (auto& track : tracks)
    if (track.subject.points.size() >= 2) out.push_back(std::move(track.subject));
  for (std::size_t i = 0; i < out.size(); ++i) out[i].id = i + 1;
  return out;
}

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
                   const runtime::MediaFacts& facts, unsigned threads, const Progress& progress) {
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
          if (progress) progress(std::min(1.0, static_cast<double>(done) / sampling.frames));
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
  visual.subjects = link(found, visual.sample_every_ms);
  return visual;
}

}  // namespace quesk::pipeline
