#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "files/file.h"
#include "guio/guio.h"
#include "guio/script.h"
#include "guio/timeline.h"

namespace {
void F_A(float) {}
void F_B(float) {}
void F_C(float) {}
void F_D(float) {}
void F_E(float) {}

struct Row {
  std::string kind, name;
  uint32_t layer;
  int32_t start, end, duration, delay;
  bool operator==(const Row& o) const {
    return kind == o.kind && name == o.name && layer == o.layer && start == o.start && end == o.end &&
           duration == o.duration && delay == o.delay;
  }
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.kind << " " << r.name << " L" << r.layer << " " << r.start << ".." << r.end << " d"
            << r.duration << " +" << r.delay;
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GUIO_Close();
    GUIO_Init();
    GUIO_AddPublicFunction(F_A, "START_Scene1");
    GUIO_AddPublicFunction(F_B, "SCENA_PLASMAIN");
    GUIO_AddPublicFunction(F_C, "FADE_DesdeNegro");
    GUIO_AddPublicFunction(F_D, "FADE_ANegro");
    GUIO_AddPublicFunction(F_E, "LOGOINI_IN");
    GUIO_StartTime = 0;
  }
  void TearDown() override { GUIO_Close(); }

  bool Load(const std::string& text) { return GUIO_LoadText(text.data(), (int)text.size()); }

  std::vector<Row> Timeline() {
    std::vector<Row> rows;
    auto add = [&](const char* kind, const GUIO_Entry* e, uint32_t layer) {
      rows.push_back({kind, GUIO_NameOf(e->Function), layer, e->Start, e->End, e->Duration, e->Delay});
    };
    for (GUIO_Node* n = GUIO_BaseList.head; n; n = n->next) add("base", (GUIO_Entry*)n->Payload(), 0);
    for (GUIO_Node* n = GUIO_LayerList.head; n; n = n->next)
      add("layer", &((GUIO_LayerEntry*)n->Payload())->entry, ((GUIO_LayerEntry*)n->Payload())->layer);
    for (GUIO_Node* n = GUIO_ActionList.head; n; n = n->next) add("action", (GUIO_Entry*)n->Payload(), 0);
    return rows;
  }
  ErrorCapture errors;
};

TEST_F(ScriptTest, WorkedExampleBuildsTheTimeline) {
  ASSERT_TRUE(Load(
      "Version 2.0;\n"
      "// opening\n"
      "GUIO_AppendSequence(START_Scene1,8,0,0);\n"
      "GUIO_InsertAction(FADE_DesdeNegro,0);\n"
      "GUIO_InsertLayerSequence(LOGOINI_IN,1,2,3,0,0);\n"
      "GUIO_AppendSequence(SCENA_PLASMAIN,20,0,0.5);\n"
      "GUIO_InsertAction(FADE_ANegro,19);\n"
      "GUIO_End(0);\n"));
  std::vector<Row> want = {
      {"base", "START_Scene1", 0, 0, 8000, 8000, 0},
      {"base", "SCENA_PLASMAIN", 0, 8000, 28000, 20000, 500},
      {"layer", "LOGOINI_IN", 1, 2000, 5000, 3000, 0},
      {"action", "FADE_DesdeNegro", 0, 0, 10000, 10000, 0},
      {"action", "FADE_ANegro", 0, 27000, 37000, 10000, 0},
  };
  EXPECT_EQ(Timeline(), want);
  EXPECT_EQ(GUIO_Cursor, 28000);
  EXPECT_EQ(GUIO_StartTime, 0);
  EXPECT_TRUE(errors.messages().empty());
}

struct LineCase {
  const char* line;
  bool fatal;
  const char* message;  // expected report, or nullptr
  int32_t cursor;       // the show's end after the line (when not fatal)
};

