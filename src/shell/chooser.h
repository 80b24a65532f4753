#pragma once
// The page's own file chooser, for a page shown in a browser where the
// program has no dialog of its own: folder listings, and the checks a chosen
// path passes before the page may use it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "shell/dialogs.h"

namespace quesk::shell {

struct ChooserEntry {
  std::string name;
  bool folder = false;

  static const auto& record() {
    static const auto r = json::record<ChooserEntry>("ChooserEntry", json::field("name", &ChooserEntry::name),
                                                     json::field("folder", &ChooserEntry::folder));
    return r;
  }
};

struct FolderListing {
  std::string path;
  std::optional<std::string> parent;  // none at the root
  std::string home;
  std::vector<ChooserEntry> entries;  // folders first, then by name

  static const auto& record() {
    static const auto r = json::record<FolderListing>(
        "FolderListing", json::field("path", &FolderListing::path), json::field("parent", &FolderListing::parent),
        json::field("home", &FolderListing::home), json::field("entries", &FolderListing::entries));
    return r;
  }
};

// The readable folders of `folder` (the home folder when none), and with a
// file dialog its readable regular files that one of the filters takes.
// Hidden names, devices, pipes and sockets are left out; links are followed.
Result<FolderListing> list_folder(const std::optional<std::string>& folder, const OpenDialogOptions& options);

// The paths chosen in the page, after the checks a dialog's answer passes:
// absolute, there, readable, a folder or a regular file as the dialog asks,
// taken by its filters, and one only unless several may be chosen.
Result<std::vector<std::filesystem::path>> check_chosen(const std::vector<std::string>& paths,
                                                        const OpenDialogOptions& options);

}  // namespace quesk::shell
