// Clip uploads against a scripted site on 127.0.0.1 that keeps what it received.

#include "upload/upload.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "http_server.h"
#include "project_fixture.h"
#include "temp_folder.h"

namespace quesk::upload {
namespace {

namespace fs = std::filesystem;
using test::HttpServer;
using test::RecordedRequest;
using test::ScriptedAnswer;

// The multipart parts of a piece request, by name, in order.
std::vector<std::pair<std::string, std::string>> form_parts(const RecordedRequest& request) {
  // The header must carry the boundary as its last, unquoted parameter, because everything after
  // "boundary=" (9 characters) is taken as it stands. A body delimiter is that text with two
  // dashes in front.
  const auto type = request.header("content-type").value_or("");
  const std::string boundary = "--" + type.substr(type.find("boundary=") + 9);
  std::vector<std::pair<std::string, std::string>> parts;
  std::size_t at = request.body.find(boundary);
  while (at != std::string::npos) {
    // A part begins after the delimiter and its line break, 2 bytes. The closing delimiter has no
    // other after it, so the search for the next one fails there and ends the loop.
    const std::size_t start = at + boundary.size() + 2;
    const std::size_t next = request.body.find(boundary, start);
    if (next == std::string::npos) break;
    // The line break before the next delimiter belongs to the framing, so 2 bytes come off the
    // end. Left on, they would make each value, and the sizes computed from it, too long.
    const std::string part = request.body.substr(start, next - start - 2);
    const std::size_t blank = part.find("\r\n\r\n");
    const std::string head = part.substr(0, blank);
    // The first match has to be the field's own name: filename=" contains the same text, so this
    // relies on name coming before filename in the part's headers.
    const auto name_at = head.find("name=\"") + 6;
    std::string name = head.substr(name_at, head.find('"', name_at) - name_at);
    // The suffix folds the file name and content type into the part's name, so one comparison with
    // "chunk (piece)" checks these headers as well.
    if (head.find("filename=\"piece\"") != std::string::npos &&
        head.find("Content-Type: application/octet-stream") != std::string::npos) {
      name += " (piece)";
    }
    parts.emplace_back(name, part.substr(blank + 4));
    at = next;
  }
  return parts;
}

// Public: the case table arranges the site through it.
class ClipUpload : public testing::TempFolderTest {
 public:
  // The handler captures this and reads the mutex and both functions, which is why server_ is
  // declared last: it is built after them and destroyed before them. The answer is copied under
  // the lock and run outside it, so a slow answer does not block on_status or on_piece. Both must
  // be set before the first request, since calling an empty std::function throws.
  ClipUpload()
      : server_([this](const RecordedRequest& request) {
          std::function<ScriptedAnswer(const RecordedRequest&)> answer;
          {
            const std::lock_guard lock(mutex_);
            answer = request.method == "GET" ? status_ : piece_;
          }
          return answer(request);
        }) {}

  void on_status(std::function<ScriptedAnswer(const RecordedRequest&)> answer) {
    const std::lock_guard lock(mutex_);
    status_ = std::move(answer);
  }
  void on_piece(std::function<ScriptedAnswer(const RecordedRequest&)> answer) {
    const std::lock_guard lock(mutex_);
    piece_ = std::move(answer);
  }
  // A site that takes every piece whole.
  void taking_everything() {
    // An empty object claims neither completion nor any bytes held, so the upload starts at offset
    // 0.
    on_status([](const RecordedRequest&) { return ScriptedAnswer::text(200, "{}"); });
    on_piece([](const RecordedRequest& request) {
      const auto parts = form_parts(request);
      // Depends on the part order: the offset is first and the data fifth. A piece at 4194304
      // holding 4194304 bytes is answered with 8388608, the offset of the next one.
      const auto end = std::stoull(parts.at(0).second) + parts.at(4).second.size();
      return ScriptedAnswer::text(200, R"({"received_bytes":)" + std::to_string(end) + "}");
    });
  }

