/*
 * Decides a file's type from its leading bytes and, when those say nothing, from its extension.
 * Both public functions run the same probe, which tries the container formats that need a look
 * inside before the plain signature table. They part afterwards: one looks the extension up in a
 * type table, the other in a list of media extensions. The views returned point at string
 * literals, so callers may keep them.
 */
#include "shell/content_type.h"

#include <algorithm>
#include <array>
#include <string>

namespace quesk::shell {
namespace {

using namespace std::string_view_literals;

struct Signature {
  std::size_t offset;
  // Written with the `sv` suffix in the table because some signatures contain zero bytes, at which
  // a plain literal's view would end.
  std::string_view bytes;
  std::string_view type;
};

// Checked in order; the first match wins.
constexpr std::array signatures = {
    Signature{0, "\x89PNG\r\n\x1A\n"sv, "image/png"},
    Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{0, "II*\0"sv, "image/tiff"},
    Signature{0, "MM\0*"sv, "image/tiff"},
    Signature{0, "BM"sv, "image/bmp"},
    Signature{0, "\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{0, "\xFF\xFB"sv, "audio/mpeg"},
    Signature{0, "\xFF\xF3"sv, "audio/mpeg"},
    Signature{0, "\xFF\xF2"sv, "audio/mpeg"},
    Signature{0, "\xFF\xF1"sv, "audio/aac"},
    Signature{0, "\xFF\xF9"sv, "audio/aac"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{0, "fLaC"sv, "audio/x-flac"},
    Signature{0, "MThd"sv, "audio/midi"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "\0\1\0\0\0"sv, "font/ttf"},
    Signature{0, "OTTO"sv, "font/otf"},
    Signature{0, "PK\3\4"sv, "application/zip"},
    Signature{0, "\x1F\x8B"sv, "application/gzip"},
    Signature{0, "7z\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed"},
    Signature{0, "Rar!\x1A\x07"sv, "application/vnd.rar"},
    Signature{0, "BZh"sv, "application/x-bzip2"},
    Signature{0,
              "\xFD"
              "7zXZ\0"sv,
              "application/x-xz"},
    Signature{257, "ustar"sv, "application/x-tar"},
    Signature{0, "%PDF-"sv, "application/pdf"},
    Signature{0, "{\\rtf"sv, "application/rtf"},
    Signature{0, "SQLite format 3\0"sv, "application/vnd.sqlite3"},
    Signature{0, "\0asm"sv, "application/wasm"},
};

// The ISO media family names its kind by the major brand after "ftyp".
std::string_view iso_media_type(std::string_view head) {
  // Twelve bytes are the least that hold the box size (0 to 3), "ftyp" (4 to 7) and the brand (8
  // to 11). The length test comes first because `substr` throws when it starts past the end.
  if (head.size() < 12 || head.substr(4, 4) != "ftyp") return {};
  const auto brand = head.substr(8, 4);
  if (brand == "avif" || brand == "avis") return "image/avif";
  if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1") return "image/heif";
  if (brand == "qt  ") return "video/quicktime";
  if (brand == "M4A " || brand == "M4B ") return "audio/mp4";
  // Takes the whole family by prefix, such as "3gp4" and "3g2a".
  if (brand.starts_with("3g")) return "video/3gpp";
  // Any other brand, such as "isom", counts as MP4.
  return "video/mp4";
}

std::string_view riff_type(std::string_view head) {
  if (head.size() < 12 || head.substr(0, 4) != "RIFF") return {};
  // Bytes 4 to 7 hold the chunk size and are skipped.
  const auto kind = head.substr(8, 4);
  if (kind == "WEBP") return "image/webp";
  if (kind == "WAVE") return "audio/wav";
  if (kind == "AVI ") return "video/x-msvideo";
  return {};
}

// Matroska and WebM share one header; WebM names itself in the document type.
std::string_view ebml_type(std::string_view head) {
  if (!head.starts_with("\x1A\x45\xDF\xA3"sv)) return {};
  // The header's fields are not parsed: the word is searched for anywhere in the head, and without
  // it the file counts as Matroska.
  return head.find("webm") != std::string_view::npos ? "video/webm" : "video/x-matroska";
}

// Returns an empty view when nothing matches, which callers take as the sign to go by the
// extension.
std::string_view probe(std::string_view head) {
  for (const auto kind : {iso_media_type(head), riff_type(head), ebml_type(head)}) {
    if (!kind.empty()) return kind;
  }
  for (const auto& signature : signatures) {
    // The length test guards the `substr` after it. For the tar entry, 257 + 5 means a head under
    // 262 bytes is passed over.
    if (head.size() >= signature.offset + signature.bytes.size() &&
        head.substr(signature.offset, signature.bytes.size()) == signature.bytes) {
      return signature.type;
    }
  }
  return {};
}

struct Extension {
  std::string_view extension;
  std::string_view type;
};

// Extensions stand in lower case without the dot, the form `lowercase_extension` returns.
constexpr std::array extensions = {
    Extension{"bin", "application/octet-stream"},
    Extension{"css", "text/css"},
    Extension{"less", "text/css"},
    Extension{"sass", "text/css"},
    Extension{"styl", "text/css"},
    Extension{"csv", "text/csv"},
    Extension{"html", "text/html"},
    Extension{"ico", "image/vnd.microsoft.icon"},
    Extension{"js", "text/javascript"},
    Extension{"mjs", "text/javascript"},
    Extension{"json", "application/json"},
    Extension{"jsonld", "application/ld+json"},
    Extension{"mp4", "video/mp4"},
    Extension{"rtf", "application/rtf"},
    Extension{"svg", "image/svg+xml"},
    Extension{"txt", "text/plain"},
};

// "/a.b/Clip.MP4" gives "mp4", "x.tar.gz" gives "gz", and "/a.b/clip" gives nothing because only
// the last path component is searched. Without a slash, `npos` + 1 wraps to 0 and the whole path
// is the name.
std::string lowercase_extension(std::string_view path) {
  const auto name = path.substr(path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  // Changes ASCII letters only, whatever the locale.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return extension;
}

}  // namespace

std::string_view content_type_of(std::string_view path, std::string_view head) {
  const auto extension = lowercase_extension(path);
  if (extension != "svg") {
    // Cut to `probe_size`, so a longer head gives the same answer as the documented one.
    if (const auto probed = probe(head.substr(0, probe_size)); !probed.empty()) return probed;
  }
  for (const auto& known : extensions) {
    if (known.extension == extension) return known.type;
  }
  return "application/octet-stream";
}

bool is_media_kind(std::string_view path, std::string_view head) {
  const auto is_media_type = [](std::string_view type) {
    return type.starts_with("video/") || type.starts_with("audio/") || type.starts_with("image/");
  };
  const auto extension = lowercase_extension(path);
  if (extension != "svg") {
    // A match is final in both directions: a zip archive named "a.mp4" is refused, and a PNG named
    // "notes.txt" is accepted.
    if (const auto probed = probe(head.substr(0, probe_size)); !probed.empty()) return is_media_type(probed);
  }
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  if (head.starts_with("#!") || head.starts_with("\x7F" "ELF")) return false;
  // Keep the size equal to the number of entries. Too small does not compile; too large leaves
  // empty views at the end, which would match every file without an extension.
  static constexpr std::array<std::string_view, 36> media_extensions = {
      "mp4", "m4v", "mov",  "mkv", "webm", "avi", "mpg",  "mpeg", "ts",   "mts", "m2ts", "flv",
      "wmv", "3gp", "mp3",  "m4a", "aac",  "wav", "flac", "ogg",  "oga",  "opus", "png", "jpg",
      "jpeg", "gif", "webp", "bmp", "avif", "heic", "svg", "ico", "srt",  "vtt",  "ass", "ssa"};
  return std::find(media_extensions.begin(), media_extensions.end(), extension) != media_extensions.end();
}

}  // namespace quesk::shell
