#pragma once
// The content type of a local file, from its first bytes and its name.

#include <cstddef>
#include <string_view>

namespace quesk::shell {

// How many leading bytes the probe looks at.
inline constexpr std::size_t probe_size = 8192;

// `head` is the file's first min(length, probe_size) bytes. A ".svg" path is
// not probed; a file whose bytes match no signature takes its type from its
// extension, and an unknown extension gives application/octet-stream.
std::string_view content_type_of(std::string_view path, std::string_view head);

// Whether the file is of a kind the program writes or the user brings to it:
// video, sound, a picture or subtitles. Its first bytes decide when they match
// a signature; else its extension, unless they begin as a program or a script.
bool is_media_kind(std::string_view path, std::string_view head);

}  // namespace quesk::shell
