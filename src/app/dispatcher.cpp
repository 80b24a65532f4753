#include "app/dispatcher.h"

#include <exception>
#include <stdexcept>

#include "core/log.h"

namespace quesk::app {

Answer answer_value(const json::Value& value) { return json::write_value(value); }

void Dispatcher::handle(std::string_view name, Handler handler) {
  const CommandSpec* command = find_command(name);
  if (!command) throw std::logic_error("no command named " + std::string(name));
  handlers_[command->name] = std::move(handler);
}

namespace {

void run(const CommandSpec& command, const Handler* handler, json::Value args, const shell::Reply& reply) {
  auto checked = Args::check(command, std::move(args));
  if (!checked) return reply.reject(checked.error());
  if (!handler) return reply.reject(std::string(not_built_text));
  Answer answer = Error{};
  try {
    answer = (*handler)(*checked);
  } catch (const std::exception& error) {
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
  const CommandSpec* command = find_command(name);
  if (!command) return false;
  const auto found = handlers_.find(command->name);
  const Handler* handler = found == handlers_.end() ? nullptr : &found->second;
  if (command->mode == RunMode::async) {
    pool_.post([command, handler, args = std::move(args), reply]() mutable {
      run(*command, handler, std::move(args), reply);
    });
  } else {
    run(*command, handler, std::move(args), reply);
  }
  return true;
}

}  // namespace quesk::app
