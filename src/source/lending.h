#pragma once
// Library entries lent to projects: the file stays where it lies, and a new
// project, a preview or a project's media refers to it there.

#include <filesystem>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "core/uuid.h"
#include "jobs/jobs.h"
#include "source/intake.h"

namespace quesk::source {

// The entry's file, as the entry names it.
Result<std::string> fetch_account_media(const std::filesystem::path& app_data, const std::string& asset);

// The entry's file with its links resolved, opened to the page.
Result<std::string> preview_account_media(const std::filesystem::path& app_data, const std::string& asset,
                                          const GrantFile& grant);

// A copy of the entry's video that the page can play, made once when first asked for, kept
// among the entry's prepared files.
Result<std::string> library_media_proxy(jobs::JobContext& context, const std::string& asset);

inline constexpr const char* no_proxy_text =
    "QueskCut could not make a version of this file that plays here. The file may be damaged.";

// The entry's file prepared as media of the project; answers the new item's
// members as one value, in name order.
Result<json::Value> import_account_media(jobs::JobContext& context, const GrantFile& grant,
                                         const core::Uuid& project_id, const std::string& asset);

}  // namespace quesk::source
