// Each section of the editable clip document against its edge cases, compared
// as exact compact JSON: member order, float or integer form and defaults.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/clip_document.h"
#include "editor/sections.h"

namespace quesk::editor {
namespace {

// Feeds JSON text to the section builders and shared readers of the clip document and checks what
// comes back. In the table tests, parse turns a row's text into a Value, the builder under test
// makes the editor's form of it, at finds the part named by a JSON pointer, and compact writes
// that part out for the comparison. The remaining checks compare numbers, strings or lists
// directly. Rows change no shared state, so they can be added or reordered freely. Input text must
// be valid JSON, because parse takes value() without testing the result first.
Value parse(std::string_view text) { return json::parse_value(text).value(); }
// Comparing text is stricter than comparing numbers: 2 and 2.0 are equal as numbers but give
// different text. The expected strings list their members alphabetically, so a member added to a
// section has to go into its alphabetical place in them.
std::string compact(const Value& value) { return json::write_value(value); }

// One row of a table test: the text in input is parsed, built into a section, and the part at
// pointer is compared. A failing row is reported with its what, so that text should be enough to
// find the row.
struct Case {
  std::string what;
  std::string input;
  std::string pointer;  // the part of the answer compared; "" for all of it
  // Compact JSON, so an answer that is text keeps its quotes: "clip-3" with them, not the bare
  // word. The crop test also uses __absent__ here, for a part that must not exist.
  std::string expected;
};

// Runs each row through build, which adapts one section builder to a single parsed argument. A row
// expects its part to exist, and null counts as existing; the crop test needs a loop of its own
// because there a missing part can be the right answer.
void check_cases(const std::vector<Case>& cases, const std::function<Value(const Value&)>& build) {
  for (const auto& c : cases) {
    // The parsed input is gone at the end of this statement, so build must return a Value that
    // does not point into its argument.
    const Value answer = build(parse(c.input));
    // This points into answer, which therefore has to stay alive until the comparison is done.
    const Value* part = at(answer, c.pointer);
    // Guards the dereference below. A fatal assertion returns from this function, so the rows
    // after a missing part do not run, whereas a mere mismatch on the next check lets the loop go
    // on.
    ASSERT_NE(part, nullptr) << c.what;
    EXPECT_EQ(compact(*part), c.expected) << c.what;
  }
}

// Numbers come out as floats and wrong types take the default: a speed of 2 gives 2.0, a speed of
// "2" gives 1.0. Gain, media and transition are instead copied as they stand, so a gain of "-6"
// stays text. A kind must match exactly, which is why MUTED, 3 and null all become linked.
TEST(SequenceSection, SegmentsBecomeEntriesWithTheirDefaults) {
  // Zero must not be taken for missing: fill with x 0 gives 0.0, not the default 0.5. Nor is a
  // missing end worked out from the start, so a source starting at 1200 still ends at 0.0. An
  // empty layout name is kept, and a box that is not an object, such as 5, still becomes a crop
  // point made of defaults, which keeps the number of boxes unchanged.
  const std::vector<Case> cases = {
      {"an empty segment", "{}", "",
       R"({"audio":{"kind":"linked"},"colour":{"contrast":1.0,"exposure":0.0,"look":null,"saturation":1.0,"warmth":0.0},)"
       R"("framing":{"kind":"auto"},"id":"clip-3","media":null,"sourceEndMs":0.0,"sourceStartMs":0.0,"speed":1.0,)"
       R"("timelineEndMs":0.0,"timelineStartMs":0.0,"transition":null})"},
      {"a segment that is not an object", "7", "/id", R"("clip-3")"},
      {"a start without an end", R"({"source":{"start":1200}})", "/sourceStartMs", "1200.0"},
      {"an end left out", R"({"source":{"start":1200}})", "/sourceEndMs", "0.0"},
      {"detached sound alone", R"({"audio":{"kind":"detached"}})", "/audio",
       R"({"fadeInMs":0,"fadeOutMs":0,"gainDb":0.0,"kind":"detached","media":null,"sourceEndMs":0.0,"sourceStartMs":0.0})"},
      {"a gain given as text is copied", R"({"audio":{"kind":"detached","gain_db":"-6"}})", "/audio/gainDb", R"("-6")"},
      {"a kind in capitals", R"({"audio":{"kind":"MUTED"}})", "/audio", R"({"kind":"linked"})"},
      {"a kind as a number", R"({"audio":{"kind":3}})", "/audio", R"({"kind":"linked"})"},
      {"a kind of null", R"({"audio":{"kind":null}})", "/audio", R"({"kind":"linked"})"},
      {"muted", R"({"audio":{"kind":"muted"}})", "/audio", R"({"kind":"muted"})"},
      {"fill alone", R"({"framing":{"kind":"fill"}})", "/framing", R"({"kind":"fill","x":0.5,"y":0.5})"},
      {"fill at 0", R"({"framing":{"kind":"fill","x":0}})", "/framing/x", "0.0"},
      {"fit", R"({"framing":{"kind":"fit","x":0.1}})", "/framing", R"({"kind":"fit"})"},
      {"layout without shots", R"({"framing":{"kind":"layout"}})", "/framing",
       R"({"frame":null,"kind":"layout","layout":"active_speaker"})"},
      {"layout boxes become crop points", R"({"framing":{"kind":"layout","layout":"","boxes":[{"x":1,"shape":2},5]}})",
       "/framing",
       R"({"boxes":[{"shape":2.0,"x":1.0,"y":0.5,"zoom":1.0},{"x":0.5,"y":0.5,"zoom":1.0}],"frame":null,"kind":"layout","layout":""})"},
      {"a null transition", R"({"transition":null})", "/transition", "null"},
      {"a transition of text", R"({"transition":"fade"})", "/transition", R"("fade")"},
      {"a transition object", R"({"transition":{"kind":"crossfade","ms":300}})", "/transition",
       R"({"kind":"crossfade","ms":300})"},
      {"a speed of text", R"({"speed":"2"})", "/speed", "1.0"},
      {"a speed of 2", R"({"speed":2})", "/speed", "2.0"},
      {"media is copied", R"({"media":1,"output":{"start":5,"end":9}})", "",
       R"({"audio":{"kind":"linked"},"colour":{"contrast":1.0,"exposure":0.0,"look":null,"saturation":1.0,"warmth":0.0},)"
       R"("framing":{"kind":"auto"},"id":"clip-3","media":1,"sourceEndMs":0.0,"sourceStartMs":0.0,"speed":1.0,)"
       R"("timelineEndMs":9.0,"timelineStartMs":5.0,"transition":null})"},
  };
  // The index 3 gives the id clip-3. The empty spec has no shots to search, so the layout rows of
  // this table get a null frame.
  check_cases(cases, [](const Value& segment) { return sequence_section(Value::object(), 3, segment); });
}

// A layout segment finds its frame by looking for a shot with the same source range, the same
// asked layout and the same boxes. The frame is that shot's reframe passed through the crop and
// layout rules, so members the reframe leaves out get their usual defaults.
TEST(SequenceSection, ALayoutTakesTheFrameOfTheFirstMatchingShot) {
  // Shots: one whose boxes carry a shape the segment lacks, two that match,
  // and one whose reframe is not an object.
  const Value spec = parse(R"({"frame":{"shots":[
    {"source":{"start":0,"end":10},"asked":"split","boxes":[{"x":0.2,"shape":1}],"reframe":{"layout":"wrong"}},
    {"source":{"start":0,"end":10},"asked":"split","boxes":[{"x":0.2}],"reframe":{"layout":"first"}},
    {"source":{"start":0,"end":10},"asked":"split","boxes":[{"x":0.2}],"reframe":{"layout":"second"}},
    {"source":{"start":0,"end":20},"asked":"split","boxes":[],"reframe":7},
    {"source":{"start":0,"end":20},"asked":"split","boxes":[],"reframe":{"layout":"later"}}]}})");
  // Builds one segment against the shared spec and returns its frame as text. The pointer from at
  // is dereferenced unchecked, which relies on a layout framing carrying a frame member even when
  // nothing matches: the answer is then a null value, not a missing one.
  const auto frame_of = [&](const char* segment) {
    // The section is a temporary that lives until the end of this full expression, long enough for
    // compact to make its own string from the part inside it.
    return compact(*at(sequence_section(spec, 0, parse(segment)), "/framing/frame"));
  };
  // The first shot has the right range and layout, but its box carries a shape the segment's box
  // lacks, so it is passed over. The second and third both match, and the earlier one wins, giving
  // "first".
  EXPECT_EQ(
      frame_of(R"({"source":{"start":0,"end":10},"framing":{"kind":"layout","layout":"split","boxes":[{"x":0.2}]}})"),
      R"({"cropHeight":1.0,"cropWidth":1.0,"frameStrip":0.0,"keyframes":[],"layout":"first","panes":[]})");
  // A segment without boxes matches shots whose box list is empty. The first such shot has the
  // reframe 7, which gives null, and the search stops there; going on to the next match would have
  // answered "later".
  EXPECT_EQ(frame_of(R"({"source":{"start":0,"end":20},"framing":{"kind":"layout","layout":"split"}})"), "null");
  // Layout names are compared whole: "splits" does not match "split", although the range and the
  // boxes agree.
  EXPECT_EQ(
      frame_of(R"({"source":{"start":0,"end":10},"framing":{"kind":"layout","layout":"splits","boxes":[{"x":0.2}]}})"),
      "null");
}

