#pragma once
// One subject followed through the frames of a stretch: forward from each
// anchor to the next (every anchor starts the tracker again), and backward
// from the first anchor to the stretch's start.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/tracking.hpp>

#include "follow/settings.h"

namespace quesk::follow {

enum class SampleState { anchored, tracked, unsure, lost };

std::string_view state_name(SampleState state);

struct Sample {
  std::optional<cv::Rect2d> rect;  // in the frame's pixels; none when lost
  SampleState state = SampleState::lost;
};

// A tracker started on one box, with the look of that box to tell how sure each step is.
class Leg {
 public:
  Leg(const KindSettings& kind, const TrackerSettings& settings, const cv::Mat& frame, const cv::Rect& box);
  Sample step(const cv::Mat& frame);

 private:
  const TrackerSettings& settings_;
  cv::Ptr<cv::TrackerCSRT> tracker_;
  cv::Mat look_;  // the anchored box, small and gray
};

class TargetTrack {
 public:
  // `anchors` by frame index within the stretch; boxes in pixels.
  TargetTrack(KindSettings kind, const TrackerSettings& settings, std::map<std::size_t, cv::Rect> anchors,
              std::size_t frames);

  // Called for every frame of the stretch, in order.
  void forward(std::size_t index, const cv::Mat& frame);
  // The frame the backward pass starts on; none without anchors.
  std::optional<std::size_t> first_anchor() const;
  // Called from the first anchor's frame down to frame 0.
  void backward(std::size_t index, const cv::Mat& frame);

  const std::vector<Sample>& samples() const { return samples_; }

 private:
  KindSettings kind_;
  const TrackerSettings& settings_;
  std::map<std::size_t, cv::Rect> anchors_;
  std::vector<Sample> samples_;
  std::optional<Leg> leg_;
};

}  // namespace quesk::follow