class ScriptLineTest : public ScriptTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ScriptLineTest, VariantLines) {
  const LineCase& c = GetParam();
  std::string text = std::string("Version 2.0;\n") + c.line + "\nGUIO_End(0);\n";
  if (c.fatal) {
    try {
      Load(text);
      FAIL() << "expected the parse to end the program";
    } catch (const FatalExit& e) {
      EXPECT_EQ(e.code, 0);
    }
  } else {
    EXPECT_TRUE(Load(text));
    EXPECT_EQ(GUIO_Cursor, c.cursor);
  }
  if (c.message) {
    ASSERT_FALSE(errors.messages().empty());
    EXPECT_EQ(errors.messages().back(), c.message);
  } else {
    EXPECT_TRUE(errors.messages().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptLineTest,
    ::testing::Values(
        LineCase{"GUIO_AppendSequence ( START_Scene1 , 8 , 0 , 0 ) ;", true, "Expecting \";\" at ", 0},
        LineCase{"GUIO_AppendSequence(START_Scene1,8,0,0) ;", true, "Expecting \";\" at ", 0},
        LineCase{"GUIO_AppendSequence START_Scene1 , 8 , 0 , 0 ;", false, nullptr, 8000},
        LineCase{"guio_appendsequence(scena_plasmain,2,0,0);", false, nullptr, 2000},
        LineCase{"GUIO_AppendSequence(START_Scene1;8,0,0);", true, "Expecting \",\" at ;", 0},
        LineCase{"GUIO_AppendSequence(START_Scene1,8x,0,0);", true, "Expecting number in 8x", 0},
        // a tab is part of a word and breaks the number next to it
        LineCase{"GUIO_AppendSequence(START_Scene1,\t8,0,0);", true, "Expecting number in \t8", 0},
        // "# word" is two skipped tokens, not a comment
        LineCase{"# opening\nGUIO_AppendSequence(START_Scene1,1,0,0);", false, nullptr, 1000},
        // the length sets the end, the duration the progress
        LineCase{"GUIO_AppendSequence(START_Scene1,2,5,0);", false, nullptr, 5000},
        // two block comments back to back: the second one's text reaches the tokenizer
        LineCase{"/* a *//*GUIO_AppendSequence(START_Scene1,3,0,0);", false, nullptr, 3000},
        // "/*/" is already a whole comment: the command after it counts
        LineCase{"/*/ GUIO_AppendSequence(START_Scene1,3,0,0);", false, nullptr, 3000},
        LineCase{"/* GUIO_AppendSequence(START_Scene1,3,0,0); */ GUIO_AppendSequence(START_Scene1,1,0,0);", false, nullptr, 1000}));

TEST_F(ScriptTest, EndMarkerGivesWholeSecondStart) {
  struct {
    const char* end;
    int32_t start;
  } cases[] = {{"GUIO_End(12.7);", 12000}, {"GUIO_End();", 0}, {"GUIO_End(3);", 3000}};
  for (auto& c : cases) {
    SetUp();
    EXPECT_TRUE(Load(std::string("Version 2.0;\nGUIO_AppendSequence(START_Scene1,20,0,0);\n") + c.end + "\n")) << c.end;
    EXPECT_EQ(GUIO_StartTime, c.start) << c.end;
  }
}

// Times past the 32-bit millisecond range (about 24.8 days) stop at the range's ends instead
// of wrapping into the past; nothing else of the timeline changes.
// The clock counts milliseconds in 32 bits: a time or a show end past 2000000 s would
// saturate it, so the script is refused at that command, with the word it read. Times within
// the range build their entries as written.
TEST_F(ScriptTest, TimesPastTheClockRangeAreRefused) {
  struct {
    const char* command;
    const char* said;  // empty: the command is taken
  } cases[] = {
      {"GUIO_AppendSequence(START_Scene1,2147483.647,0,0);", "Time 2147483.647 is out of the clock's range"},
      {"GUIO_AppendSequence(START_Scene1,99999999999,0,0);", "Time 99999999999 is out of"},
      {"GUIO_AppendSequence(START_Scene1,-99999999999,0,0);", "Time -99999999999 is out of"},
      {"GUIO_AppendSequence(START_Scene1,2,0,2147483.647);", "Time 2147483.647 is out of"},
      {"GUIO_AppendSequence(START_Scene1,0,2000001,0);", "Time 2000001 is out of"},
      {"GUIO_InsertLayerSequence(LOGOINI_IN,1,2147483.647,3,0,0);", "Time 2147483.647 is out of"},
      {"GUIO_InsertAction(FADE_ANegro,2147483.647);", "Time 2147483.647 is out of"},
      {"GUIO_AppendSequence(START_Scene1,1999999,0,0);", "The show runs past the clock's range (2000000 s) at START_Scene1"},
      {"GUIO_End(3000000);", "Start time 3000000 is out of"},
      {"GUIO_AppendSequence(START_Scene1,1999990,0,0);", ""},
      {"GUIO_InsertAction(FADE_ANegro,-2000000);", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    SetUp();
    ErrorCapture::Messages().clear();
    // Two one-second sequences put the base start at 1000 and the cursor at 2000.
    const std::string text = std::string("Version 2.0;\nGUIO_AppendSequence(SCENA_PLASMAIN,1,0,0);\n"
                                         "GUIO_AppendSequence(SCENA_PLASMAIN,1,0,0);\n") +
                             c.command + "\nGUIO_End(0);\n";
    if (!*c.said) {
      ASSERT_TRUE(Load(text));
      EXPECT_TRUE(errors.messages().empty());
      continue;
    }
    EXPECT_THROW(Load(text), FatalExit);
    ASSERT_FALSE(errors.messages().empty());
    EXPECT_NE(errors.messages()[0].find(c.said), std::string::npos) << errors.messages()[0];
  }
  // The numbers within the range still build the timeline.
  SetUp();
  ASSERT_TRUE(Load("Version 2.0;\nGUIO_AppendSequence(START_Scene1,1999999,0,0.5);\nGUIO_End 1999998;\n"));
  EXPECT_EQ(GUIO_Cursor, 1999999000);
  EXPECT_EQ(GUIO_StartTime, 1999998000);
}

// A script read from a file: the report that ends the program, and a wrong header, name the
// file (and the line) besides the parser's own message.
std::vector<uint8_t> g_script;
bool ServeScript(const char* name, const uint8_t** bytes, uint32_t* size) {
  if (std::string(name) != "prismar.tgf") return false;
  *bytes = g_script.data();
  *size = (uint32_t)g_script.size();
  return true;
}

TEST_F(ScriptTest, AFaultInAScriptFileIsOneReport) {
  FILE_SetMemoryBackEnd(ServeScript);
  const struct {
    const char* text;
    bool fatal;
    std::vector<std::string> messages;
  } cases[] = {
      {"Version 2.0;\nGUIO_AppendSequence(NOTHING,1x,0,0);\n", true, {"Expecting number in 1x"}},
      {"Version 2.0;\nGUIO_AppendSequence(NOTHING,1", true, {"the script ends inside a command (is GUIO_End missing?)"}},
      {"", true, {"the script ends inside a command (is GUIO_End missing?)"}},
      {"Version 3.0;\n", false, {"the script is of version 3.0; this reader reads version 2.0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    ErrorCapture::Messages().clear();
    g_script.assign(c.text, c.text + strlen(c.text));
    bool ended = false;
    try {
      EXPECT_FALSE(GUIO_Load("prismar.tgf"));
    } catch (const FatalExit&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.fatal);
    EXPECT_EQ(errors.messages(), c.messages);
  }
  // A script given as text names no file.
  ErrorCapture::Messages().clear();
  EXPECT_THROW(Load("Version 2.0;\nGUIO_InsertAction(NOTHING,x);\n"), FatalExit);
  EXPECT_EQ(errors.messages(), std::vector<std::string>{"Expecting number in x"});
  FILE_SetMemoryBackEnd(nullptr);
}

// A show whose sequences end at or before the start the end marker gives has nothing to
// play: the script is refused with both times, not played as zero frames.
TEST_F(ScriptTest, AShowEndingAtOrBeforeItsStartIsRefused) {
  struct {
    const char* text;
    const char* message;  // nullptr: taken
  } cases[] = {
      {"Version 2.0;\nGUIO_End(0);\n", "The show ends at 0.000 s, at or before its start at 0.000 s"},
      {"Version 2.0;\nGUIO_AppendSequence(START_Scene1,5,0,0);\nGUIO_End(5);\n",
       "The show ends at 5.000 s, at or before its start at 5.000 s"},
      {"Version 2.0;\nGUIO_AppendSequence(START_Scene1,5,0,0);\nGUIO_End(300);\n",
       "The show ends at 5.000 s, at or before its start at 300.000 s"},
      {"Version 2.0;\nGUIO_AppendSequence(START_Scene1,-5,0,0);\nGUIO_End(0);\n",
       "The show ends at -5.000 s, at or before its start at 0.000 s"},
      {"Version 2.0;\nGUIO_AppendSequence(START_Scene1,5,0,0);\nGUIO_End(4.9);\n", nullptr},
  };
  for (auto& c : cases) {
    SetUp();
    ErrorCapture::Messages().clear();
    EXPECT_EQ(Load(c.text), c.message == nullptr) << c.text;
    if (c.message) {
      ASSERT_EQ(errors.messages().size(), 1u) << c.text;
      EXPECT_NE(errors.messages()[0].find(c.message), std::string::npos) << errors.messages()[0];
    } else {
      EXPECT_TRUE(errors.messages().empty()) << c.text;
    }
  }
}

TEST_F(ScriptTest, HeaderErrorsReturnFalse) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"Versio 2.0;\nGUIO_End(0);\n", "the script does not begin with \"Version 2.0;\" (it begins with \"Versio\")"},
      {"Version 2.1;\nGUIO_End(0);\n", "the script is of version 2.1; this reader reads version 2.0"},
      {"Version 2.0 x;\nGUIO_End(0);\n", "Expecting \";\" at x"},
      {"version 2.0;\nGUIO_AppendSequence(START_Scene1,1,0,0);\nGUIO_End(0);\n", nullptr},
  };
  for (auto& c : cases) {
    ErrorCapture::Messages().clear();
    bool ok = Load(c.text);
    EXPECT_EQ(ok, c.message == nullptr) << c.text;
    if (c.message) {
      ASSERT_EQ(errors.messages().size(), 1u) << c.text;
      EXPECT_EQ(errors.messages()[0], c.message);
    }
  }
}

TEST_F(ScriptTest, TextEndingWhereATokenIsNeededEndsTheProgram) {
  const char* cases[] = {
      "Version 2.0;\nGUIO_AppendSequence(START_Scene1,8,0,0);\n",  // no end marker
      "Version 2.0;\nGUIO_End",                                    // end marker at the very end
      "Version 2.0;\nGUIO_End(5",                                  // start time is the last word
      "",
  };
  for (const char* text : cases) {
    ErrorCapture::Messages().clear();
    EXPECT_THROW(Load(text), FatalExit) << text;
    ASSERT_FALSE(errors.messages().empty());
    EXPECT_EQ(errors.messages().back(), "the script ends inside a command (is GUIO_End missing?)") << text;
  }
  // A line comment at the very end of the text ends there.
  EXPECT_TRUE(Load("Version 2.0;\nGUIO_End(1); // the end"));
}

TEST_F(ScriptTest, WordsLongerThanTheTokenAreRefused) {
  std::string name(199, 'A');
  EXPECT_TRUE(Load("Version 2.0;\nGUIO_AppendSequence(" + name + ",1,0,0);\nGUIO_End(0);\n"));
  ErrorCapture::Messages().clear();
  EXPECT_THROW(Load("Version 2.0;\nGUIO_AppendSequence(" + name + "B,1,0,0);\nGUIO_End(0);\n"), FatalExit);
  ASSERT_EQ(errors.messages().size(), 1u);
  EXPECT_NE(errors.messages()[0].find("too long"), std::string::npos);
}

TEST(ParseNumber, Table) {
  struct {
    const char* text;
    float value;
  } cases[] = {{"", 0.0f}, {"1.2.3", 12.3f}, {".5", 0.5f}, {"5.", 5.0f}, {"-2.25", -2.25f},
               {"1.9999", 1.9999f}, {"007", 7.0f}};
  for (auto& c : cases) EXPECT_FLOAT_EQ(GUIO_ParseNumber(c.text), c.value) << c.text;
  ErrorCapture errors;
  for (const char* bad : {"+1", "1e3", "1,5"}) EXPECT_THROW(GUIO_ParseNumber(bad), FatalExit) << bad;
}

TEST(NextChar, RemovesComments) {
  struct {
    const char* text;
    const char* chars;  // what the tokenizer receives
  } cases[] = {
      {"a//x\nb", "ab"},
      {"a/*x*/b", "ab"},
      {"a/*/b", "ab"},          // slash star slash is already a whole comment
      {"a/xb", "ab"},           // a single slash swallows the next character
      {"a//x\n//y\nb", "ab"},   // comments may follow each other
      {"a/*x*//*y*/b", "ay*"},   // the second block comment straight after is not one
      {"a\x01z", "a"},          // the byte 1 is the end of the text
      {"a//x", "a"},            // a line comment ends at the end of the text
  };
  for (auto& c : cases) {
    GUIO_SetText(c.text, (int)strlen(c.text));
    std::string got;
    for (int ch; (ch = GUIO_NextChar()) != 1;) got += (char)ch;
    EXPECT_EQ(got, c.chars) << c.text;
  }
}

TEST(NextToken, PunctuationAndSeparators) {
  ErrorCapture errors;
  struct {
    const char* text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"GUIO_AppendSequence(START_Scene1,8,0,0);.", {"GUIO_AppendSequence", "START_Scene1", ",", "8", ",", "0", ",", "0", ";"}},
      {"A ,B;.", {"A", ",", "B", ";"}},     // one separator after a word: the comma is its own token
      {"A  ,B;.", {"A", "", "B", ";"}},     // two separators: an empty token eats the comma
      {"0) ;.", {"0", ""}},                 // the closing parenthesis and a space: ';' becomes empty
      {"#x y.", {"#", "x"}},
  };
  for (auto& c : cases) {
    GUIO_SetText(c.text, (int)strlen(c.text));
    std::vector<std::string> got;
    for (size_t i = 0; i < c.tokens.size(); i++) {
      GUIO_NextToken();
      got.push_back(GUIO_Token());
    }
    EXPECT_EQ(got, c.tokens) << c.text;
  }
}
}  // namespace