  records::Project project_with(std::vector<fs::path> files) {
    auto project = testing::named_project("p");
    // Ranks count from 1 in the order given, whether or not the file exists, so the third path has
    // rank 3.
    std::uint64_t rank = 1;
    for (auto& file : files) {
      records::Clip clip;
      clip.rank = rank++;
      clip.path = std::move(file);
      clip.aspect_ratio = "1:1";
      project.clips.push_back(clip);
    }
    return project;
  }
  SiteResult<void> upload(const records::Project& project, const std::string& token = "tok") {
    return upload_clip_media({{server_.origin(), token}, road_}, project);
  }
  fs::path clip_file(const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    // The letters repeat every 26 bytes, which does not divide the piece size, so pieces start
    // differently: offset 0 with 'a', 4194304 with 'k' and 8388608 with 'u'. Data sent from the
    // wrong one of these offsets would not compare equal.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    testing::write_text(root_ / name, bytes);
    return root_ / name;
  }

  // A short limit lets the case of the silent site fail after about a second.
  auth::SiteRoad road_{.upload_stall_limit = std::chrono::seconds(1)};
  std::mutex mutex_;
  std::function<ScriptedAnswer(const RecordedRequest&)> status_, piece_;
  HttpServer server_;
};

TEST(Sha256Hex, TheFirstSixteenBytesAsThirtyTwoDigits) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb924");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223");
}

TEST_F(ClipUpload, ALargeFileGoesInPiecesWithExactParts) {
  taking_everything();
  const auto file = clip_file("clip.mp4", 10'000'000);
  // The missing file and the folder are passed over without a request or an error, yet keep their
  // ranks, hence clips/3 in the route below.
  const auto project = project_with({root_ / "missing.mp4", root_, file});
  const auto uploaded = upload(project);
  ASSERT_TRUE(uploaded.ok()) << uploaded.error().display();
  const auto sent = server_.requests();
  // One status request and three pieces: 10,000,000 bytes are two pieces of 4,194,304 and a last
  // one of 1,611,392.
  ASSERT_EQ(sent.size(), 4u);
  const std::string route = "/api/desktop/projects/" + project.id.to_string() + "/clips/3/media";
  const std::string bytes = testing::read_text(file);
  const std::string digest = sha256_hex(bytes);
  EXPECT_EQ(sent[0].method + " " + sent[0].target, "GET " + route + "?digest=" + digest);
  const std::uint64_t offsets[] = {0, 4'194'304, 8'388'608};
  for (int i = 0; i < 3; ++i) {
    const auto& piece = sent[i + 1];
    EXPECT_EQ(piece.method + " " + piece.target, "POST " + route);
    const auto end = std::min<std::uint64_t>(offsets[i] + piece_size, bytes.size());
    EXPECT_EQ(form_parts(piece), (std::vector<std::pair<std::string, std::string>>{
                                     {"offset", std::to_string(offsets[i])},
                                     {"total_bytes", "10000000"},
                                     {"digest", digest},
                                     {"aspect_ratio", "1:1"},
                                     {"chunk (piece)", bytes.substr(offsets[i], end - offsets[i])}}));
  }
  for (const auto& request : sent) {
    EXPECT_EQ(request.header("authorization"), "Bearer tok");
    EXPECT_EQ(request.header("user-agent"), std::nullopt);
    EXPECT_EQ(request.header("accept"), "*/*");
  }
}