// A look is built for the exact kind "text", so Text and texts get null. Motion takes a whole
// number from 0 up: -5 and 250.5 fall back to 400, while 0 is kept. A picture in picture without a
// speaker box gets a default one, and a split drops the speaker it was given.
TEST(OverlaySection, EntriesBecomeLayersWithTheirDefaults) {
  // Alpha is treated differently by the two look colours. A background of alpha 0 becomes null,
  // full or missing alpha gives six digits, and other values add two hex digits: 16 gives
  // #ff000010 and 128 gives #00000080. An outline of alpha 0 becomes "none" and otherwise loses
  // its alpha, so 1, 2, 3 with alpha 9 gives #010203. Colours given as text are refused in both,
  // ending as null. An empty path still counts as a path and yields a url.
  const std::vector<Case> cases = {
      {"not an object", "null", "",
       R"({"area":null,"color":null,"corner":null,"crop":{"x":0.5,"y":0.5,"zoom":1.0},"framing":null,"fromMs":0.0,)"
       R"("id":"overlay-2","keepAudio":false,"kind":"image","look":null,"motion":{"enter":"none","exit":"none","ms":400},)"
       R"("opacity":1.0,"path":null,"placement":"fill","range":{"end":0.0,"start":0.0},"scale":null,"size":null,"text":null,"url":null})"},
      {"a kind of Text gets no look", R"({"kind":{"kind":"Text"}})", "/look", "null"},
      {"a kind of texts gets no look", R"({"kind":{"kind":"texts"}})", "/look", "null"},
      {"a text look of defaults", R"({"kind":{"kind":"text","text":"Hi"}})", "/look",
       R"({"align":"center","background":null,"bold":false,"outline":null,"shadow":false,"tracking":0.0,"typeface":"inter","uppercase":false})"},
      {"an empty path", R"({"kind":{"kind":"image","path":""}})", "/url", R"("asset://localhost/")"},
      {"a path", R"({"kind":{"path":"/m/a b.png"}})", "/url", R"("asset://localhost//m/a%20b.png")"},
      {"motion of -5 ms", R"({"motion":{"ms":-5}})", "/motion/ms", "400"},
      {"motion of 250.5 ms", R"({"motion":{"ms":250.5}})", "/motion/ms", "400"},
      {"motion of 0 ms", R"({"motion":{"ms":0,"enter":"fade"}})", "/motion",
       R"({"enter":"fade","exit":"none","ms":0})"},
      {"background without any alpha", R"({"kind":{"kind":"text","look":{"background":{"r":255,"g":0,"b":0,"a":0}}}})",
       "/look/background", "null"},
      {"background opaque", R"({"kind":{"kind":"text","look":{"background":{"r":255,"g":0,"b":0,"a":255}}}})",
       "/look/background", R"("#ff0000")"},
      {"background of alpha 16", R"({"kind":{"kind":"text","look":{"background":{"r":255,"g":0,"b":0,"a":16}}}})",
       "/look/background", R"("#ff000010")"},
      {"black at half", R"({"kind":{"kind":"text","look":{"background":{"r":0,"g":0,"b":0,"a":128}}}})",
       "/look/background", R"("#00000080")"},
      {"background without alpha", R"({"kind":{"kind":"text","look":{"background":{"r":255}}}})", "/look/background",
       R"("#ff0000")"},
      {"background as text", R"({"kind":{"kind":"text","look":{"background":"#ff0000"}}})", "/look/background", "null"},
      {"outline transparent", R"({"kind":{"kind":"text","look":{"outline":{"r":9,"a":0}}}})", "/look/outline",
       R"("none")"},
      {"outline as text", R"({"kind":{"kind":"text","look":{"outline":"#ffffff"}}})", "/look/outline", "null"},
      {"outline with alpha", R"({"kind":{"kind":"text","look":{"outline":{"r":1,"g":2,"b":3,"a":9}}}})",
       "/look/outline", R"("#010203")"},
      {"align justify, empty typeface", R"({"kind":{"kind":"text","look":{"align":"justify","typeface":""}}})", "/look",
       R"({"align":"center","background":null,"bold":false,"outline":null,"shadow":false,"tracking":0.0,"typeface":"","uppercase":false})"},
      {"align right", R"({"kind":{"kind":"text","look":{"align":"right"}}})", "/look/align", R"("right")"},
      {"picture in picture without speaker", R"({"framing":{"kind":"picture_in_picture"}})", "/framing",
       R"({"kind":"picture_in_picture","speaker":{"height":0.36,"width":0.36,"x":0.04,"y":0.04}})"},
      {"split with a speaker", R"({"framing":{"kind":"split","speaker":{"x":0.5}}})", "/framing",
       R"({"kind":"split"})"},
      {"no scale, no opacity", R"({"placement":{"kind":"corner","corner":"top_left"}})", "",
       R"({"area":null,"color":null,"corner":"top_left","crop":{"x":0.5,"y":0.5,"zoom":1.0},"framing":null,"fromMs":0.0,)"
       R"("id":"overlay-2","keepAudio":false,"kind":"image","look":null,"motion":{"enter":"none","exit":"none","ms":400},)"
       R"("opacity":1.0,"path":null,"placement":"corner","range":{"end":0.0,"start":0.0},"scale":null,"size":null,"text":null,"url":null})"},
      {"colour as an array, numbers as floats",
       R"({"kind":{"kind":"video","color":[1,2,3],"from_ms":250,"keep_audio":true,"size":1},"range":{"start":1,"end":2},"opacity":0})",
       "",
       R"({"area":null,"color":"#010203","corner":null,"crop":{"x":0.5,"y":0.5,"zoom":1.0},"framing":null,"fromMs":250.0,)"
       R"("id":"overlay-2","keepAudio":true,"kind":"video","look":null,"motion":{"enter":"none","exit":"none","ms":400},)"
       R"("opacity":0.0,"path":null,"placement":"fill","range":{"end":2.0,"start":1.0},"scale":null,"size":1.0,"text":null,"url":null})"},
  };
  // The index 2 gives the id overlay-2. Unlike a segment, an overlay is built without looking at
  // the rest of the spec.
  check_cases(cases, [](const Value& entry) { return overlay_section(2, entry); });
}

// The readers differ in how they treat a time that is not a whole number, and the rows pin each
// one down: ranges and marker points cut the fraction off, notes fall to 0, and envelope points
// keep floats. Swapping one reader for another would change stored times without any error.
TEST(SharedReaders, ValuesReadWithTheirDefaults) {
  const Value neutral = neutral_colour_grade();
  // The integer 2 is read as a number and compared by value here, not as text.
  EXPECT_EQ(read_colour_value(parse(R"({"colour":{"exposure":2}})"), neutral, "exposure"), 2.0);
  // Text is no number, so the value comes from the neutral grade, whose contrast is 1.0.
  EXPECT_EQ(read_colour_value(parse(R"({"colour":{"contrast":"x"}})"), neutral, "contrast"), 1.0);
  // With neither a colour in the spec nor the name among the defaults, the last resort is 0.0.
  EXPECT_EQ(read_colour_value(parse("{}"), Value::object(), "exposure"), 0.0);

  const struct {
    const char* what;
    // A function rather than a finished Value, because many readers take a pointer: the lambda
    // keeps the parsed input in a local while the reader runs and returns an answer that stands on
    // its own.
    std::function<Value()> make;
    const char* expected;
  } cases[] = {
      {"a part missing from the mix", [] { return copy_gain_and_mute(nullptr, "speech"); },
       R"({"gainDb":0.0,"muted":false})"},
      {"muted as 1, gain as -6",
       [] {
         const Value mix = parse(R"({"music":{"gain_db":-6,"muted":1}})");
         // Muted has to be a real true, so 1 reads as false, while the integer gain -6 becomes
         // -6.0.
         return copy_gain_and_mute(&mix, "music");
       },
       R"({"gainDb":-6.0,"muted":false})"},
      {"a range in ms",
       [] {
         const Value range = parse(R"({"start_ms":1500.9,"end_ms":3000})");
         // The range is whole milliseconds, cut and not rounded: 1500.9 gives 1500 and the
         // integers stay integers.
         return read_ms_range(&range);
       },
       R"({"end":3000,"start":1500})"},
      {"a negative start",
       [] {
         const Value range = parse(R"({"start_ms":-20.5})");
         // Cutting goes toward zero, so -20.5 gives -20 where rounding down would give -21. The
         // negative time itself is kept, not raised to 0.
         return read_ms_range(&range);
       },
       R"({"end":0,"start":-20})"},
      {"a range of text",
       [] {
         const Value range = parse(R"("x")");
         // A range that is not an object reads like an empty one, as 0 to 0.
         return read_ms_range(&range);
       },
       R"({"end":0,"start":0})"},
      {"the object elements",
       [] {
         const Value value = parse(R"({"items":[{"a":1},5,{"b":2}]})");
         Value out = Value::array();
         // The items are pointers into value, so value has to outlive the loop; push_back copies
         // each one into the answer.
         for (const Value* item : object_array_items(&value, "items")) out.push_back(*item);
         return out;
       },
       R"([{"a":1},{"b":2}])"},
      {"three levels keep their window",
       [] {
         // Three levels are under the limit of 1500, so nothing is merged and the window stays at
         // 50.
         return summarize_levels({-1, -2, -3}, 50, 1500);
       },
       R"({"levelsDb":[-1.0,-2.0,-3.0],"windowMs":50.0})"},
      {"a NaN in a run",
       [] {
         // A limit of 1 merges the three levels into one run. The NaN must not reach the answer:
         // the run gives -40, the larger of its two real numbers, and its window grows to 3 * 10 =
         // 30.
         return summarize_levels({std::nan(""), -40, -50}, 10, 1);
       },
       R"({"levelsDb":[-40.0],"windowMs":30.0})"},
      {"no levels", [] { return summarize_levels({}, 10, 1500); }, R"({"levelsDb":[],"windowMs":10.0})"},
      {"a grade without colour", [] { return read_colour_grade(parse("{}")); },
       R"({"contrast":1.0,"exposure":0.0,"look":null,"saturation":1.0,"warmth":0.0})"},
      {"a grade with an integer contrast, text warmth and a number look",
       [] { return read_colour_grade(parse(R"({"colour":{"contrast":2,"warmth":"w","look":3}})")); },
       R"({"contrast":2.0,"exposure":0.0,"look":null,"saturation":1.0,"warmth":0.0})"},
      {"a start and end of nothing", [] { return copy_start_end(nullptr); }, R"({"end":0.0,"start":0.0})"},
      {"an end of text",
       [] {
         const Value range = parse(R"({"start":120,"end":"x"})");
         // Start and end fall back separately, so a bad end gives 0.0 and leaves the start of 120
         // alone, even though the end then lies before the start.
         return copy_start_end(&range);
       },
       R"({"end":0.0,"start":120.0})"},
      {"envelope points skip what is not an object",
       [] {
         const Value envelope = parse(R"([{"at_ms":1500,"gain_db":-6},"x",{"at_ms":3000}])");
         // The text element is dropped, not turned into a default point, and a point without a
         // gain gets 0.0.
         return map_objects(&envelope, envelope_point_entry);
       },
       R"([{"atMs":1500.0,"gainDb":-6.0},{"atMs":3000.0,"gainDb":0.0}])"},
      {"notes keep only whole times",
       [] {
         const Value notes = parse(R"([{"at_ms":1500.5,"text":"a"},{"at_ms":-2,"author":"b"},{"at_ms":7}])");
         // A note's time must be whole and not negative: 1500.5 and -2 both become 0 while 7 is
         // kept. The note itself stays, with empty text for a missing author or text.
         return map_objects(&notes, marker_note_entry);
       },
       R"([{"atMs":0,"author":"","text":"a"},{"atMs":0,"author":"b","text":""},{"atMs":7,"author":"","text":""}])"},
      {"marker points drop the fraction",
       [] {
         const Value points = parse(R"([{"time":2000.9,"x":0.5,"y":1},{"time":-2.5}])");
         // Here the fraction is cut toward zero and a negative time survives: 2000.9 gives 2000
         // and -2.5 gives -2.
         return map_objects(&points, marker_path_point);
       },
       R"([{"size":0.0,"timeMs":2000,"x":0.5,"y":1.0},{"size":0.0,"timeMs":-2,"x":0.0,"y":0.0}])"},
      {"silences within the span",
       [] {
         const Value silence = parse(
             R"([{"range":{"start":5000,"end":12000}},{"range":{"start":12500,"end":13000}},)"
             R"({"range":{"start":19000,"end":25000}},{"range":{"start":20000,"end":21000}},{"range":{"start":"x","end":15000}}])");
         // Silences are clipped to the span from 10000 to 20000: 5000 to 12000 begins at 10000,
         // and 19000 to 25000 ends at 20000. The one starting exactly at 20000 would be empty and
         // is dropped. So is the one whose start is text; reading that start as 0 would have
         // produced 10000 to 15000.
         return silence_in_span(&silence, 10000, 20000);
       },
       R"([{"end":12000.0,"start":10000.0},{"end":13000.0,"start":12500.0},{"end":20000.0,"start":19000.0}])"},
      {"levels that are not numbers",
       [] {
         Value out = Value::array();
         // A level that is not a number becomes -100 instead of being left out, so the levels
         // after it keep their positions.
         for (double level : levels_db_values(parse(R"([-12,null,"x",-30])"), 0, 4)) out.push_back(level);
         return out;
       },
       "[-12.0,-100.0,-100.0,-30.0]"},
  };
  for (const auto& c : cases) EXPECT_EQ(compact(c.make()), c.expected) << c.what;

  // The run length is rounded up so that the limit holds. For 3001 levels and a limit of 1500 it
  // is 3, which gives 1001 entries, the last run being a short one, and a window of 3 * 50 = 150.
  // Rounding down to 2 would give 1501 entries, one too many.
  const Value many = Value(std::vector<double>(3001, -1.0));
  EXPECT_EQ(summarize_levels(levels_db_values(many, 0, 3001), 50, 1500)["levelsDb"].size(), 1001u);
  EXPECT_EQ(summarize_levels(levels_db_values(many, 0, 3001), 50, 1500)["windowMs"], 150.0);
  // 4000 / 1500 also rounds up to runs of 3, leaving 1333 full runs and one of a single level,
  // hence 1334.
  const Value four_thousand = Value(std::vector<double>(4000, -1.0));
  const Value overview = summarize_levels(levels_db_values(four_thousand, 0, 4000), 50, 1500);
  EXPECT_EQ(overview["levelsDb"].size(), 1334u);
  // Written out as text to make sure the merged window is still a float.
  EXPECT_EQ(compact(overview["windowMs"]), "150.0");
}

// Channels come from r, g and b or from array positions, and one that is missing, negative or not
// an integer counts as 0: [255] gives #ff0000, and r as 12.0 gives black. An object or array is
// therefore a colour even when empty. Text passes through unchanged, while null, true and 5 are no
// colour at all.
TEST(SharedReaders, ColoursAddressesAndNumbers) {
  const struct {
    const char* input;
    const char* expected;  // "" for no colour
  } colours[] = {
      {R"({"r":255,"g":128,"b":0})", "#ff8000"},
      {"[1,2,3]", "#010203"},
      {"[255]", "#ff0000"},
      {"{}", "#000000"},
      {"[]", "#000000"},
      {R"({"r":12.0})", "#000000"},
      {R"({"r":256,"g":0,"b":0})", "#1000000"},
      {R"("teal")", "teal"},
      {"null", ""},
      {"true", ""},
      {"5", ""},
      {R"({"r":-3,"g":"1"})", "#000000"},
  };
  for (const auto& c : colours) {
    const Value value = parse(c.input);
    // An answer without a value is turned into the "" the table uses for no colour.
    EXPECT_EQ(colour_to_hex(&value).value_or(""), c.expected) << c.input;
  }

  // Colon, backslash and space are escaped, but a forward slash is kept as a separator.
  EXPECT_EQ(asset_url("C:\\clips\\a b.mp4"), "asset://localhost/C%3A%5Cclips%5Ca%20b.mp4");
  EXPECT_EQ(asset_url(""), "asset://localhost/");
  // Escaping works on bytes, so the two UTF-8 bytes of the accented letter become %C3%A9, and the
  // marks -._~ stay as they are. The path's own leading slash follows the one of the prefix; the
  // double slash is expected.
  EXPECT_EQ(asset_url("/v/\xc3\xa9-._~"), "asset://localhost//v/%C3%A9-._~");
  EXPECT_EQ(file_name_text("/a/b.mp4"), "b.mp4");
  // Two dots name no file, so the whole path is given back instead.
  EXPECT_EQ(file_name_text("/a/.."), "/a/..");

  EXPECT_EQ(read_number_at_keys(parse(R"({"frame":{"width":720}})"), {"frame", "width"}), 720.0);
  // Digits inside a string are not converted, and the caller gets no number instead of 720.
  EXPECT_EQ(read_number_at_keys(parse(R"({"frame":{"width":"720"}})"), {"frame", "width"}), std::nullopt);
  // A step into something that is not an object ends the search without a value.
  EXPECT_EQ(read_number_at_keys(parse(R"({"frame":7})"), {"frame", "width"}), std::nullopt);
}

// A render digest in the spec decides first: no new render is needed when the rendered record
// holds the same text and the file exists. Without a digest that is text, the edit time decides,
// and a render is needed when the file is gone or older than the edit. With neither, the answer is
// false even if there is no file.
TEST(SharedReaders, TheRenderCheck) {
  const Value digest_abc = parse(R"({"render_digest":"abc"})");
  const Value rendered_abc = parse(R"({"spec_digest":"abc"})");
  const Value rendered_abd = parse(R"({"spec_digest":"abd"})");
  const Value rendered_number = parse(R"({"spec_digest":5})");
  const Value empty_object = Value::object();
  // An edit time must be a non-negative integer. So -1, 2.5 and also 1.7e12, a whole number
  // written as a float, are ignored and give false. File times get no leeway: a file at
  // 1700000000000 is too old for an edit 500 ms later, though both lie in the same second.
  const struct {
    const char* what;
    Value spec;
    // Points at one of the records declared above, which have to outlive the table; null means
    // there is no record.
    const Value* rendered;
    // In the same unit as edited_at_ms, with no value when the file is gone. A time of 0 is a real
    // time: a file at 0 is older than an edit at 500.
    std::optional<std::uint64_t> file_time;
    bool expected;
  } cases[] = {
      {"same digests, file there", digest_abc, &rendered_abc, 1000, false},
      {"same digests, file gone", digest_abc, &rendered_abc, std::nullopt, true},
      {"other digests", digest_abc, &rendered_abd, 1000, true},
      {"no rendered record", digest_abc, nullptr, 1000, true},
      {"a rendered record without a text digest", digest_abc, &rendered_number, 1000, true},
      {"an empty rendered record", digest_abc, &empty_object, 1000, true},
      {"edited before the file", parse(R"({"edited_at_ms":500})"), nullptr, 999, false},
      {"edited after the file", parse(R"({"edited_at_ms":500})"), nullptr, 0, true},
      {"edited, no file", parse(R"({"edited_at_ms":500})"), nullptr, std::nullopt, true},
      {"edited at 1700000000500, file at the second", parse(R"({"edited_at_ms":1700000000500})"), nullptr,
       1700000000000, true},
      {"edited at 1700000000500, file a second later", parse(R"({"edited_at_ms":1700000000500})"), nullptr,
       1700000001000, false},
      {"an edit time of -1", parse(R"({"edited_at_ms":-1})"), nullptr, 0, false},
      {"an edit time of 2.5", parse(R"({"edited_at_ms":2.5})"), nullptr, 0, false},
      {"an edit time of 1.7e12", parse(R"({"edited_at_ms":1.7e12})"), nullptr, std::nullopt, false},
      {"a digest that is not text falls to the edit time", parse(R"({"render_digest":5,"edited_at_ms":9})"), nullptr, 1,
       true},
      {"neither", parse(R"({"title":"x"})"), nullptr, std::nullopt, false},
      {"an empty spec", Value::object(), nullptr, std::nullopt, false},
      {"a spec that is not an object", parse("[1]"), nullptr, std::nullopt, false},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_needs_render(c.spec, c.rendered, c.file_time), c.expected) << c.what;
}

// The crop size of the whole section comes from the first keyframe's crop, 0.5 by 0.6 in the row
// with two keyframes, or 1.0 by 1.0 without one. A keyframe lacking a crop sits at 0.0, 0.0 with a
// punch of 1.0, while a punch given as 0 is kept.
TEST(CropAndLayoutSection, ReframesBecomeCropsWithTheirDefaults) {
  // Null panes are copied as null, but missing panes become an empty list. Keyframes given as an
  // object with a member named 0 still supply the crop size, 0.3 by 0.4, yet yield no keyframes
  // because they are not an array.
  const std::vector<Case> cases = {
      {"no reframe", "null", "",
       R"({"cropHeight":1.0,"cropWidth":1.0,"frameStrip":0.0,"keyframes":[],"layout":"blurred_background","panes":[]})"},
      {"an empty layout is kept", R"({"layout":""})", "/layout", R"("")"},
      {"a layout of a number", R"({"layout":4})", "/layout", R"("blurred_background")"},
      {"a second keyframe without crop",
       R"({"keyframes":[{"time":0,"crop":{"x":0.1,"y":0.2,"width":0.5,"height":0.6},"punch":2},{"time":900}]})", "",
       R"({"cropHeight":0.6,"cropWidth":0.5,"frameStrip":0.0,"keyframes":[{"punch":2.0,"timeMs":0.0,"x":0.1,"y":0.2},)"
       R"({"punch":1.0,"timeMs":900.0,"x":0.0,"y":0.0}],"layout":"blurred_background","panes":[]})"},
      {"keyframes as an object with a member 0", R"({"keyframes":{"0":{"crop":{"width":0.3,"height":0.4}}}})", "",
       R"({"cropHeight":0.4,"cropWidth":0.3,"frameStrip":0.0,"keyframes":[],"layout":"blurred_background","panes":[]})"},
      {"fitted false", R"({"fitted":false})", "/fitted", "__absent__"},
      {"fitted true", R"({"fitted":true,"frame_strip":0.25})", "",
       R"({"cropHeight":1.0,"cropWidth":1.0,"fitted":true,"frameStrip":0.25,"keyframes":[],"layout":"blurred_background","panes":[]})"},
      {"panes of null", R"({"panes":null})", "/panes", "null"},
      {"a punch of 0", R"({"keyframes":[{"punch":0}]})", "/keyframes/0/punch", "0.0"},
  };
  for (const auto& c : cases) {
    const Value input = parse(c.input);
    // A null input stands for a clip without a reframe, which the builder takes as a null pointer.
    const Value answer = crop_and_layout_section(input.is_null() ? nullptr : &input);
    const Value* part = at(answer, c.pointer);
    // Fitted is left out altogether unless it is true, so the check is for a null pointer from at.
    // A member holding null would fail it.
    if (c.expected == "__absent__") {
      EXPECT_EQ(part, nullptr) << c.what;
    } else {
      ASSERT_NE(part, nullptr) << c.what;
      EXPECT_EQ(compact(*part), c.expected) << c.what;
    }
  }
  // Fitted must be a real true; the number 1 and the text "true" do not count. The parsed object
  // is a temporary, and taking the address of its member r is sound because the temporary lives
  // until the section has been built and queried.
  for (const char* fitted : {"1", R"("true")"})
    EXPECT_FALSE(crop_and_layout_section(&*at(parse(std::string(R"({"r":{"fitted":)") + fitted + "}}"), "/r"))
                     .contains("fitted"));
}

// A word's source time is found from its place on the timeline, and that source start then selects
// the word edit to apply. Phrases and boundaries that are not objects are kept as defaults, so
// numbering holds: after the phrase 5, the next one's words still say phrase 1.
TEST(CaptionSection, WordsPhrasesAndLook) {
  // The look of a spec that sets nothing. Unset members are written as null, unlike an overlay's
  // look, which fills in defaults such as a centred align.
  const char* null_look =
      R"({"animation":null,"backgroundColor":null,"fontWeight":null,"highlightBox":null,"highlightColor":null,)"
      R"("highlightScale":null,"outlineColor":null,"outlineWidth":null,"scale":null,"shadowColor":null,"shadowOffset":null,)"
      R"("textColor":null,"tracking":null,"typeface":null,"upcomingColor":null,"uppercase":null,"wordsPerCaption":null})";
  // Output 0 to 5000 plays the source from 10000 and output 5000 to 8000 plays it from 20000. The
  // span start of 60000 serves just for times outside both segments.
  const std::string two_segments =
      R"("source":{"span":{"start":60000},"edit":{"segments":[{"output":{"start":0,"end":5000},"source":{"start":10000}},)"
      R"({"output":{"start":5000,"end":8000},"source":{"start":20000}}]}})";
  // Wraps a list of words into a spec with one phrase and a fixed set of edits. Two edits share
  // the source start 14800, which shows that the first match is used and the two are not combined.
  const auto words = [&](const char* list) {
    return "{" + two_segments + R"(,"captions":{"track":{"phrases":[{"words":)" + list +
           R"(}]},"word_edits":[{"source_start_ms":14800,"start_shift_ms":-120},{"source_start_ms":14800,"end_shift_ms":5},)"
           R"({"source_start_ms":15000,"start_shift_ms":0,"end_shift_ms":0},{"source_start_ms":61200,"start_shift_ms":1.5}]}})";
  };
  // Each end is mapped through its own segment: 4800 gives 10000 + 4800 = 14800, and 5300 gives
  // 20000 + 300 = 20300. The start 14800 then picks the edit that shifts by -120.
  const std::string straddling = words(R"([{"range":{"start":4800,"end":5300},"text":"a"}])");
  // Both segments touch 5000, and the earlier one takes it: 10000 + 5000 = 15000, not 20000. The
  // edit found there shifts by nothing, which is reported as null.
  const std::string at_the_joint = words(R"([{"range":{"start":5000,"end":5000}}])");
  // No segment covers 9000, so the span start is added instead: 60000 + 9000 = 69000.
  const std::string past_the_end = words(R"([{"range":{"start":9000,"end":9100}}])");
  // A source object on the word is used as it is. The second word's source is 3, so its missing
  // range reads as 0 and maps to 10000.
  const std::string own_source = words(R"([{"range":{"start":0,"end":10},"source":{"start":7,"end":8}},{"source":3}])");
  // 4800.5 maps to 14800.5, and since edits are matched on the exact start, the one at 14800 does
  // not apply.
  const std::string not_on_edit = words(R"([{"range":{"start":4800.5,"end":4900}}])");
  // Boundary times must be whole and not negative, so -5 and 12.5 become 0. In the look, an
  // integer alpha of 0 turns the outline into "none", while the text colour keeps its plain hex,
  // as does a shadow with alpha 0.0. Words per caption stays an integer, and 3.5 or -1 gives null
  // rather than a rounded count. A style name is copied whatever its type, so 4 stays 4.
  const std::vector<Case> cases = {
      {"no captions", "{}", "",
       (std::string(R"({"boundaries":[],"enabled":false,"highlights":[],"look":)") + null_look +
        R"(,"phrases":[],"placement":null,"style":null})")},
      {"no segments, a span start",
       R"({"source":{"span":{"start":60000}},"captions":{"track":{"phrases":[{"words":[{"range":{"start":1200,"end":1450}}]}]}}})",
       "/phrases/0/words/0",
       R"({"color":null,"hidden":false,"index":0,"phrase":0,"range":{"end":1450.0,"start":1200.0},"shift":null,)"
       R"("sourceRange":{"end":61450.0,"start":61200.0},"text":""})"},
      {"no span start", R"({"captions":{"track":{"phrases":[{"words":[{"range":{"start":1200,"end":1450}}]}]}}})",
       "/phrases/0/words/0/sourceRange", R"({"end":1450.0,"start":1200.0})"},
      {"a word across two segments takes the first matching edit", straddling, "/phrases/0/words/0",
       R"({"color":null,"hidden":false,"index":0,"phrase":0,"range":{"end":5300.0,"start":4800.0},)"
       R"("shift":{"endMs":0,"startMs":-120},"sourceRange":{"end":20300.0,"start":14800.0},"text":"a"})"},
      {"a word at the joint maps through the first segment; zero shifts give null", at_the_joint, "/phrases/0/words/0",
       R"({"color":null,"hidden":false,"index":0,"phrase":0,"range":{"end":5000.0,"start":5000.0},)"
       R"("shift":null,"sourceRange":{"end":15000.0,"start":15000.0},"text":""})"},
      {"a word past every segment; a fractional shift counts as 0", past_the_end, "/phrases/0/words/0/sourceRange",
       R"({"end":69100.0,"start":69000.0})"},
      {"a word with its own source", own_source, "/phrases/0/words/0/sourceRange", R"({"end":8.0,"start":7.0})"},
      {"a source that is not an object is mapped", own_source, "/phrases/0/words/1/sourceRange",
       R"({"end":10000.0,"start":10000.0})"},
      {"a source start off the edit by half", not_on_edit, "/phrases/0/words/0/shift", "null"},
      {"boundaries and highlights",
       R"({"captions":{"boundaries":[{"source_start_ms":-5},{"source_start_ms":12.5,"kind":"join"},3,{"source_start_ms":40}],)"
       R"("highlights":[{"text":"go"},{"text":"x","color":[255,0,0]}]}})",
       "",
       (std::string(R"({"boundaries":[{"kind":"split","sourceStartMs":0},{"kind":"join","sourceStartMs":0},)") +
        R"({"kind":"split","sourceStartMs":0},{"kind":"split","sourceStartMs":40}],"enabled":false,)" +
        R"("highlights":[{"color":"#ffffff","text":"go"},{"color":"#ff0000","text":"x"}],"look":)" + null_look +
        R"(,"phrases":[],"placement":null,"style":null})")},
      {"the look's transparent rule",
       R"({"captions":{"look":{"outline_color":{"r":0,"g":0,"b":0,"a":0},"shadow_color":{"r":1,"a":0.0},)"
       R"("text_color":{"r":0,"a":0},"words_per_caption":3,"scale":1,"uppercase":true,"typeface":"inter"}}})",
       "/look",
       R"({"animation":null,"backgroundColor":null,"fontWeight":null,"highlightBox":null,"highlightColor":null,)"
       R"("highlightScale":null,"outlineColor":"none","outlineWidth":null,"scale":1.0,"shadowColor":"#010000","shadowOffset":null,)"
       R"("textColor":"#000000","tracking":null,"typeface":"inter","upcomingColor":null,"uppercase":true,"wordsPerCaption":3})"},
      {"words per caption of 3.5", R"({"captions":{"look":{"words_per_caption":3.5}}})", "/look/wordsPerCaption",
       "null"},
      {"words per caption of -1", R"({"captions":{"look":{"words_per_caption":-1}}})", "/look/wordsPerCaption", "null"},
      {"a style named by a number, a placement, a word's own colour",
       R"({"captions":{"enabled":true,"track":{"style":{"name":4,"placement":{"anywhere":{"fraction":0.7}}},)"
       R"("phrases":[5,{"range":{"start":1},"words":[{"color":"#abc","hidden":true,"text":"hi"}]}]}}})",
       "",
       (std::string(R"({"boundaries":[],"enabled":true,"highlights":[],"look":)") + null_look +
        R"(,"phrases":[{"range":{"end":0.0,"start":0.0},"words":[]},{"range":{"end":0.0,"start":1.0},"words":[{"color":"#abc",)"
        R"("hidden":true,"index":0,"phrase":1,"range":{"end":0.0,"start":0.0},"shift":null,"sourceRange":{"end":0.0,"start":0.0},)"
        R"("text":"hi"}]}],"placement":0.7,"style":4})")},
  };
  for (const auto& c : cases) {
    const Value spec = parse(c.input);
    // The builder gets the span start separately, so it is read from the same spec here. A missing
    // one counts as 0, which leaves 1200 to 1450 unchanged as the source range.
    const Value answer = caption_section(spec, number_or(spec, "/source/span/start", 0));
    const Value* part = at(answer, c.pointer);
    ASSERT_NE(part, nullptr) << c.what;
    EXPECT_EQ(compact(*part), c.expected) << c.what;
  }
}

// The section is null unless targets is an array; an empty one is enough to get the full set of
// defaults. Elements that are not objects are skipped in targets, anchors and review, unlike
// caption phrases, so positions in the answer can differ from those in the input.
TEST(FollowSection, TargetsRangesAndReview) {
  // Times are cut toward zero: 1234.9 gives 1234, -5.5 gives -5, and the text "12" gives 0. A
  // review item's range is read from its own start_ms and end_ms, so 10 to 20 wins over the nested
  // range starting at 1. An empty kind or label is kept, whereas a missing kind becomes "object"
  // and a missing label null. The switches corrected and show_marker need a real true.
  const std::vector<Case> cases = {
      {"no follow", "null", "", "null"},
      {"targets as an object", R"({"targets":{},"style":"context"})", "", "null"},
      {"targets as text", R"({"targets":"a"})", "", "null"},
      {"only an empty target list", R"({"targets":[]})", "",
       R"({"apart":[],"automatic":"blurred_background","group":"together","padding":0.0,"priority":null,)"
       R"("range":{"end":0,"start":0},"review":[],"showMarker":false,"style":"tight","targets":[]})"},
      {"targets that are not objects are skipped", R"({"targets":["a",3,{"id":"t1"},{"kind":""}]})", "/targets",
       R"([{"anchors":[],"id":"t1","kind":"object","label":null,"track":""},{"anchors":[],"id":"","kind":"","label":null,"track":""}])"},
      {"anchors",
       R"({"targets":[{"label":"","anchors":[{"source_ms":1234.9},{"source_ms":-5.5,"corrected":"yes"},)"
       R"({"source_ms":"12","rect":{"x":0.5,"y":1,"width":0.1,"height":0.2},"corrected":true},7]}]})",
       "/targets/0",
       R"({"anchors":[{"area":{"height":0.0,"width":0.0,"x":0.0,"y":0.0},"corrected":false,"sourceMs":1234},)"
       R"({"area":{"height":0.0,"width":0.0,"x":0.0,"y":0.0},"corrected":false,"sourceMs":-5},)"
       R"({"area":{"height":0.2,"width":0.1,"x":0.5,"y":1.0},"corrected":true,"sourceMs":0}],"id":"","kind":"object","label":"","track":""})"},
      {"a marker switch of 1", R"({"targets":[],"show_marker":1})", "/showMarker", "false"},
      {"review from each item's own times",
       R"({"targets":[],"review":[{"target":"t","start_ms":10,"end_ms":20,"range":{"start_ms":1}},2,{"reason":"unsure"}],)"
       R"("apart":[{"start_ms":5.5,"end_ms":9}]})",
       "",
       R"({"apart":[{"end":9,"start":5}],"automatic":"blurred_background","group":"together","padding":0.0,"priority":null,)"
       R"("range":{"end":0,"start":0},"review":[{"range":{"end":20,"start":10},"reason":"lost","target":"t"},)"
       R"({"range":{"end":0,"start":0},"reason":"unsure","target":""}],"showMarker":false,"style":"tight","targets":[]})"},
      {"a range that is a number", R"({"targets":[],"range":5})", "/range", R"({"end":0,"start":0})"},
      {"a range", R"({"targets":[],"range":{"start_ms":100},"priority":"t1","padding":0.15,"group":"widest"})", "",
       R"({"apart":[],"automatic":"blurred_background","group":"widest","padding":0.15,"priority":"t1",)"
       R"("range":{"end":0,"start":100},"review":[],"showMarker":false,"style":"tight","targets":[]})"},
  };
  // Null stands for a clip without follow data, passed on as a null pointer.
  check_cases(cases, [](const Value& follow) { return follow_section(follow.is_null() ? nullptr : &follow); });
}

// Paths are gathered from the source media, overlays, audio layers, frame filler and music.
// Entries that are not text are skipped without ending the list, so "a", 3, "b" gives a and b. A
// file named in two places is listed twice, so a caller that wants each file once has to remove
// repeats itself. Overlays given as an object instead of an array add nothing.
TEST(FilePaths, EveryNamedFileInOrder) {
  const struct {
    const char* spec;
    std::vector<std::string> expected;
  } cases[] = {
      {"{}", {}},
      {R"({"source":{"media":["a",3,"b"]}})", {"a", "b"}},
      {R"({"overlays":[{"kind":{}},{"kind":{"path":4}},{"kind":{"path":"o"}}]})", {"o"}},
      {R"({"audio":{"layers":[3,{"path":5},{"path":"l"}]}})", {"l"}},
      {R"({"frame":{"filler":{"path":"f"}},"audio":{"music":{"path":"f"}}})", {"f", "f"}},
      {R"({"source":{"media":["x"]},"overlays":[{"kind":{"path":"x"}}]})", {"x", "x"}},
      {R"({"overlays":{"kind":{"path":"o"}}})", {}},
  };
  // Whole lists are compared, so a repeat that got merged or a changed order within the media
  // would fail.
  for (const auto& c : cases) EXPECT_EQ(clip_document_file_paths(parse(c.spec)), c.expected) << c.spec;
}

}  // namespace
}  // namespace quesk::editor
