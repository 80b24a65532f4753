#pragma once
// The handlers that the application itself provides, registered with the dispatcher.

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "shell/events.h"

namespace quesk::app {

// The inline commands and the application-level ones.
void register_application_commands(Dispatcher& dispatcher, AppState& state, shell::EventHub& events);
// Settings, recovery points, vocabulary, downloader and sync settings.
void register_storage_commands(Dispatcher& dispatcher, AppState& state, shell::EventHub& events);

// Emits an event whose payload is a record in its compact form; a record that
// cannot be written is logged and not sent.
template <class T>
void emit_record(shell::EventHub& events, std::string_view name, const T& record) {
  auto payload = answer_record(record);
  if (!payload) {
    core::log_warn("quesk_desktop::events", "an event could not be written", {{"event", std::string(name)}, {"error", payload.error()}});
    return;
  }
  if (auto sent = events.emit(name, *payload); !sent) {
    core::log_warn("quesk_desktop::events", "an event could not be sent", {{"event", std::string(name)}, {"error", sent.error()}});
  }
}

}  // namespace quesk::app
