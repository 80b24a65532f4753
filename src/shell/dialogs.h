#pragma once
// Open, save and message dialogs. The window brings native ones; without a
// window, answers prepared in a file stand in for the user.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"

namespace quesk::shell {

inline constexpr std::string_view no_dialog_text =
    "No dialog can be shown because QueskCut is running without a window.";

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot

  static const auto& record() {
    static const auto r = json::record<FileFilter>("FileFilter", json::field("name", &FileFilter::name),
                                                   json::field("extensions", &FileFilter::extensions));
    return r;
  }
};

struct OpenDialogOptions {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  bool multiple = false;
  bool directory = false;
  std::optional<std::string> default_path;

  static const auto& record() {
    static const auto r =
        json::record<OpenDialogOptions>("OpenDialogOptions", json::field("title", &OpenDialogOptions::title),
                                        json::field("filters", &OpenDialogOptions::filters).or_default(),
                                        json::field("multiple", &OpenDialogOptions::multiple).or_default(),
                                        json::field("directory", &OpenDialogOptions::directory).or_default(),
                                        json::field("defaultPath", &OpenDialogOptions::default_path));
    return r;
  }
};

struct SaveDialogOptions {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;  // may be a proposed file name alone

  static const auto& record() {
    static const auto r =
        json::record<SaveDialogOptions>("SaveDialogOptions", json::field("title", &SaveDialogOptions::title),
                                        json::field("filters", &SaveDialogOptions::filters).or_default(),
                                        json::field("defaultPath", &SaveDialogOptions::default_path));
    return r;
  }
};

struct MessageDialogOptions {
  std::string message;
  std::optional<std::string> title;
  std::optional<std::string> kind;  // "info", "warning" or "error"
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;  // present: the dialog asks, with two buttons
};

// Each dialog calls `done` exactly once, on any thread, possibly before it
// returns; a failure is a sentence for the user.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The paths chosen; none when the user cancelled.
  virtual void open(const OpenDialogOptions& options,
                    std::function<void(Result<std::vector<std::filesystem::path>>)> done) = 0;
  // The path chosen; none when the user cancelled.
  virtual void save(const SaveDialogOptions& options,
                    std::function<void(Result<std::optional<std::filesystem::path>>)> done) = 0;
  // True when the user chose the confirming button.
  virtual void message(const MessageDialogOptions& options, std::function<void(Result<bool>)> done) = 0;
};

// Dialogs without a window. The answers file is a JSON object with a queue of
// answers per dialog, each dialog taking (and removing) the first of its own:
//   {"open": ["/a.mp4", ["/b.mp4", "/c.mp4"], null], "save": ["/d.srt", null], "message": [true, false]}
// null means the user cancelled. Without a file, every dialog answers no_dialog_text.
class PreparedDialogs final : public Dialogs {
 public:
  explicit PreparedDialogs(std::optional<std::filesystem::path> answers_file) : file_(std::move(answers_file)) {}
  // With the file named by QUESK_DIALOG_ANSWERS, if it is set.
  static std::unique_ptr<PreparedDialogs> from_environment();
  bool has_answers() const { return file_.has_value(); }

  void open(const OpenDialogOptions& options,
            std::function<void(Result<std::vector<std::filesystem::path>>)> done) override;
  void save(const SaveDialogOptions& options,
            std::function<void(Result<std::optional<std::filesystem::path>>)> done) override;
  void message(const MessageDialogOptions& options, std::function<void(Result<bool>)> done) override;

 private:
  Result<json::Value> take(std::string_view dialog);

  std::mutex mutex_;
  std::optional<std::filesystem::path> file_;
};

}  // namespace quesk::shell
