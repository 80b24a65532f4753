#include "records/payloads.h"

#include <algorithm>
#include <iterator>

#include "records/value_helpers.h"

namespace quesk::records {

void serialize_queue_status(const QueueStatus& status, std::string& out) {
  // No path inside: the writer cannot fail.
  json::Writer writer(out, json::Style::compact);
  json::Codec<QueueStatus>::write(writer, status);
}

ProjectRow project_row(const Project& project) {
  ProjectRow row;
  row.id = project.id;
  row.name = project.name;
  row.created_at_ms = project.created_at_ms;
  row.preset = project.options.preset;
  row.source_site = project.source_site;
  row.source_url = project.source_url;
  row.clips_count = project.clips.size();
  row.job = project.job;
  if (project.poster_path && !project.poster_path->empty()) {
    row.cover_path = project.poster_path;
  } else {
    const auto clip = std::find_if(project.clips.begin(), project.clips.end(),
                                   [](const Clip& c) { return c.cover_path && !c.cover_path->empty(); });
    if (clip != project.clips.end()) row.cover_path = clip->cover_path;
  }
  return row;
}

Status serialize_project_rows(const std::vector<ProjectRow>& rows, std::string& out) {
  return json::write_compact(rows, out);
}

void field_account(json::Writer& writer, const std::optional<Account>& account) {
  writer.key("account");
  json::Codec<std::optional<Account>>::write(writer, account);
}

Result<std::vector<AskedTarget>> read_asked_targets(const json::Value& value) {
  return json::read_from_value<std::vector<AskedTarget>>(value);
}

Result<std::vector<AskedAnchor>> read_asked_anchors(const json::Value& value) {
  return json::read_from_value<std::vector<AskedAnchor>>(value);
}

// ---- Unicode lowercase ----------------------------------------------------------------
namespace {

// Every code point whose lowercase is one other code point, as runs that move
// by the same offset every `stride` code points (Unicode 14 character
// database). U+0130 lowercases to two code points and is handled apart.
struct LowerRun {
  char32_t first;
  char32_t last;
  std::int32_t offset;
  std::uint8_t stride;
};

constexpr LowerRun lower_runs[] = {
    {0x0041, 0x005A, 32, 1}, {0x00C0, 0x00D6, 32, 1}, {0x00D8, 0x00DE, 32, 1}, {0x0100, 0x012E, 1, 2},
    {0x0132, 0x0136, 1, 2}, {0x0139, 0x0147, 1, 2}, {0x014A, 0x0176, 1, 2}, {0x0178, 0x0178, -121, 1},
    {0x0179, 0x017D, 1, 2}, {0x0181, 0x0181, 210, 1}, {0x0182, 0x0184, 1, 2}, {0x0186, 0x0186, 206, 1},
    {0x0187, 0x0187, 1, 1}, {0x0189, 0x018A, 205, 1}, {0x018B, 0x018B, 1, 1}, {0x018E, 0x018E, 79, 1},
    {0x018F, 0x018F, 202, 1}, {0x0190, 0x0190, 203, 1}, {0x0191, 0x0191, 1, 1}, {0x0193, 0x0193, 205, 1},
    {0x0194, 0x0194, 207, 1}, {0x0196, 0x0196, 211, 1}, {0x0197, 0x0197, 209, 1}, {0x0198, 0x0198, 1, 1},
    {0x019C, 0x019C, 211, 1}, {0x019D, 0x019D, 213, 1}, {0x019F, 0x019F, 214, 1}, {0x01A0, 0x01A4, 1, 2},
    {0x01A6, 0x01A6, 218, 1}, {0x01A7, 0x01A7, 1, 1}, {0x01A9, 0x01A9, 218, 1}, {0x01AC, 0x01AC, 1, 1},
    {0x01AE, 0x01AE, 218, 1}, {0x01AF, 0x01AF, 1, 1}, {0x01B1, 0x01B2, 217, 1}, {0x01B3, 0x01B5, 1, 2},
    {0x01B7, 0x01B7, 219, 1}, {0x01B8, 0x01B8, 1, 1}, {0x01BC, 0x01BC, 1, 1}, {0x01C4, 0x01C4, 2, 1},
    {0x01C5, 0x01C5, 1, 1}, {0x01C7, 0x01C7, 2, 1}, {0x01C8, 0x01C8, 1, 1}, {0x01CA, 0x01CA, 2, 1},
    {0x01CB, 0x01DB, 1, 2}, {0x01DE, 0x01EE, 1, 2}, {0x01F1, 0x01F1, 2, 1}, {0x01F2, 0x01F4, 1, 2},
    {0x01F6, 0x01F6, -97, 1}, {0x01F7, 0x01F7, -56, 1}, {0x01F8, 0x021E, 1, 2}, {0x0220, 0x0220, -130, 1},
    {0x0222, 0x0232, 1, 2}, {0x023A, 0x023A, 10795, 1}, {0x023B, 0x023B, 1, 1}, {0x023D, 0x023D, -163, 1},
    {0x023E, 0x023E, 10792, 1}, {0x0241, 0x0241, 1, 1}, {0x0243, 0x0243, -195, 1}, {0x0244, 0x0244, 69, 1},
    {0x0245, 0x0245, 71, 1}, {0x0246, 0x024E, 1, 2}, {0x0370, 0x0372, 1, 2}, {0x0376, 0x0376, 1, 1},
    {0x037F, 0x037F, 116, 1}, {0x0386, 0x0386, 38, 1}, {0x0388, 0x038A, 37, 1}, {0x038C, 0x038C, 64, 1},
    {0x038E, 0x038F, 63, 1}, {0x0391, 0x03A1, 32, 1}, {0x03A3, 0x03AB, 32, 1}, {0x03CF, 0x03CF, 8, 1},
    {0x03D8, 0x03EE, 1, 2}, {0x03F4, 0x03F4, -60, 1}, {0x03F7, 0x03F7, 1, 1}, {0x03F9, 0x03F9, -7, 1},
    {0x03FA, 0x03FA, 1, 1}, {0x03FD, 0x03FF, -130, 1}, {0x0400, 0x040F, 80, 1}, {0x0410, 0x042F, 32, 1},
    {0x0460, 0x0480, 1, 2}, {0x048A, 0x04BE, 1, 2}, {0x04C0, 0x04C0, 15, 1}, {0x04C1, 0x04CD, 1, 2},
    {0x04D0, 0x052E, 1, 2}, {0x0531, 0x0556, 48, 1}, {0x10A0, 0x10C5, 7264, 1}, {0x10C7, 0x10C7, 7264, 1},
    {0x10CD, 0x10CD, 7264, 1}, {0x13A0, 0x13EF, 38864, 1}, {0x13F0, 0x13F5, 8, 1}, {0x1C90, 0x1CBA, -3008, 1},
    {0x1CBD, 0x1CBF, -3008, 1}, {0x1E00, 0x1E94, 1, 2}, {0x1E9E, 0x1E9E, -7615, 1}, {0x1EA0, 0x1EFE, 1, 2},
    {0x1F08, 0x1F0F, -8, 1}, {0x1F18, 0x1F1D, -8, 1}, {0x1F28, 0x1F2F, -8, 1}, {0x1F38, 0x1F3F, -8, 1},
    {0x1F48, 0x1F4D, -8, 1}, {0x1F59, 0x1F5F, -8, 2}, {0x1F68, 0x1F6F, -8, 1}, {0x1F88, 0x1F8F, -8, 1},
    {0x1F98, 0x1F9F, -8, 1}, {0x1FA8, 0x1FAF, -8, 1}, {0x1FB8, 0x1FB9, -8, 1}, {0x1FBA, 0x1FBB, -74, 1},
    {0x1FBC, 0x1FBC, -9, 1}, {0x1FC8, 0x1FCB, -86, 1}, {0x1FCC, 0x1FCC, -9, 1}, {0x1FD8, 0x1FD9, -8, 1},
    {0x1FDA, 0x1FDB, -100, 1}, {0x1FE8, 0x1FE9, -8, 1}, {0x1FEA, 0x1FEB, -112, 1}, {0x1FEC, 0x1FEC, -7, 1},
    {0x1FF8, 0x1FF9, -128, 1}, {0x1FFA, 0x1FFB, -126, 1}, {0x1FFC, 0x1FFC, -9, 1}, {0x2126, 0x2126, -7517, 1},
    {0x212A, 0x212A, -8383, 1}, {0x212B, 0x212B, -8262, 1}, {0x2132, 0x2132, 28, 1}, {0x2160, 0x216F, 16, 1},
    {0x2183, 0x2183, 1, 1}, {0x24B6, 0x24CF, 26, 1}, {0x2C00, 0x2C2F, 48, 1}, {0x2C60, 0x2C60, 1, 1},
    {0x2C62, 0x2C62, -10743, 1}, {0x2C63, 0x2C63, -3814, 1}, {0x2C64, 0x2C64, -10727, 1}, {0x2C67, 0x2C6B, 1, 2},
    {0x2C6D, 0x2C6D, -10780, 1}, {0x2C6E, 0x2C6E, -10749, 1}, {0x2C6F, 0x2C6F, -10783, 1},
    {0x2C70, 0x2C70, -10782, 1}, {0x2C72, 0x2C72, 1, 1}, {0x2C75, 0x2C75, 1, 1}, {0x2C7E, 0x2C7F, -10815, 1},
    {0x2C80, 0x2CE2, 1, 2}, {0x2CEB, 0x2CED, 1, 2}, {0x2CF2, 0x2CF2, 1, 1}, {0xA640, 0xA66C, 1, 2},
    {0xA680, 0xA69A, 1, 2}, {0xA722, 0xA72E, 1, 2}, {0xA732, 0xA76E, 1, 2}, {0xA779, 0xA77B, 1, 2},
    {0xA77D, 0xA77D, -35332, 1}, {0xA77E, 0xA786, 1, 2}, {0xA78B, 0xA78B, 1, 1}, {0xA78D, 0xA78D, -42280, 1},
    {0xA790, 0xA792, 1, 2}, {0xA796, 0xA7A8, 1, 2}, {0xA7AA, 0xA7AA, -42308, 1}, {0xA7AB, 0xA7AB, -42319, 1},
    {0xA7AC, 0xA7AC, -42315, 1}, {0xA7AD, 0xA7AD, -42305, 1}, {0xA7AE, 0xA7AE, -42308, 1},
    {0xA7B0, 0xA7B0, -42258, 1}, {0xA7B1, 0xA7B1, -42282, 1}, {0xA7B2, 0xA7B2, -42261, 1},
    {0xA7B3, 0xA7B3, 928, 1}, {0xA7B4, 0xA7C2, 1, 2}, {0xA7C4, 0xA7C4, -48, 1}, {0xA7C5, 0xA7C5, -42307, 1},
    {0xA7C6, 0xA7C6, -35384, 1}, {0xA7C7, 0xA7C9, 1, 2}, {0xA7D0, 0xA7D0, 1, 1}, {0xA7D6, 0xA7D8, 1, 2},
    {0xA7F5, 0xA7F5, 1, 1}, {0xFF21, 0xFF3A, 32, 1}, {0x10400, 0x10427, 40, 1}, {0x104B0, 0x104D3, 40, 1},
    {0x10570, 0x1057A, 39, 1}, {0x1057C, 0x1058A, 39, 1}, {0x1058C, 0x10592, 39, 1}, {0x10594, 0x10595, 39, 1},
    {0x10C80, 0x10CB2, 64, 1}, {0x118A0, 0x118BF, 32, 1}, {0x16E40, 0x16E5F, 32, 1}, {0x1E900, 0x1E921, 34, 1},
};

char32_t simple_lower(char32_t c) {
  const auto after = std::upper_bound(std::begin(lower_runs), std::end(lower_runs), c,
                                      [](char32_t code, const LowerRun& run) { return code < run.first; });
  if (after == std::begin(lower_runs)) return c;
  const LowerRun& run = *std::prev(after);
  if (c > run.last || (c - run.first) % run.stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.offset);
}

// Letters with case: those that lowercase to another letter and those that
// another letter lowercases to.
bool is_cased(char32_t c) {
  if (simple_lower(c) != c) return true;
  return std::any_of(std::begin(lower_runs), std::end(lower_runs), [c](const LowerRun& run) {
    const auto upper = static_cast<char32_t>(static_cast<std::int32_t>(c) - run.offset);
    return upper >= run.first && upper <= run.last && (upper - run.first) % run.stride == 0;
  });
}

// The common characters that may stand inside a word without breaking it:
// apostrophes, word-inner punctuation, combining marks and invisible joiners.
bool is_case_ignorable(char32_t c) {
  switch (c) {
    case U'\'': case U'.': case U':': case U'\u00AD': case U'\u00B7':
    case U'\u2018': case U'\u2019': case U'\u2024': case U'\u2027':
      return true;
    default:
      return (c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F);
  }
}

// Bytes that start no valid sequence are carried through as code points past
// the Unicode range, so no input byte is lost.
constexpr char32_t raw_byte = 0x110000;

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4 : 0;
    const std::string_view sequence = length ? text.substr(i, length) : std::string_view{};
    if (length == 0 || sequence.size() < length || !json::is_valid_utf8(sequence)) {
      out.push_back(raw_byte + lead);
      ++i;
      continue;
    }
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    out.push_back(code);
    i += length;
  }
  return out;
}

