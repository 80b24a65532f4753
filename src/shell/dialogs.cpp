/*
 * Answers open, save and message dialogs from a prepared file, with no user involved. Each dialog
 * method ignores its options, has take() fetch one JSON answer, checks that its type suits the
 * dialog and hands the outcome to `done` before returning. The file itself is the only record of
 * what is left, so it is read and rewritten for each answer.
 */
#include "shell/dialogs.h"

#include <cstdlib>

#include "core/files.h"
#include "core/log.h"

namespace quesk::shell {

namespace fs = std::filesystem;

std::unique_ptr<PreparedDialogs> PreparedDialogs::from_environment() {
  const char* file = std::getenv("QUESK_DIALOG_ANSWERS");
  // A variable set to empty text counts as unset.
  return std::make_unique<PreparedDialogs>(file && *file ? std::optional<fs::path>(file) : std::nullopt);
}

Result<json::Value> PreparedDialogs::take(std::string_view dialog) {
  // Held from the read to the rewrite, so two threads cannot take the same answer. It is released
  // before `done` runs, which may therefore start another dialog.
  std::lock_guard lock(mutex_);
  if (!file_) return Error{std::string(no_dialog_text)};
  const auto unusable = [&](const std::string& problem) {
    core::log_error("quesk_desktop::shell", "prepared dialog answers unusable",
                    {{"path", file_->string()}, {"problem", problem}});
    return Error{"The prepared dialog answers could not be used: " + problem + "."};
  };
  auto text = core::read_file(*file_);
  if (!text) return unusable(text.error());
  auto answers = json::parse_value(*text);
  if (!answers) return unusable(answers.error());
  if (!answers->is_object()) return unusable("the file holds no JSON object");
  const std::string key(dialog);
  auto queue = answers->find(key);
  if (queue == answers->end() || !queue->is_array() || queue->empty()) {
    return Error{"No prepared answer is left for the " + key + " dialog."};
  }
  json::Value answer = std::move(queue->front());
  queue->erase(queue->begin());
  // With ["/a.mp4", null] queued, [null] is written back before "/a.mp4" is returned. If the write
  // fails the dialog fails too, rather than giving an answer that would come up again.
  if (auto written = core::write_file_atomically(*file_, json::write_value(*answers, json::Style::pretty)); !written) {
    return unusable(written.error());
  }
  return answer;
}

void PreparedDialogs::open(const OpenDialogOptions&, std::function<void(Result<std::vector<fs::path>>)> done) {
  auto answer = take("open");
  if (!answer) return done(Error{answer.error()});
  if (answer->is_null()) return done(std::vector<fs::path>{});
  if (answer->is_string()) return done(std::vector<fs::path>{answer->get<std::string>()});
  auto paths = json::read_from_value<std::vector<std::string>>(*answer);
  // The unsuitable answer has already left the queue, so the next open dialog gets the one after
  // it.
  if (!paths) return done(Error{"The prepared answer for the open dialog is not a path, a list of paths or null."});
  done(std::vector<fs::path>(paths->begin(), paths->end()));
}

void PreparedDialogs::save(const SaveDialogOptions&, std::function<void(Result<std::optional<fs::path>>)> done) {
  auto answer = take("save");
  if (!answer) return done(Error{answer.error()});
  if (answer->is_null()) return done(std::optional<fs::path>());
  if (answer->is_string()) return done(std::optional<fs::path>(answer->get<std::string>()));
  done(Error{"The prepared answer for the save dialog is not a path or null."});
}

void PreparedDialogs::message(const MessageDialogOptions&, std::function<void(Result<bool>)> done) {
  auto answer = take("message");
  if (!answer) return done(Error{answer.error()});
  // Null is an error here, unlike for open and save; declining is false.
  if (answer->is_boolean()) return done(answer->get<bool>());
  done(Error{"The prepared answer for the message dialog is not true or false."});
}

}  // namespace quesk::shell
