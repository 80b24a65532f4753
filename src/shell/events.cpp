#include "shell/events.h"

#include <malloc.h>

#include <algorithm>

#include "core/log.h"
#include "core/unicode.h"

namespace quesk::shell {
namespace {

constexpr std::string_view log_target = "quesk_desktop::shell";

// "event: name", one "data:" line per line of the payload, a blank line.
std::string event_frame(std::string_view name, std::string_view payload) {
  std::string frame = "event: ";
  frame += name;
  frame += '\n';
  while (true) {
    const auto end = payload.find_first_of("\r\n");
    frame += "data: ";
    frame += payload.substr(0, end);
    frame += '\n';
    if (end == std::string_view::npos) break;
    payload.remove_prefix(end + (payload.substr(end, 2) == "\r\n" ? 2 : 1));
  }
  frame += '\n';
  return frame;
}

}  // namespace

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  // Ill-formed bytes come back as U+FFFD, which is no letter and so refused.
  for (const char32_t code_point : core::code_points(name)) {
    const bool allowed = core::is_letter_or_digit(code_point) || code_point == '-' || code_point == '/' ||
                         code_point == ':' || code_point == '_';
    if (!allowed) return false;
  }
  return true;
}

EventHub::EventHub(std::size_t max_queued_bytes) : max_queued_bytes_(max_queued_bytes) {}

Status EventHub::emit(std::string_view name, std::string_view payload) {
  if (!valid_event_name(name)) return Error{"illegal event name `" + std::string(name) + "`"};
  const std::string frame = event_frame(name, payload);
  std::size_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    for (Listener* listener : listeners_) {
      if (listener->dropped_) continue;
      if (listener->pending_.size() + frame.size() > max_queued_bytes_) {
        listener->dropped_ = true;
        std::string().swap(listener->pending_);
        ++dropped;
        // Woken even when a wake is pending, which a write that never ends may hold back.
        listener->wake_();
        continue;
      }
      listener->pending_ += frame;
      if (!listener->woken_) {
        listener->woken_ = true;
        listener->wake_();
      }
    }
  }
  if (dropped > 0) {
    core::log_warn(log_target, "dropping an event stream that fell behind", {{"event", std::string(name)}});
    // Its queue was as large as a queue may grow: hand those pages back to the
    // system instead of keeping them for reuse.
    ::malloc_trim(0);
  }
  return {};
}

std::unique_ptr<EventHub::Listener> EventHub::listen(std::function<void()> wake) {
  std::unique_ptr<Listener> listener(new Listener(*this, std::move(wake)));
  std::lock_guard lock(mutex_);
  listeners_.push_back(listener.get());
  return listener;
}

EventHub::Listener::~Listener() {
  std::lock_guard lock(hub_.mutex_);
  std::erase(hub_.listeners_, this);
}

bool EventHub::Listener::dropped() {
  std::lock_guard lock(hub_.mutex_);
  return dropped_;
}

bool EventHub::Listener::take(std::string& out) {
  std::lock_guard lock(hub_.mutex_);
  out += pending_;
  pending_.clear();
  woken_ = false;
  return !dropped_;
}

}  // namespace quesk::shell