void encode(char32_t c, std::string& out) {
  if (c >= raw_byte) {
    out += static_cast<char>(c - raw_byte);
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A capital sigma ends a word when a cased letter comes before it and none
// after it, case-ignorable characters between not counting.
bool ends_word(const std::vector<char32_t>& text, std::size_t at) {
  const auto cased_beyond = [&](auto first, auto last) {
    const auto letter = std::find_if_not(first, last, is_case_ignorable);
    return letter != last && is_cased(*letter);
  };
  return cased_beyond(text.rbegin() + static_cast<std::ptrdiff_t>(text.size() - at), text.rend()) &&
         !cased_beyond(text.begin() + static_cast<std::ptrdiff_t>(at + 1), text.end());
}

// The full lowercase mapping, with the two mappings that are not one code
// point for one: İ to i and a combining dot, and a word-final Σ to ς.
std::string lowercase(std::string_view text) {
  const std::vector<char32_t> codes = decode(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const char32_t c = codes[i];
    if (c == U'\u0130') {
      out += "i\u0307";
    } else if (c == U'\u03A3') {
      out += ends_word(codes, i) ? "\u03C2" : "\u03C3";
    } else {
      encode(simple_lower(c), out);
    }
  }
  return out;
}

}  // namespace

bool media_folder_name_taken(std::span<const json::Value> folders, std::string_view id, std::string_view wanted) {
  const std::string wanted_lower = lowercase(wanted);
  for (const json::Value& folder : folders) {
    std::string_view name;
    if (folder.is_object()) {
      const auto own_id = folder.find("id");
      if (own_id != folder.end() && own_id->is_string() && own_id->get_ref<const std::string&>() == id) continue;
      const auto folder_name = folder.find("name");
      if (folder_name != folder.end() && folder_name->is_string()) name = folder_name->get_ref<const std::string&>();
    }
    if (lowercase(name) == wanted_lower) return true;
  }
  return false;
}

// ---- member builders ---------------------------------------------------------------------

void value_map_field_string(json::Value& object, std::string_view name, std::string_view text) {
  object[std::string(name)] = string_to_json_value(text);
}

void value_map_field_opt_string(json::Value& object, std::string_view name, const std::optional<std::string>& text) {
  object[std::string(name)] = optional_string_to_json_value(text);
}

Status value_map_field_path(json::Value& object, std::string_view name, const std::filesystem::path& path) {
  auto value = path_to_json_value(path);
  if (!value) return Error{value.error()};
  object[std::string(name)] = std::move(*value);
  return {};
}

void value_map_field_opt_u32(json::Value& object, std::string_view name, std::optional<std::uint32_t> value) {
  object[std::string(name)] = json::Codec<std::optional<std::uint32_t>>::to_value(value);
}

void value_map_field_opt_u64(json::Value& object, std::string_view name, std::optional<std::uint64_t> value) {
  object[std::string(name)] = json::Codec<std::optional<std::uint64_t>>::to_value(value);
}

void value_map_field_u64(json::Value& object, std::string_view name, std::uint64_t value) {
  object[std::string(name)] = value;
}

void value_map_field_frame_rate(json::Value& object, std::optional<double> frame_rate) {
  object["frame_rate"] = json::Codec<std::optional<double>>::to_value(frame_rate);
}

void value_map_field_peaks(json::Value& object, std::span<const double> peaks) {
  object["peaks"] = numbers_to_json_array(peaks);
}

void value_map_field_beats(json::Value& object, std::span<const std::uint64_t> beats_ms) {
  object["beats_ms"] = integers_to_json_array(beats_ms);
}

void value_map_field_custom_threads(json::Value& object, std::uint64_t threads) {
  value_map_field_u64(object, "custom_threads", threads);
}

}  // namespace quesk::records