TEST_F(ClipUpload, WhatTheSiteAnswersDecidesWhereToGoOn) {
  const auto file = clip_file("clip.mp4", 5000);
  const struct {
    const char* name;
    std::function<void(ClipUpload&)> arrange;
    const char* failure;                    // nullptr: done
    std::vector<std::string> piece_starts;  // the offsets sent
  } cases[] = {
      {"a status of 404 starts at 0",
       [](ClipUpload& t) {
         t.taking_everything();
         // A 404 means nothing is held yet and is no failure; its body is not JSON and must not be
         // reported as unreadable.
         t.on_status([](const RecordedRequest&) { return ScriptedAnswer::text(404, "gone"); });
       },
       nullptr,
       {"0"}},
      {"complete sends nothing",
       [](ClipUpload& t) {
         t.taking_everything();
         t.on_status([](const RecordedRequest&) { return ScriptedAnswer::text(200, R"({"complete":true})"); });
       },
       nullptr,
       {}},
      {"all bytes held sends nothing",
       [](ClipUpload& t) {
         t.taking_everything();
         // 9000 is more than the file's 5000 bytes, so a count beyond the end is also taken as
         // finished.
         t.on_status([](const RecordedRequest&) { return ScriptedAnswer::text(200, R"({"received_bytes":9000})"); });
       },
       nullptr,
       {}},
      {"409 resumes where the site says",
       [](ClipUpload& t) {
         t.taking_everything();
         // The piece at 0 is turned down with 1000 bytes held, so the next must start at 1000,
         // where the site reports completion.
         t.on_piece([](const RecordedRequest& request) {
           return form_parts(request)[0].second == "0" ? ScriptedAnswer::text(409, R"({"received_bytes":1000})")
                                                       : ScriptedAnswer::text(200, R"({"complete":true})");
         });
       },
       nullptr,
       {"0", "1000"}},
      {"no progress",
       [](ClipUpload& t) {
         t.taking_everything();
         // The count does not move past the offset just sent. The upload has to give up after one
         // piece, or it would send the same bytes for ever.
         t.on_piece([](const RecordedRequest&) { return ScriptedAnswer::text(200, R"({"received_bytes":0})"); });
       },
       "the upload stopped making progress could not be reached",
       {"0"}},
      {"413",
       [](ClipUpload& t) {
         t.taking_everything();
         t.on_piece([](const RecordedRequest&) { return ScriptedAnswer::text(413, ""); });
       },
       "the site refused this project: the site would not take that clip: 413 Payload Too Large",
       {"0"}},
      {"401 on the status",
       [](ClipUpload& t) {
         t.taking_everything();
         t.on_status([](const RecordedRequest&) { return ScriptedAnswer::text(401, ""); });
       },
       "this machine's access has been withdrawn; pair it again",
       {}},
      {"401 on a piece",
       [](ClipUpload& t) {
         t.taking_everything();
         t.on_piece([](const RecordedRequest&) { return ScriptedAnswer::text(401, ""); });
       },
       "this machine's access has been withdrawn; pair it again",
       {"0"}},
      {"an unreadable status",
       [](ClipUpload& t) {
         t.taking_everything();
         t.on_status([](const RecordedRequest&) { return ScriptedAnswer::text(200, "[true"); });
       },
       "error decoding response body: ",
       {}},
      {"a site that stops answering",
       [](ClipUpload& t) {
         t.taking_everything();
         t.on_piece([](const RecordedRequest&) {
           // Had this answer arrived whole, 5000 of 5000 bytes would have ended the upload well,
           // so the failure can only come from the stall.
           auto answer = ScriptedAnswer::text(200, R"({"received_bytes":5000})");
           answer.stall_after = 0;
           return answer;
         });
       },
       "stalled",
       {"0"}},
  };
  for (const auto& c : cases) {
    // The cases share one fixture and server. Requests are cleared here, and each arrange begins
    // with taking_everything, so no answer or request carries over from the case before.
    server_.clear_requests();
    c.arrange(*this);
    auto sent = upload(project_with({file}));
    if (c.failure) {
      // Must stop the test on an unexpected success, because the next line reads the error. The
      // text is matched as a substring, so a case may name only the stable part of a message.
      ASSERT_FALSE(sent.ok()) << c.name;
      EXPECT_NE(sent.error().display().find(c.failure), std::string::npos) << c.name << ": " << sent.error().display();
    } else {
      EXPECT_TRUE(sent.ok()) << c.name << ": " << sent.error().display();
    }
    std::vector<std::string> starts;
    for (const auto& request : server_.requests()) {
      // Status requests are left out; they carry no form to parse.
      if (request.method == "POST") starts.push_back(form_parts(request).at(0).second);
    }
    EXPECT_EQ(starts, c.piece_starts) << c.name;
  }
}

TEST_F(ClipUpload, AnEmptyFileEndsTheProjectsUploadAndLaterClipsWait) {
  taking_everything();
  auto sent = upload(project_with({clip_file("empty.mp4", 0), clip_file("later.mp4", 10)}));
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().display(), "that clip is an empty file could not be reached");
  // Not even a status request goes out for the empty file, and the valid 10-byte clip behind it is
  // not tried.
  EXPECT_TRUE(server_.requests().empty());
  // The site would accept this clip, so the error comes from the empty token alone.
  EXPECT_EQ(upload(project_with({clip_file("c.mp4", 10)}), "").error().display(),
            "this machine is not paired with an account yet");
}

}  // namespace
}  // namespace quesk::upload
