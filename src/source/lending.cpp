/*
 * Looks up a library entry's media file with library::open_account_media and lends it out as a
 * plain path, a granted path, a playable proxy or prepared project media. An entry that does not
 * open answers that lookup's own error. The preview and the import both pass a link-resolved path
 * to the grant, but a refusal fails the preview and is merely logged by the import. The proxy is
 * kept on disk, so later requests answer from the finished file without another prepare run.
 */
#include "source/lending.h"

#include <optional>
#include <system_error>

#include "core/log.h"
#include "core/paths.h"
#include "library/store.h"
#include "library/store_commands.h"

namespace quesk::source {

namespace fs = std::filesystem;

namespace {

constexpr const char* target = "quesk_desktop::source";

}  // namespace

Result<std::string> fetch_account_media(const fs::path& app_data, const std::string& asset) {
  auto file = library::open_account_media(app_data, asset);
  if (!file) return Error{file.error()};
  return file->string();
}

Result<std::string> preview_account_media(const fs::path& app_data, const std::string& asset, const GrantFile& grant) {
  auto file = library::open_account_media(app_data, asset);
  if (!file) return Error{file.error()};
  std::error_code error;
  // Canonicalizing needs the file to exist, so an entry whose file has gone since the lookup ends
  // here. The path granted is the same one returned to the caller.
  const fs::path canonical = fs::canonical(*file, error);
  if (error) return Error{"This file was moved or removed. Import it again from its current location."};
  if (auto granted = grant(canonical); !granted) return Error{granted.error()};
  return canonical.string();
}

Result<std::string> library_media_proxy(jobs::JobContext& context, const std::string& asset) {
  // The folder name below comes from the parsed id's own text, not from the text the caller
  // passed, so other text never becomes part of a path.
  const auto id = core::Uuid::parse(asset);
  if (!id) return Error{"Choose a valid file."};
  auto file = library::open_account_media(context.paths.app_data, id->to_string());
  if (!file) return Error{file.error()};
  const fs::path own = library::previews_folder(context.paths.engine.tools.media_dir) / id->to_string();
  const fs::path proxy = own / "proxy.mp4";
  std::error_code error;
  // An error here counts as no proxy yet, and the code goes on to make one.
  if (fs::is_regular_file(proxy, error)) return proxy.string();
  // Made aside and moved in whole, so that a run cut short never leaves a proxy that will not play.
  const fs::path making = own / ("making-" + core::Uuid::generate_v4().to_string());
  auto answer = run_prepare(context, *file, making);
  std::optional<std::string> made;
  if (answer && answer->is_object() && answer->contains("proxy") && (*answer)["proxy"].is_string())
    made = (*answer)["proxy"].get<std::string>();
  // The rename must come before remove_all, which deletes whatever is still in the making folder.
  // Its error is not read: the is_regular_file check below decides whether a proxy is in place.
  if (made) fs::rename(*made, proxy, error);
  fs::remove_all(making, error);
  if (!answer) return Error{answer.error()};
  if (!made || !fs::is_regular_file(proxy, error)) return Error{no_proxy_text};
  return proxy.string();
}

Result<json::Value> import_account_media(jobs::JobContext& context, const GrantFile& grant,
                                         const core::Uuid& project_id, const std::string& asset) {
  // Kept in a local until the return, so the registration spans the whole preparation.
  auto registration = context.gate->refuse_while_updating();
  if (!registration) return Error{registration.error()};
  auto file = library::open_account_media(context.paths.app_data, asset);
  if (!file) return Error{file.error()};
  auto media = prepare_media(context, *file, std::nullopt, project_id);
  if (!media) return Error{media.error()};
  // The item is in the project already: a file the page cannot reach only goes unseen.
  if (const auto canonical = canonicalize_path(media->path)) {
    if (auto granted = grant(*canonical); !granted) {
      core::log_warn(target, "a borrowed file could not be granted",
                     {{"path", core::display_path(*canonical)}, {"error", granted.error()}});
    }
  }
  // Built as a value, so its members come in name order.
  return json::to_json_value(*media);
}

}  // namespace quesk::source
