#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/crypto.h"
#include "core/files.h"
#include "core/paths.h"
#include "models/models.h"

namespace quesk::models {

namespace fs = std::filesystem;

namespace {

constexpr const char* invalid_range_text = "The model server returned an invalid resume range.";
constexpr const char* must_restart_text = "The interrupted model must restart. Run setup again.";
// How much is written between the syncs of a download on the side.
constexpr std::uint64_t sync_bytes = 32 * 1024 * 1024;

// "1.5 GB": divided by 1024 while a larger unit exists, one decimal past bytes.
std::string size_text(std::uint64_t bytes) {
  static constexpr const char* units[] = {"B", "KB", "MB", "GB", "TB"};
  double size = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (size >= 1024 && unit + 1 < std::size(units)) {
    size /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
  }
  return text;
}

bool printable_ascii_or_tab(std::string_view text) {
  for (const unsigned char c : text) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

// The name itself holds a regular file, not a link or anything else planted there.
bool holds_plain_file(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(file, error)) && !error;
}

// What a partial file holds to resume from; anything but a plain file at its
// name is removed first, so that the download starts afresh inside the folder.
Result<std::uint64_t> resume_offset(const fs::path& partial) {
  std::error_code error;
  const auto status = fs::symlink_status(partial, error);
  if (!fs::exists(status)) return std::uint64_t{0};
  if (!fs::is_regular_file(status)) {
    if (::unlink(partial.c_str()) != 0) return Error{std::system_category().message(errno)};
    return std::uint64_t{0};
  }
  const auto size = fs::file_size(partial, error);
  return error ? 0 : size;
}

// The SHA-256 of a download's bytes, taken on a thread of its own so that
// the transfer does not wait for it. At most `pieces_ahead` pieces wait to be
// hashed; beyond that the transfer waits for the digest.
class DigestOnTheSide {
 public:
  DigestOnTheSide() : worker_([this] { hash_pieces(); }) {}
  DigestOnTheSide(const DigestOnTheSide&) = delete;
  DigestOnTheSide& operator=(const DigestOnTheSide&) = delete;
  ~DigestOnTheSide() { end(); }

  void add(std::string_view piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.size() < pieces_ahead; });
    waiting_.emplace_back(piece);
    changed_.notify_all();
  }

  // The digest in lower-case hexadecimal, once every piece added is hashed.
  std::string finish() {
    end();
    return core::lower_hex(hasher_.finish());
  }

 private:
  static constexpr std::size_t pieces_ahead = 16;

  void end() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
  }

  void hash_pieces() {
    for (;;) {
      std::string piece;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !waiting_.empty() || ended_; });
        if (waiting_.empty()) return;
        piece = std::move(waiting_.front());
        waiting_.pop_front();
        changed_.notify_all();
      }
      hasher_.update(piece);
    }
  }

  core::Sha256 hasher_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  bool ended_ = false;
  std::thread worker_;  // last: it starts once the members it uses exist
};

// Syncs a download's file on a thread of its own each time more was written,
// so that the disk, and any cache beneath it, takes the bytes during the
// transfer and the sync at the end has little left to wait for. The transfer
// never waits for these syncs.
class SyncOnTheSide {
 public:
  explicit SyncOnTheSide(core::OutputFile& file) : file_(file), worker_([this] { sync_while_written(); }) {}
  SyncOnTheSide(const SyncOnTheSide&) = delete;
  SyncOnTheSide& operator=(const SyncOnTheSide&) = delete;
  ~SyncOnTheSide() { end(); }

  // More was written: it is synced once the sync under way ends.
  void written() {
    const std::lock_guard lock(mutex_);
    more_written_ = true;
    changed_.notify_all();
  }

  // Stops syncing; answers the first failure, which the file's own sync at
  // the end would no longer report.
  std::error_code end() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
    return failure_;
  }

 private:
  void sync_while_written() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return more_written_ || ended_; });
      if (ended_) return;
      more_written_ = false;
      lock.unlock();
      const auto error = file_.sync_written();
      lock.lock();
      if (error && !failure_) failure_ = error;
    }
  }

  core::OutputFile& file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool more_written_ = false;
  bool ended_ = false;
  std::error_code failure_;
  std::thread worker_;  // last: it starts once the members it uses exist
};

// One download of one model into its partial file: what the answer's head
// decided and what writing its body met.
class Download {
 public:
  Download(const fs::path& models_dir, const ModelFile& model, std::uint64_t offset,
           const std::function<void(const DownloadProgress&)>& on_progress, const InstallOptions& options)
      : models_dir_(models_dir),
        model_(model),
        partial_(partial_file_of(models_dir, model)),
        on_progress_(on_progress),
        options_(options),
        progress_{offset, model.name, std::nullopt} {}

  core::http::Receiver receiver() {
    return {[this](const core::http::Response& head) { return take_head(head); },
            [this](std::string_view piece) { return take_piece(piece); }};
  }

  bool range_refused() const { return range_refused_; }
  const std::optional<std::string>& failure() const { return failure_; }
  const fs::path& partial() const { return partial_; }

  // Syncs and closes the partial file once the body is whole.
  Status finish() {
    auto error = syncing_ ? syncing_->end() : std::error_code{};
    if (const auto finished = file_.finish(); !error) error = finished;
    if (error) return file_error(partial_, error);
    return {};
  }

