#include "records/project_media.h"

namespace quesk::records {

// The record holds no path, so its writers never meet the one write failure.

void serialize_project_media(const ProjectMedia& media, std::string& out) {
  json::Writer writer(out, json::Style::compact);
  json::Codec<ProjectMedia>::write(writer, media);
}

void serialize_project_media_list(const std::vector<ProjectMedia>& media, std::string& out) {
  json::Writer writer(out, json::Style::compact);
  json::Codec<std::vector<ProjectMedia>>::write(writer, media);
}

json::Value project_media_value(const ProjectMedia& media) { return json::Codec<ProjectMedia>::to_value(media); }

}  // namespace quesk::records
