/*
 * Decides which recogniser hears the speech and then runs it. plan_speech() settles the choice,
 * speech_key() turns the plan into text that tells whether an earlier transcript still fits, and
 * transcribe_speech() carries the plan out. An empty whisper_model means the packaged recogniser
 * throughout, and a filled unusable_model beside it means a warning is still owed. Whisper can
 * also drop out late, when its model does not load, and the packaged recogniser then takes over.
 */
#include "pipeline/speech.h"

#include "pipeline/whisper_recogniser.h"
#include "runtime/failure.h"
#include "runtime/report.h"

namespace quesk::pipeline {
namespace {

// No language given passes too; the packaged recogniser then takes the speech for English.
void require_english(const std::optional<std::string>& language) {
  if (language && *language != "en")
    runtime::fail("Speech in " + runtime::in_quotes(*language) +
                  " can't be transcribed on this computer: only the English model is installed.");
}

void warn_fallback(const std::filesystem::path& model, const std::string& reason) {
  runtime::Report::warn("speech",
                        "the Whisper model is not used (" + reason + "); using the packaged English recogniser",
                        {{"path", model.string()}, {"reason", reason}, {"stand_in", packaged_recogniser}});
}

// The corrections' meant texts, which Whisper then tends to spell as the user does.
std::string prompt_of(const std::vector<Correction>& vocabulary) {
  // Corrections meant as "rebase" and "pull request" give "rebase, pull request". One with an
  // empty meant text is passed over, or it would leave a stray comma.
  std::string out;
  for (const auto& c : vocabulary)
    if (!c.meant.empty()) out += (out.empty() ? "" : ", ") + c.meant;
  return out;
}

Transcript packaged(const SpeechPlan& plan, const runtime::Pcm& speech, const AudioAnalysis& audio,
                    const Progress& progress) {
  // Asked again because plan_speech() lets another language through when the Whisper model looks
  // whole. If that model then fails to load, German speech must stop the run here, not be decoded
  // as English.
  require_english(plan.language);
  return transcribe(speech, audio, plan.threads, plan.vocabulary, progress);
}

}  // namespace

SpeechPlan plan_speech(const runtime::Environment& env, const Options& options) {
  SpeechPlan plan{.recogniser = packaged_recogniser,
                  .language = options.language,
                  .threads = options.threads,
                  .vocabulary = options.vocabulary};
  // Without a models folder nothing was installed, so nothing falls back.
  if (options.model != packaged_recogniser && !env.models_dir.empty()) {
    // A model named "large-v3" is looked for as ggml-large-v3.bin.
    const auto model = env.models_dir / ("ggml-" + options.model + ".bin");
    if (const auto fault = whisper_model_fault(model)) {
      plan.unusable_model = model;
      plan.unusable_reason = *fault;
    } else {
      plan.recogniser = "whisper " + options.model;
      plan.whisper_model = model;
    }
  }
  if (plan.whisper_model.empty() && plan.language.value_or("en") != "en") {
    // The refusal follows the reason Whisper could not take the language.
    if (!plan.unusable_model.empty()) warn_fallback(plan.unusable_model, plan.unusable_reason);
    require_english(plan.language);
  }
  return plan;
}

std::string speech_key(const SpeechPlan& plan) {
  // threads is not part of the key, so a run with another thread count can reuse the transcript.
  std::string key = plan.recogniser + "\n" + plan.language.value_or("auto") + "\n";
  if (!plan.whisper_model.empty()) {
    // Size and write time stand for the model's content, so a replaced file of the same name
    // changes the key. With the error code, a file that can't be read yields error values instead
    // of an exception.
    std::error_code error;
    key += std::to_string(std::filesystem::file_size(plan.whisper_model, error)) + "\n" +
           std::to_string(std::filesystem::last_write_time(plan.whisper_model, error).time_since_epoch().count()) +
           "\n";
  }
  // The separators keep pairs apart: "a" with "bc" must not give the same key as "ab" with "c".
  for (const auto& c : plan.vocabulary) key += c.heard + "\x1f" + c.meant + "\x1e";
  return key;
}

Transcript transcribe_speech(const SpeechPlan& plan, const runtime::Pcm& speech, const AudioAnalysis& audio,
                             const Progress& progress) {
  if (plan.whisper_model.empty()) {
    if (!plan.unusable_model.empty()) warn_fallback(plan.unusable_model, plan.unusable_reason);
    return packaged(plan, speech, audio, progress);
  }
  // Declared outside the try block so that the loaded model outlives it; only a load error leads
  // to the fallback.
  std::optional<WhisperRecogniser> whisper;
  try {
    whisper.emplace(plan.whisper_model);
  } catch (const WhisperLoadError& e) {
    // A whole file that still does not load (too little memory, a newer layout).
    warn_fallback(plan.whisper_model, e.reason);
    return packaged(plan, speech, audio, progress);
  }
  auto heard = whisper->words(speech, audio, plan.language, prompt_of(plan.vocabulary), plan.threads, progress);
  // Corrections come before segments(), which joins the words' texts and drops words that a
  // correction made empty.
  correct(heard.words, plan.vocabulary);
  return {segments(std::move(heard.words), audio.silence), heard.language, plan.recogniser};
}

}  // namespace quesk::pipeline
