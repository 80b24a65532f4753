#pragma once
// Where the native side sends its events to the page: a name and a compact
// JSON payload. A failed send is logged and never stops the sender.

#include <functional>
#include <string>
#include <string_view>

#include "core/json_record.h"
#include "core/log.h"
#include "core/result.h"

namespace quesk::core {

using EventSink = std::function<Status(std::string_view name, std::string_view payload)>;

inline void emit_text(const EventSink& sink, std::string_view name, std::string_view payload) {
  if (auto sent = sink(name, payload); !sent) {
    log_warn("quesk_desktop::events", "an event could not be sent",
             {{"event", std::string(name)}, {"error", sent.error()}});
  }
}

// Emits a record in its compact form; a record that cannot be written is logged and not sent.
template <class T>
void emit_record(const EventSink& sink, std::string_view name, const T& record) {
  std::string payload;
  if (auto written = json::write_compact(record, payload); !written) {
    log_warn("quesk_desktop::events", "an event could not be written",
             {{"event", std::string(name)}, {"error", written.error()}});
    return;
  }
  emit_text(sink, name, payload);
}

// An event of the page's, named once beside the record it carries.
template <class Payload>
struct PageEvent {
  std::string_view name;
};

template <class Payload>
void emit(const EventSink& sink, PageEvent<Payload> event, const Payload& payload) {
  emit_record(sink, event.name, payload);
}

}  // namespace quesk::core