  // The finished file's digest check: on the bytes as they came when the file
  // was written from its start, else by reading the file.
  Status verify() {
    if (!digest_) return verify_model_checksum(partial_, model_.sha256);
    if (digest_->finish() != model_.sha256) return Error{checksum_failed_text(partial_)};
    return {};
  }

  Error file_error(const fs::path& file, std::error_code error) const {
    return Error{file.filename().string() + " could not be written in " + core::display_path(models_dir_) + ": " +
                 error.message()};
  }

 private:
  bool stop_with(std::string sentence) {
    failure_ = std::move(sentence);
    return false;
  }

  bool take_head(const core::http::Response& head) {
    if (head.status == 416) {
      range_refused_ = true;
      return false;
    }
    if (head.failed()) return stop_with(core::http::status_failure_text(model_.url, head.status));
    if (head.status == 206) {
      const auto range = head.header("content-range");
      const auto expected = "bytes " + std::to_string(progress_.bytes) + "-";
      if (!range || !printable_ascii_or_tab(*range) || !range->starts_with(expected)) {
        return stop_with(invalid_range_text);
      }
    } else {
      // The server sends the whole file: start again from its first byte.
      progress_.bytes = 0;
    }
    if (progress_.bytes == 0) digest_.emplace();
    if (head.content_length) progress_.total = progress_.bytes + *head.content_length;

    if (head.content_length && options_.free_space) {
      const auto free = options_.free_space(models_dir_);
      if (free && *head.content_length > *free) {
        return stop_with("There is not enough free space for " + model_.name + ": it needs " +
                         size_text(*head.content_length) + " and " + size_text(*free) + " is free.");
      }
    }
    if (const auto error = core::OutputFile::open(partial_, progress_.bytes > 0, file_)) {
      return stop_with(file_error(partial_, error).message);
    }
    syncing_.emplace(file_);
    return true;
  }

  bool take_piece(std::string_view piece) {
    if (const auto error = file_.write(piece)) return stop_with(file_error(partial_, error).message);
    if (digest_) digest_->add(piece);
    progress_.bytes += piece.size();
    unsynced_bytes_ += piece.size();
    if (unsynced_bytes_ >= sync_bytes) {
      syncing_->written();
      unsynced_bytes_ = 0;
    }
    on_progress_(progress_);
    return true;
  }

  const fs::path& models_dir_;
  const ModelFile& model_;
  fs::path partial_;
  const std::function<void(const DownloadProgress&)>& on_progress_;
  const InstallOptions& options_;
  DownloadProgress progress_;
  core::OutputFile file_;
  std::optional<SyncOnTheSide> syncing_;   // after the file: it ends before the file closes
  std::optional<DigestOnTheSide> digest_;  // from the first byte only
  std::uint64_t unsynced_bytes_ = 0;
  bool range_refused_ = false;
  std::optional<std::string> failure_;
};

}  // namespace

fs::path partial_file_of(const fs::path& models_dir, const ModelFile& model) {
  return models_dir / fs::path(model.name).replace_extension("partial");
}

std::optional<std::uint64_t> available_space(const fs::path& folder) {
  struct statvfs volume {};
  if (::statvfs(folder.c_str(), &volume) != 0) return std::nullopt;
  return std::uint64_t{volume.f_bavail} * volume.f_frsize;
}

Status install_model(core::http::Client& client, const fs::path& models_dir, const ModelFile& model,
                     const std::function<void(const DownloadProgress&)>& on_progress, const InstallOptions& options) {
  const auto target = models_dir / model.name;
  // A link at the model's name is replaced by the model itself.
  if (holds_plain_file(target) && verify_model_checksum(target, model.sha256)) {
    remember_verified_model(target);
    return {};
  }

  const auto partial = partial_file_of(models_dir, model);
  const auto resumed = resume_offset(partial);
  if (!resumed) return Error{resumed.error()};
  const std::uint64_t offset = *resumed;
  core::http::Request request{.url = model.url,
                              .connect_timeout = std::chrono::seconds(30),
                              .stall_limit = options.stall_limit,
                              .max_redirects = 10};
  if (offset > 0) request.headers.push_back({"Range", "bytes=" + std::to_string(offset) + "-"});

  Download download(models_dir, model, offset, on_progress, options);
  auto receiver = download.receiver();
  const auto answer = client.send(request, &receiver);
  if (download.failure()) return Error{*download.failure()};
  if (!answer) return Error{answer.error()};

  if (download.range_refused()) {
    // The partial file may already hold the whole model: the move did not happen.
    if (!verify_model_checksum(partial, model.sha256)) {
      if (::unlink(partial.c_str()) != 0) return Error{std::system_category().message(errno)};
      return Error{must_restart_text};
    }
  } else {
    if (auto finished = download.finish(); !finished) return finished;
    if (auto verified = download.verify(); !verified) {
      ::unlink(partial.c_str());
      return verified;
    }
  }
  if (const auto error = core::move_into_place(partial, target)) return download.file_error(target, error);
  remember_verified_model(target);  // the partial file passed its digest just now
  return {};
}

}  // namespace quesk::models
