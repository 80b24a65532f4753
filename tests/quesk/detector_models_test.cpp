// The installed ONNX detectors through OpenCV's dnn, their fallback, and what
// `models list` and `doctor` say a run will use.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/files.h"
#include "engine_support.h"
#include "pipeline_runs.h"
#include "tiny_models.h"

namespace quesk::engine_test {
namespace {

// Runs the engine on models folders whose files are good or deliberately broken, and checks which
// detector and speech recogniser it settles on. Tiny models are made once; models_folder copies
// them for each case and overwrites those named as junk. The first test reads the detector and
// boxes a pipeline run left in visual.json. The second compares the JSON of `doctor` with that of
// `models list`, and both with what the case expects.
void write(const std::filesystem::path& file, const std::string& bytes) {
  if (!core::write_file_atomically(file, bytes)) throw std::runtime_error("write " + file.string());
}

// Made once per test program: good tiny models, and a subject detector whose
// graph ends in NonMaxSuppression as the published one does.
struct TinyModels {
  // Members are initialised in the order they are declared, so the folder has to stay first: the
  // three paths below are built from it.
  std::filesystem::path folder = temp_folder("tiny-models");
  std::filesystem::path whisper = folder / "ggml-large-v3.bin";
  std::filesystem::path faces = folder / "face-detector.onnx";
  std::filesystem::path subjects = folder / "subject-detector.onnx";
  TinyModels() {
    write_tiny_whisper_model(whisper);
    write_tiny_face_detector(faces);
    // With `python3 -c`, sys.argv[1] is the first argument after the script text, here the path to
    // write. The script needs Python's onnx package. Its graph is a single node over 10 boxes of 4
    // numbers and 10 scores of one class.
    make({"/usr/bin/python3", "-c",
          "import onnx, sys\n"
          "from onnx import helper, TensorProto as T\n"
          "i = [helper.make_tensor_value_info('boxes', T.FLOAT, [1, 10, 4]),\n"
          "     helper.make_tensor_value_info('scores', T.FLOAT, [1, 1, 10])]\n"
          "o = [helper.make_tensor_value_info('selected', T.INT64, [None, 3])]\n"
          "n = [helper.make_node('NonMaxSuppression', ['boxes', 'scores'], ['selected'])]\n"
          "onnx.save(helper.make_model(helper.make_graph(n, 'nms', i, o)), sys.argv[1])\n",
          subjects.string()});
  }
};

const TinyModels& tiny() {
  // Built on the first call and shared by later ones, so Python runs once however many folders are
  // made.
  static const TinyModels made;
  return made;
}

// A models folder with the tiny models, some replaced by junk.
std::filesystem::path models_folder(const std::string& name, const std::vector<std::string>& junk = {}) {
  const auto folder = temp_folder("models-" + name);
  for (const auto& file : {tiny().whisper, tiny().faces, tiny().subjects}) {
    const auto target = folder / file.filename();
    // Junk is matched by exact file name. A name that is none of the three replaces nothing, and
    // the case would quietly run on good models.
    if (std::find(junk.begin(), junk.end(), file.filename().string()) != junk.end())
      write(target, "not a model");
    else
      std::filesystem::copy_file(file, target);
  }
  return folder;
}

std::vector<std::string> warnings_of(const Run& run) {
  std::vector<std::string> out;
  for (const auto& event : run.events())
    if (event["level"] == "WARN") out.push_back(event["fields"]["message"].get<std::string>());
  return out;
}

TEST(FaceDetectorModel, FindsTheBoxesItsScoresKeepOrFallsBackToTheCascade) {
  struct Box {
    double x, y, width, height;
  };
  struct Case {
    std::string name;
    std::vector<std::string> junk;
    std::string detector;
    std::vector<Box> boxes;  // by x; empty: not checked
  };
  const std::vector<Case> cases{
      // The overlapping box of lower score is suppressed; the weak one is under the threshold.
      {"onnx", {}, "face-detector", {{0.10, 0.10, 0.20, 0.30}, {0.60, 0.20, 0.20, 0.30}}},
      {"junk", {"face-detector.onnx"}, "face-cascade", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto work = temp_folder("faces-" + c.name);
    const auto run = run_engine_with_models(models_folder("faces-" + c.name, c.junk),
                                            pipeline_args(media().talk, work, {"--no-transcription"}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto warned = warnings_of(run);
    // One warning for each junk file, none when the list is empty. The good folder still holds a
    // subject detector that ModelReport expects not to load, so such a model must go unmentioned
    // here.
    EXPECT_EQ(warned.size(), c.junk.size()) << run.err;
    for (const auto& w : warned) EXPECT_TRUE(w.starts_with("the face detector model did not load (")) << w;
    const auto visual = read_json(work / "visual.json");
    EXPECT_EQ(visual["detector"], c.detector);
    if (c.boxes.empty()) continue;
    ASSERT_EQ(visual["subjects"].size(), c.boxes.size());
    // The order of subjects in visual.json is not relied on: sorting by x puts 0.10 before 0.60,
    // so index i means the same box on both sides.
    std::vector<json::Value> firsts;
    for (const auto& subject : visual["subjects"]) {
      // The same boxes in every sampled frame link into one subject each.
      EXPECT_GE(subject["points"].size(), 10u);
      firsts.push_back(subject["points"][0]["bounds"]);
    }
    std::sort(firsts.begin(), firsts.end(),
              [](const json::Value& a, const json::Value& b) { return a["x"].get<double>() < b["x"].get<double>(); });
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_NEAR(firsts[i]["x"].get<double>(), c.boxes[i].x, 1e-3);
      EXPECT_NEAR(firsts[i]["y"].get<double>(), c.boxes[i].y, 1e-3);
      EXPECT_NEAR(firsts[i]["width"].get<double>(), c.boxes[i].width, 1e-3);
      EXPECT_NEAR(firsts[i]["height"].get<double>(), c.boxes[i].height, 1e-3);
    }
  }
}

TEST(ModelReport, SaysWhatARunWillUseAndWhy) {
  // A model can load and still stand by, as face-cascade does with {true, false} while
  // face-detector loads. When face-detector.onnx is junk, the cascade's pair becomes {true, true}.
  struct Use {
    bool loads, in_use;
  };
  struct Case {
    std::string name;
    std::vector<std::string> junk;
    std::string recogniser, detector;
    std::map<std::string, Use> models;
  };
  const std::vector<Case> cases{
      {"all good",
       {},
       "large-v3",
       "face-detector",
       {{"large-v3", {true, true}},
        {"pocketsphinx-en-us", {true, false}},
        {"face-detector", {true, true}},
        {"face-cascade", {true, false}},
        {"subject-detector", {false, false}}}},
      {"junk speech model",
       {"ggml-large-v3.bin"},
       "pocketsphinx-en-us",
       "face-detector",
       {{"large-v3", {false, false}}, {"pocketsphinx-en-us", {true, true}}, {"face-detector", {true, true}}}},
      {"junk detectors",
       {"face-detector.onnx", "subject-detector.onnx"},
       "large-v3",
       "face-cascade",
       {{"large-v3", {true, true}},
        {"face-detector", {false, false}},
        {"face-cascade", {true, true}},
        {"subject-detector", {false, false}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto models = models_folder("report-" + c.name.substr(0, 4), c.junk);
    const auto doctor = run_engine_with_models(models, {"doctor", "--format", "json"});
    const auto list = run_engine_with_models(models, {"models", "list", "--format", "json"});
    ASSERT_EQ(doctor.exit_code, 0) << doctor.err;
    ASSERT_EQ(list.exit_code, 0) << list.err;
    // OpenCV's and whisper.cpp's own logs stay off the engine's standard error.
    EXPECT_EQ(doctor.err, "");
    EXPECT_EQ(list.err, "");
    const auto report = *json::parse_value(doctor.out);
    EXPECT_EQ(report["speech_recogniser"], c.recogniser);
    EXPECT_EQ(report["face_detector"], c.detector);
    const auto listed = *json::parse_value(list.out);
    // Compared as whole JSON, so the order of the models and their every field must agree between
    // the two commands.
    EXPECT_EQ(listed, report["models"]);
    for (const auto& model : listed) {
      const auto name = model["name"].get<std::string>();
      const auto why = model["why"].get<std::string>();
      // Holds in both directions: a reason beginning with "used" goes with in_use true, any other
      // with false. It comes before the lookup so that models the case leaves out are checked too.
      EXPECT_EQ(why.starts_with("used"), model["in_use"].get<bool>()) << name << ": " << why;
      const auto expected = c.models.find(name);
      if (expected == c.models.end()) continue;
      SCOPED_TRACE(name + ": " + why);
      EXPECT_EQ(model["loads"], expected->second.loads);
      EXPECT_EQ(model["in_use"], expected->second.in_use);
    }
    // The published subject detector's last layer is one OpenCV 4.6 does not have.
    const auto subjects = std::find_if(listed.begin(), listed.end(),
                                       [](const json::Value& m) { return m["name"] == "subject-detector"; });
    ASSERT_NE(subjects, listed.end());
    // Asked only where no file is junk: the text "not a model" has no layer that the reason could
    // name.
    if (c.junk.empty()) EXPECT_NE((*subjects)["why"].get<std::string>().find("NonMaxSuppression"), std::string::npos);
  }
}

}  // namespace
}  // namespace quesk::engine_test
