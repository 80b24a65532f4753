/*
 * Takes a named call from the page to its handler, on the calling thread or on the pool, and turns
 * the value, error or caught exception that comes back into the reply.
 */
#include "app/dispatcher.h"

#include <exception>

#include "core/log.h"

namespace quesk::app {

namespace {

void run(const command::Entry& command, json::Value args, const shell::Reply& reply) {
  auto checked = command::Args::check(command.name, command.args, std::move(args));
  if (!checked) return reply.reject(checked.error());
  if (!command.handler) return reply.reject(std::string(command::not_built_text));
  command::Answer answer = Error{};
  try {
    answer = command.handler(*checked);
  } catch (const std::exception& error) {
    // The exception's own text goes to the log alone; the page gets a general sentence.
    core::log_error("quesk_desktop::commands", "a command failed",
                    {{"command", std::string(command.name)}, {"error", error.what()}});
    answer = Error{"Something went wrong inside QueskCut. The details are in its log."};
  }
  if (answer) {
    reply.resolve(std::move(*answer));
  } else {
    reply.reject(answer.error());
  }
}

}  // namespace

bool Dispatcher::dispatch_command(const std::string& name, json::Value args, const shell::Reply& reply) const {
  const command::Entry* command = surface_.find(name);
  if (!command) return false;
  if (command->mode == command::RunMode::async) {
    // The task keeps a pointer into the surface, so the surface must outlive the pool's tasks.
    pool_.post([command, args = std::move(args), reply]() mutable { run(*command, std::move(args), reply); });
  } else {
    run(*command, std::move(args), reply);
  }
  return true;
}

}  // namespace quesk::app
