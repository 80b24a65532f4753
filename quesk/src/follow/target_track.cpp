/*
 * Follows one subject's box through frames handed over in order. A Leg is one run of OpenCV's CSRT
 * tracker from a given box, and judges each new box by its likeness to the look at the start.
 * TargetTrack begins a new leg at each anchor and keeps one sample per frame. forward needs rising
 * indexes; backward comes after it, with falling ones from the first anchor.
 */
#include "follow/target_track.h"

#include <opencv2/imgproc.hpp>

namespace quesk::follow {

namespace {

const cv::Size look_size{32, 32};

// The box's look, small and gray; empty when too little of it is in the picture.
cv::Mat look_of(const cv::Mat& frame, const cv::Rect2d& box) {
  const cv::Rect inside = cv::Rect(box) & cv::Rect(0, 0, frame.cols, frame.rows);
  // At least half the box must be in the picture: of 40 by 40, a strip 15 wide gives 600 * 2 <
  // 1600, so no look.
  if (inside.width < 4 || inside.height < 4 || inside.area() * 2 < box.area()) return {};
  cv::Mat gray, small;
  cv::cvtColor(frame(inside), gray, cv::COLOR_BGR2GRAY);
  cv::resize(gray, small, look_size, 0, 0, cv::INTER_AREA);
  return small;
}

double likeness(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty()) return -1;
  cv::Mat score;
  // Both looks are 32 by 32, so the score is a single number.
  cv::matchTemplate(a, b, score, cv::TM_CCOEFF_NORMED);
  return static_cast<double>(score.at<float>(0, 0));
}

}  // namespace

std::string_view state_name(SampleState state) {
  switch (state) {
    case SampleState::anchored:
      return "anchored";
    case SampleState::tracked:
      return "tracked";
    case SampleState::unsure:
      return "unsure";
    case SampleState::lost:
      return "lost";
  }
  return "lost";
}

Leg::Leg(const KindSettings& kind, const TrackerSettings& settings, const cv::Mat& frame, const cv::Rect& box)
    : settings_(settings) {
  cv::TrackerCSRT::Params params;
  params.psr_threshold = kind.psr_threshold;
  params.use_segmentation = kind.use_segmentation;
  params.template_size = kind.template_size;
  tracker_ = cv::TrackerCSRT::create(params);
  tracker_->init(frame, box);
  // Never refreshed within a leg, so slow drift onto something else shows as falling likeness.
  look_ = look_of(frame, box);
}

Sample Leg::step(const cv::Mat& frame) {
  cv::Rect box;
  if (!tracker_->update(frame, box)) return {};
  const double like = likeness(look_, look_of(frame, box));
  // With the defaults, 0.6 is tracked, 0.3 unsure, and 0.1 yields an empty Sample. The leg goes
  // on, so a later frame can find the subject again.
  if (like < settings_.lost_below) return {};
  return {cv::Rect2d(box), like < settings_.unsure_below ? SampleState::unsure : SampleState::tracked};
}

TargetTrack::TargetTrack(KindSettings kind, const TrackerSettings& settings, std::map<std::size_t, cv::Rect> anchors,
                         std::size_t frames)
    : kind_(kind), settings_(settings), anchors_(std::move(anchors)), samples_(frames) {}

std::optional<std::size_t> TargetTrack::first_anchor() const {
  if (anchors_.empty()) return std::nullopt;
  return anchors_.begin()->first;
}

void TargetTrack::forward(std::size_t index, const cv::Mat& frame) {
  if (const auto anchor = anchors_.find(index); anchor != anchors_.end()) {
    leg_.emplace(kind_, settings_, frame, anchor->second);
    samples_[index] = {cv::Rect2d(anchor->second), SampleState::anchored};
  } else if (leg_) {
    samples_[index] = leg_->step(frame);
  }
}

void TargetTrack::backward(std::size_t index, const cv::Mat& frame) {
  if (anchors_.empty()) return;
  if (index == anchors_.begin()->first) {
    // Replaces the leg left over from the forward pass; the anchored sample stays as it is.
    leg_.emplace(kind_, settings_, frame, anchors_.begin()->second);
  } else if (leg_ && index < anchors_.begin()->first) {
    samples_[index] = leg_->step(frame);
  }
}

}  // namespace quesk::follow
