// Opening a clip: the refusals, and which of the files a spec names reach the page.

#include "editing/clip_spec.h"

#include <gtest/gtest.h>

#include "repository/project_store.h"
#include "temp_folder.h"

namespace quesk::editing {
namespace {

namespace fs = std::filesystem;

// A saved project with one clip of rank 1 and one logo, plus files on disk that the project does
// and does not name. Tests alter project_, save it, write the clip's document and call open().
class ClipSpec : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    projects_ = root_ / "library";
    project_.id = core::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e").value();
    project_.name = "Talk";
    project_.source_path = root_ / "talk.mp4";
    // Has to be set before spec_path() is used further down, because that path is built from the
    // working directory.
    project_.job.working_directory = jobs() / project_.job.engine_job_id.to_string();
    project_.job.state = records::JobState::completed;
    records::ProjectMedia logo;
    logo.id = core::Uuid::parse("11111111-2222-4333-8444-555555555555").value();
    logo.path = (root_ / "logo.png").string();
    logo.proxy_path = (root_ / "logo-proxy.mp4").string();
    project_.media = {logo};
    records::Clip clip;
    clip.rank = 1;
    clip.spec_path = spec_path();
    project_.clips = {clip};
    // One byte is enough, as these tests depend on which files exist and not on what they hold. No
    // project record names elsewhere.png.
    for (const char* name : {"talk.mp4", "logo.png", "logo-proxy.mp4", "elsewhere.png"})
      testing::write_text(root_ / name, "x");
    fs::create_directories(root_ / "folder");
    // The link leads to a file the project does own, yet the grant test expects it to be passed
    // over.
    fs::create_symlink(root_ / "logo.png", root_ / "link.png");
    save();
  }

  fs::path jobs() const { return root_ / "jobs"; }
  fs::path spec_path() const { return project_.job.working_directory / "clips" / "c.spec.json"; }
  // clip_spec is given the library folder and the project's id, not project_, so a change takes
  // effect only once it is saved.
  void save() { ASSERT_TRUE(repository::save_project_record(projects_, project_)); }

  Result<json::Value> open(std::uint64_t rank = 1) {
    // The callback notes each file in the order it is granted and always agrees. The list is not
    // emptied between calls to open().
    return clip_spec(projects_, jobs(), project_.id, rank, [this](const fs::path& file) {
      granted_.push_back(file);
      return Status{};
    });
  }

  fs::path projects_;
  records::Project project_;
  std::vector<fs::path> granted_;
};

TEST_F(ClipSpec, RefusalsBeforeTheDocumentIsBuilt) {
  EXPECT_EQ(open().error(), repository::document_elsewhere_text);  // not written yet
  testing::write_text(spec_path(), "");
  EXPECT_TRUE(open().error().starts_with("that clip's document is damaged: ")) << open().error();
  // A complete object followed by more text counts as damaged too. Only the beginning of the
  // sentence is compared, since the rest tells what went wrong in the particular document.
  testing::write_text(spec_path(), "{} x");
  EXPECT_TRUE(open().error().starts_with("that clip's document is damaged: ")) << open().error();
  // The damaged document is still in place, so this answer shows that an unknown rank is refused
  // before any document is read.
  EXPECT_EQ(open(7).error(), "There is no clip ranked 7 in this project.");
  // A document outside the job's own work folder is not read.
  testing::write_text(root_ / "outside.spec.json", "{}");
  // The document there is well-formed, so its place is the only ground for refusing it. The
  // sentence is the same one a missing document gets.
  project_.clips[0].spec_path = root_ / "outside.spec.json";
  save();
  EXPECT_EQ(open().error(), repository::document_elsewhere_text);
  project_.clips[0].spec_path.reset();
  save();
  EXPECT_EQ(open().error(), "That clip was made before QueskCut could edit one. Run the project again.");
}

TEST_F(ClipSpec, OnlyTheProjectsOwnRegularFilesAreGranted) {
  // The recording and the logo twice (a path named twice is granted twice);
  // a file outside the project, a missing one, a folder and a link are not.
  const std::string r = root_.string();
  // Names seven paths across the recording, overlays, sound layers, music and filler, so that
  // every part of the document that can name a file is tried.
  testing::write_text(spec_path(), R"({"source":{"media":[")" + r + R"(/talk.mp4",")" + r + R"(/gone.mp4"]},)" +
                                       R"("overlays":[{"kind":{"path":")" + r + R"(/logo.png"}},{"kind":{"path":")" +
                                       r + R"(/link.png"}}],"audio":{"layers":[{"path":")" + r +
                                       R"(/elsewhere.png"}],)" + R"("music":{"path":")" + r +
                                       R"(/logo.png"}},"frame":{"filler":{"path":")" + r + R"(/folder"}}})");
  project_.job.state = records::JobState::rendering;  // a running project opens all the same
  save();
  const auto document = open();
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ((*document)["clip"]["rank"], 1);
  EXPECT_EQ((*document)["media"].size(), 2u);
  // The order follows the document: recording, overlay, then music, with the logo named by the
  // last two. The logo's proxy exists as well but is not granted, because the document does not
  // name it.
  EXPECT_EQ(granted_, (std::vector<fs::path>{root_ / "talk.mp4", root_ / "logo.png", root_ / "logo.png"}));
}

TEST_F(ClipSpec, TheSoundLevelsAreOptional) {
  testing::write_text(spec_path(), R"({"source":{"span":{"start":0,"end":1000}}})");
  // With no audio.json in the working directory the clip still opens, and the waveform is null.
  EXPECT_EQ((*open())["waveform"], nullptr);
  testing::write_text(project_.job.working_directory / "audio.json",
                      R"({"envelope":{"window":100,"levels_db":[-1,-2,-3,-4,-5,-6,-7,-8,-9,-10,-11]},"silence":[]})");
  // Eleven levels are written, but the span from 0 to 1000 holds only 1000 / 100 = 10 windows, so
  // the last level falls outside the clip and is cut off.
  EXPECT_EQ((*open())["waveform"]["levelsDb"].size(), 10u);
  testing::write_text(project_.job.working_directory / "audio.json", "{");
  // A damaged sound file is treated like a missing one: the field is null and the clip still
  // opens, unlike a damaged clip document, which is refused.
  EXPECT_EQ((*open())["silence"], nullptr);
}

}  // namespace
}  // namespace quesk::editing
