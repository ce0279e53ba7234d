/*
 * Checks the exact order of steps when a phrase is pasted by way of the clipboard: save, write,
 * read back, paste keystroke, 150 ms wait, earlier content put back. Keyboard, clipboard, pauses
 * and log all write to one Recorder, so a single list shows how their calls interleave, and the
 * fake clock moves only with the recorded pauses. Where the clipboard cannot be used or the
 * keystroke fails, the tests expect one log line and then typing per character.
 */
#include "input/clipboard_paste.hpp"

#include <gtest/gtest.h>

#include "fakes.hpp"

namespace quenderlin::input {
namespace {

using testing::FakeClipboard;
using testing::FakeKeyboard;
using testing::Recorder;
using testing::text_content;
using Events = std::vector<std::string>;

// The keystroke as it appears in the event list: v goes down and up while Control is held, with a
// pause after each press.
const Events PASTE = {"press control", "pause 20", "press v", "pause 20", "release v", "release control"};

// Joins the parts in order, so that an expected list can mix literal events with PASTE.
Events concat(std::initializer_list<Events> parts) {
  Events out;
  for (const Events& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct ClipboardFixture : ::testing::Test {
  // Must stay the first member: the two fakes keep a reference to it, and tools is built from all
  // three, in the order of declaration.
  Recorder rec;
  FakeKeyboard keyboard{rec};
  FakeClipboard clipboard{rec};
  TypingContext tools{keyboard, &clipboard, rec.pause(), rec.clock(), rec.log()};
};

TEST_F(ClipboardFixture, PastesAfterConfirmedWriteAndPutsTheEarlierTextBack) {
  clipboard.content = text_content("earlier");
  type_text_via_clipboard("Spaß\r\n漢字", tools);
  // The line break reaches the clipboard as CR LF, unchanged. Content that is only text goes back
  // through write_text, not restore.
  EXPECT_EQ(
      rec.events,
      concat({{"clip save", "clip write Spaß\r\n漢字", "clip read"}, PASTE, {"pause 150", "clip write earlier"}}));
  EXPECT_EQ(clipboard.content.text, "earlier");
}

// The phrase is written and read back even though it is there already; only the final write is
// left out, as it would change nothing.
TEST_F(ClipboardFixture, ClipboardAlreadyHoldingTheTextIsNotWrittenBack) {
  clipboard.content = text_content("hello");
  type_text_via_clipboard("hello", tools);
  EXPECT_EQ(rec.events, concat({{"clip save", "clip write hello", "clip read"}, PASTE, {"pause 150"}}));
}

TEST_F(ClipboardFixture, EmptySavedTextIsStillWrittenBack) {
  clipboard.content = ClipboardContent{};  // an empty clipboard
  type_text_via_clipboard("hi", tools);
  // The event ends in a blank because the text after it is empty: the clipboard is emptied again,
  // so the phrase does not stay behind.
  EXPECT_EQ(rec.events.back(), "clip write ");
}

TEST_F(ClipboardFixture, EveryFormatOfRicherContentGoesBack) {
  // The length 5 is given because the bytes end in a NUL, which a plain C string would drop.
  const ClipboardContent image{"", {{"image/png", std::string("\x89PNG\0", 5)}, {"text/uri-list", "file:///a"}}};
  for (const std::string& phrase : {std::string("hi"), std::string("")}) {
    SCOPED_TRACE(phrase);
    clipboard.content = image;
    rec.events.clear();
    // An empty phrase would record no events at all, and back() needs at least one, so "x" takes
    // its place.
    type_text_via_clipboard(phrase.empty() ? "x" : phrase, tools);
    EXPECT_EQ(rec.events.back(), "clip restore 2 formats");
    EXPECT_EQ(clipboard.content.formats, image.formats);
  }
  // The same text with a richer twin (a copied web page, say) still gets its other formats back.
  clipboard.content = ClipboardContent{"same", {{"text/plain", "same"}, {"text/html", "<b>same</b>"}}};
  // Equal text is not enough to skip the restore here: the write of the phrase leaves the fake
  // with text/plain alone, so text/html would be lost.
  type_text_via_clipboard("same", tools);
  EXPECT_EQ(rec.events.back(), "clip restore 2 formats");
}

TEST_F(ClipboardFixture, WriteConfirmedOnlyLaterIsRetriedEveryTwentyMilliseconds) {
  clipboard.content = text_content("old");
  // Writes 1 and 2 leave "old" in place, so their read-backs do not match; write 3 takes. That
  // makes one save, three writes, three reads and two pauses, nine events, and the keystroke
  // starts with the tenth.
  clipboard.confirm_from = 3;
  type_text_via_clipboard("new", tools);
  const Events head(rec.events.begin(), rec.events.begin() + 10);
  EXPECT_EQ(head, (Events{"clip save", "clip write new", "clip read", "pause 20", "clip write new", "clip read",
                          "pause 20", "clip write new", "clip read", "press control"}));
  EXPECT_EQ(rec.events.back(), "clip write old");
}

TEST_F(ClipboardFixture, NeverConfirmedWriteTypesCharactersWithoutPasteOrRestore) {
  clipboard.content = text_content("old");
  // Without a value no write ever takes, so each read-back still gives "old".
  clipboard.confirm_from.reset();
  const double start = rec.now;
  type_text_via_clipboard("é\n", tools);
  EXPECT_GE(rec.now - start, CLIPBOARD_CONFIRM_TIMEOUT);
  EXPECT_TRUE(rec.matching("press").empty());
  EXPECT_TRUE(rec.matching("clip restore").empty());
  // The earlier text never left the clipboard, so there is nothing to put back.
  EXPECT_EQ(rec.matching("clip write old"), Events{});
  const Events log = rec.matching("log ");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "log clipboard failed -> char typing: ClipboardError: clipboard write could not be confirmed");
  // The last six events: the log line, a character and a pause for each of the two characters, and
  // the closing call.
  const Events tail(rec.events.end() - 6, rec.events.end());
  EXPECT_EQ(tail, (Events{log[0], "type é", "pause 8", "type \n", "pause 8", "finish typing"}));
}

TEST_F(ClipboardFixture, FailingReadsAndWritesAreRetriedUntilTheTimeOut) {
  clipboard.confirm_from.reset();
  // The fake records a read before it throws, so failed reads are counted below like the others.
  clipboard.fail_read = true;
  EXPECT_FALSE(clipboard_put("x", tools));
  // 0.6 s in 20 ms steps (30, or 31 where the clock's sum falls a hair short), with one more
  // write and read-back than pauses.
  const auto pauses = static_cast<int>(rec.matching("pause").size());
  EXPECT_GE(pauses, 30);
  EXPECT_LE(pauses, 31);
  EXPECT_EQ(clipboard.writes, pauses + 1);
  EXPECT_EQ(rec.matching("clip read").size(), static_cast<std::size_t>(pauses + 1));
}

TEST_F(ClipboardFixture, ZeroTimeOutStillWritesAndReadsOnce) {
  // The time-out is checked only after a first write and read-back, so even 0.0 succeeds when that
  // write takes at once.
  EXPECT_TRUE(clipboard_put("x", tools, 0.0));
  clipboard.confirm_from.reset();
  rec.events.clear();
  // The clipboard still holds "x", so the one read-back does not match, and no pause or second try
  // follows.
  EXPECT_FALSE(clipboard_put("y", tools, 0.0));
  EXPECT_EQ(rec.events, (Events{"clip write y", "clip read"}));
}

// A clipboard that can tell when the text was fetched: the earlier content goes back only after
// the wait for the paste, which is logged when the target never fetched the text.
TEST(ClipboardPath, EarlierContentWaitsForTheTargetToFetchThePhrase) {
  struct TellingClipboard : FakeClipboard {
    using FakeClipboard::FakeClipboard;
    // Answers at once without moving the fake clock; the event shows how long the caller was
    // willing to wait.
    std::optional<bool> wait_for_paste(std::chrono::milliseconds at_most) override {
      rec->events.push_back("clip wait " + std::to_string(at_most.count()));
      return fetched;
    }
    // A pointer of its own, since the base keeps its Recorder private. The inherited constructor
    // leaves it null, so it must be set before anything is typed.
    Recorder* rec = nullptr;
    bool fetched = true;
  };
  for (const bool fetched : {true, false}) {
    Recorder rec;
    FakeKeyboard keyboard{rec};
    TellingClipboard clipboard{rec};
    clipboard.rec = &rec;
    clipboard.fetched = fetched;
    clipboard.content = text_content("earlier");
    TypingContext tools{keyboard, &clipboard, rec.pause(), rec.clock(), rec.log()};
    type_text_via_clipboard("now", tools);
    // The fixed pause counts towards the limit: 150 + 850 = 1000 ms, the figure in the log line.
    Events tail = {"pause 150", "clip wait 850"};
    if (!fetched) tail.push_back("log paste not fetched within 1000 ms");
    tail.push_back("clip write earlier");
    EXPECT_EQ(rec.events, concat({{"clip save", "clip write now", "clip read"}, PASTE, tail})) << fetched;
  }
}

TEST_F(ClipboardFixture, UnreadableClipboardIsNotWrittenBack) {
  // save() then gives no content, so there is nothing known to put back and the wait after the
  // paste is the last event.
  clipboard.fail_save = true;
  type_text_via_clipboard("hi", tools);
  EXPECT_EQ(rec.events.back(), "pause 150");
}

TEST_F(ClipboardFixture, FailingKeystrokeSkipsTheRestoreAndFallsBack) {
  clipboard.content = text_content("old");
  // The fake throws before it records anything, so no key counts as down.
  keyboard.fail_press = true;
  type_text_via_clipboard("a", tools);
  EXPECT_TRUE(rec.matching("clip write old").empty());
  EXPECT_EQ(rec.matching("log "), (Events{"log clipboard failed -> char typing: KeyboardError: synthesiser refused"}));
  // Third from the end, because "pause 8" and "finish typing" follow the only character.
  EXPECT_EQ(rec.events[rec.events.size() - 3], "type a");
}

// Whichever call of the keystroke fails, every key that went down is up again afterwards, and
// the phrase still arrives per character.
TEST_F(ClipboardFixture, KeystrokeFailingHalfWayLeavesNoKeyDown) {
  // Each entry is one run. The pairs make a release fail as well: a refused release leaves the key
  // down in the fake, so v or Control comes up only if its release is tried again.
  const std::vector<Events> refusals = {{"press control"},
                                        {"press v"},
                                        {"release v"},
                                        {"release control"},
                                        {"press v", "release v"},
                                        {"release v", "release control"}};
  for (const Events& refuse : refusals) {
    SCOPED_TRACE(refuse.front());
    rec.events.clear();
    keyboard.refuse_once = refuse;
    EXPECT_THROW(paste_hotkey(tools), InputError);
    EXPECT_TRUE(keyboard.down.empty());

    rec.events.clear();
    // The fake strikes each refusal off its list as it happens, so the list is filled again for
    // the second call.
    keyboard.refuse_once = refuse;
    type_text_via_clipboard("a", tools);
    EXPECT_TRUE(keyboard.down.empty());
    // Here the error does not reach the caller: it becomes one log line, followed by the fallback.
    EXPECT_EQ(rec.matching("log ").size(), 1u);
    EXPECT_EQ(rec.events[rec.events.size() - 3], "type a");
  }
  // A refused press of v: Control is let go right after v, with nothing in between.
  rec.events.clear();
  keyboard.refuse_once = {"press v"};
  EXPECT_THROW(paste_hotkey(tools), InputError);
  // v is released although its press was refused, since a refused press may have put the key down.
  EXPECT_EQ(rec.events, (Events{"press control", "pause 20", "press v", "release v", "release control"}));
}

// With a null clipboard there is no retry and no waiting: the log line comes first and the
// characters follow at once.
TEST(ClipboardPath, NoClipboardFailsAtOnceAndTypesCharacters) {
  Recorder rec;
  FakeKeyboard keyboard{rec};
  TypingContext tools{keyboard, nullptr, rec.pause(), rec.clock(), rec.log()};
  type_text_via_clipboard("ab", tools);
  EXPECT_EQ(rec.events, (Events{"log clipboard failed -> char typing: ClipboardError: no clipboard in this session",
                                "type a", "pause 8", "type b", "pause 8", "finish typing"}));
}

// Not even save or "finish typing" is called.
TEST_F(ClipboardFixture, EmptyTextTouchesNothing) {
  type_text_via_clipboard("", tools);
  EXPECT_TRUE(rec.events.empty());
}

// The formats decide, not the text: an empty clipboard counts as text and can go back by a plain
// write, while an image with empty text does not.
TEST(ClipboardContentKind, OnlyPlainTextCountsAsText) {
  EXPECT_TRUE(ClipboardContent{}.holds_only_text());
  EXPECT_TRUE((ClipboardContent{"a", {{"text/plain", "a"}, {"text/plain;charset=utf-8", "a"}}}.holds_only_text()));
  EXPECT_FALSE((ClipboardContent{"a", {{"text/plain", "a"}, {"text/html", "a"}}}.holds_only_text()));
  EXPECT_FALSE((ClipboardContent{"", {{"image/png", "x"}}}.holds_only_text()));
}

}  // namespace
}  // namespace quenderlin::input
