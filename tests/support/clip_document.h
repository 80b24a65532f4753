#pragma once
// The smallest clip document the engine edits, for tests of the clip editor's changes.

namespace quesk::testing {

// A clip of 10 s from 20 s into the recording, with three caption words.
inline constexpr const char* small_clip_document =
    R"({"version":7,"revision":0,"metadata":{"title":"Old","description":"D","hashtags":["x"]},
  "source":{"span":{"start":20000,"end":30000},"media":[],
    "edit":{"segments":[{"source":{"start":20000,"end":30000},"output":{"start":0,"end":10000},"media":null}],"removals":[]}},
  "frame":{"width":1080,"height":1920,"reframe":{"layout":"active_speaker","fallback":null,
    "keyframes":[{"time":0,"crop":{"x":0.2,"y":0,"width":0.3,"height":1},"punch":1}]}},
  "captions":{"enabled":true,"track":{"style":{"name":"bold_social"},"phrases":[{"range":{"start":100,"end":900},"words":[
    {"range":{"start":100,"end":400},"source":{"start":20100,"end":20400},"text":"one","color":null,"hidden":false},
    {"range":{"start":500,"end":900},"source":{"start":20500,"end":20900},"text":"two","color":null,"hidden":false},
    {"range":{"start":5000,"end":5400},"source":{"start":25000,"end":25400},"text":"three","color":null,"hidden":false}]}]},
    "word_edits":[],"boundaries":[],"highlights":[],"look":{}},
  "overlays":[],"audio":{"music":null,"layers":[]},"follow":null,"cover":{"at_ms":1000},"markers":[]})";

}  // namespace quesk::testing
