#pragma once
// The commands the shell answers itself on the page's behalf: dialogs and
// the opener, under their reserved names ("plugin:dialog|open", ...).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "shell/chooser.h"
#include "shell/dialogs.h"
#include "shell/opener.h"
#include "shell/reply.h"

namespace quesk::shell {

inline constexpr std::string_view nothing_dropped_text =
    "QueskCut could not tell which file was dropped. Drop it from your file manager, or choose it.";

// Where the page may be shown and who shows its dialogs.
struct Facilities {
  bool window = false;        // the program shows the page in its own window
  bool page_chooses = false;  // no dialog of the program's: the page shows its own chooser
  bool page_asks = false;     // the page is in a browser, which asks its questions

  static const auto& record() {
    static const auto r = json::record<Facilities>("Facilities", json::field("window", &Facilities::window),
                                                   json::field("page_chooses", &Facilities::page_chooses),
                                                   json::field("page_asks", &Facilities::page_asks));
    return r;
  }
};

// The files last dragged onto the window from outside, taken: the window forgets them.
using TakeDroppedFiles = std::function<std::vector<std::filesystem::path>()>;
// Brings the program's window to the front; false without one.
using BringToFront = std::function<bool()>;

class ShellCommands {
 public:
  // Both must outlive this object and every dialog it opens; `version` is the running program's.
  ShellCommands(Dialogs& dialogs, const Opener& opener, std::string version, Facilities facilities = {},
                TakeDroppedFiles take_dropped = {}, BringToFront bring_to_front = {})
      : dialogs_(dialogs),
        opener_(opener),
        version_(std::move(version)),
        facilities_(facilities),
        take_dropped_(std::move(take_dropped)),
        bring_to_front_(std::move(bring_to_front)) {}

  // False when `name` is none of the shell's commands; the reply is then untouched.
  //   plugin:dialog|open     {options?: OpenDialogOptions}    → null, a path, or a list with `multiple`
  //   plugin:dialog|save     {options?: SaveDialogOptions}    → null or a path
  //   plugin:dialog|message  {message, title?, kind?, okLabel?, cancelLabel?} → true when confirmed
  //   plugin:opener|open_url {url}                            → null
  //   plugin:opener|open_path, plugin:opener|reveal_item_in_dir {path} → null
  //   plugin:dialog|list     {path?, options?: OpenDialogOptions} → FolderListing (the page's chooser)
  //   plugin:dialog|check    {paths, options?: OpenDialogOptions}  → the paths, checked as a dialog's answer
  //   plugin:window|dropped  {options?: OpenDialogOptions}    → the files dropped on the window, checked as
  //                                                             a dialog's answer
  //   plugin:window|set_focus {}                            → null; a later start of the program asks for it
  //   plugin:app|version     {}                               → the version text
  //   plugin:app|facilities  {}                               → Facilities
  bool handle(const std::string& name, const json::Value& args, const Reply& reply);

 private:
  void open_dialog(const std::string& name, const json::Value& args, const Reply& reply);
  void save_dialog(const std::string& name, const json::Value& args, const Reply& reply);
  void message_dialog(const std::string& name, const json::Value& args, const Reply& reply);
  void open_url(const std::string& name, const json::Value& args, const Reply& reply);
  void open_path(const std::string& name, const json::Value& args, const Reply& reply);
  void reveal(const std::string& name, const json::Value& args, const Reply& reply);
  void version(const std::string& name, const json::Value& args, const Reply& reply);
  void list(const std::string& name, const json::Value& args, const Reply& reply);
  void check(const std::string& name, const json::Value& args, const Reply& reply);
  void facilities(const std::string& name, const json::Value& args, const Reply& reply);
  void dropped(const std::string& name, const json::Value& args, const Reply& reply);
  void set_focus(const std::string& name, const json::Value& args, const Reply& reply);

  Dialogs& dialogs_;
  const Opener& opener_;
  std::string version_;
  Facilities facilities_;
  TakeDroppedFiles take_dropped_;
  BringToFront bring_to_front_;
};

}  // namespace quesk::shell
