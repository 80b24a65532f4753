#pragma once
// The failure of a request to the account's sync routes, and the upload of a
// project's clip files to them, piece by piece, resuming where the site
// stopped receiving.

#include <cstdint>
#include <string>
#include <string_view>

#include "auth/site.h"
#include "core/http_client.h"
#include "core/result.h"
#include "records/project.h"

namespace quesk::upload {

struct SiteError {
  enum class Kind { Storage, NotPaired, Unreachable, Withdrawn, ProjectRefused, Declined, Status };

  SiteError(Kind kind, std::string text = {}, std::uint16_t status = 0)
      : kind(kind), text(std::move(text)), status(status) {}

  Kind kind;
  std::string text;      // Storage: the store's sentence; Unreachable, ProjectRefused, Declined
  std::uint16_t status;  // Status

  std::string display() const;
};

std::string display_pairing_error(const SiteError& error);

template <class T>
using SiteResult = Outcome<T, SiteError>;

// The credentials and the road of one sync pass.
struct SyncClient {
  auth::Credentials credentials;
  auth::SiteRoad road;
};

// Plain http reaches only this machine, so that a token never crosses a network unencrypted.
bool pairable_host(std::string_view host);

// The first 16 bytes of the SHA-256 of the bytes, as 32 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

inline constexpr std::uint64_t piece_size = 4 * 1024 * 1024;

// Sends every clip file of the project that the site does not hold whole;
// missing files and folders are skipped. The first clip that fails ends it.
SiteResult<void> upload_clip_media(const SyncClient& client, const records::Project& project);

}  // namespace quesk::upload
