// DELETE routes: one document by collection and id, or a media folder with
// its items taken out of it.

#include <utility>

#include "library/database.h"
#include "library/document.h"
#include "library/route.h"
#include "library/store.h"

namespace quesk::library {
namespace {

json::Value deleted() { return one_member("deleted", true); }

// Both writes belong in the one transaction that repository_delete opens: run singly, a failed
// second write would leave the folder in place but already emptied.
Result<json::Value> delete_media_folder(sqlite::Connection& db, std::string_view id) {
  auto folder = get_document(db, Collection::media_folders, id);
  if (!folder) return Error{folder.error()};
  if (!*folder) return Error{"The folder was not found."};
  // The SQL NULL is stored as a JSON null, so the member stays but no longer matches a folder
  // filter, which asks for a string. A folder without items changes no row, which is no error.
  if (auto unfiled = db.run("UPDATE documents SET body=json_set(body,'$.folder_id',NULL) WHERE collection='media' AND "
                            "json_extract(body,'$.folder_id')=?1",
                            {id});
      !unfiled) {
    return Error{unfiled.error()};
  }
  if (auto removed = db.run("DELETE FROM documents WHERE collection='media-folders' AND slug=?1", {id}); !removed) {
    return Error{removed.error()};
  }
  return deleted();
}

}  // namespace

Result<json::Value> repository_delete(const DocumentStore& store, std::string_view path) {
  auto route = parse_route(path);
  if (!route) return Error{route.error()};
  // "media" has no item and stops here, while "media/" has an empty one and goes on.
  if (!route->item) return Error{"Choose an item."};
  const std::string& id = *route->item;

  if (route->collection == Collection::media_folders) {
    return in_transaction(store.folder(), [&](sqlite::Connection& db) { return delete_media_folder(db, id); });
  }

  auto db = open_database(store.folder());
  if (!db) return Error{db.error()};
  // The document is read just for the built_in test. A missing one is no failure: the DELETE then
  // matches no row and the answer is the same.
  auto document = get_document(*db, route->collection, id);
  if (!document) return Error{document.error()};
  if (*document && is_true(**document, "built_in")) return Error{"Built-in templates cannot be deleted."};
  if (auto removed =
          db->run("DELETE FROM documents WHERE collection=?1 AND slug=?2", {collection_name(route->collection), id});
      !removed) {
    return Error{removed.error()};
  }
  return deleted();
}

}  // namespace quesk::library
