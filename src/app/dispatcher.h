#pragma once
// The one entry from the page into the native side: finds a command of the
// joined surface by name, checks its arguments and runs its handler where
// its declaration says, answering once.

#include <string>

#include "command/surface.h"
#include "core/json.h"
#include "core/tasks.h"
#include "shell/reply.h"

namespace quesk::app {

class Dispatcher {
 public:
  Dispatcher(const command::Surface& surface, core::TaskPool& pool) : surface_(surface), pool_(pool) {}

  // Runs on the main executor for every call. False when no command has the
  // name; otherwise the reply is given now (inline and sync) or when the task
  // ends (async).
  bool dispatch_command(const std::string& name, json::Value args, const shell::Reply& reply) const;

 private:
  const command::Surface& surface_;
  core::TaskPool& pool_;
};

}  // namespace quesk::app
