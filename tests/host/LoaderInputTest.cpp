// The loader against hostile and unusual input: bytes that are no text,
// files that are no files, messages that must stay readable, very long
// arrays, and keys in any order.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Fixture.h"
#include "Shown.h"

namespace hostpcb::test {
namespace {

namespace fs = std::filesystem;

struct ShownCase {
    std::string text;
    std::string quoted;
};

TEST(Shown, EscapesControlCharactersAndCutsLongTexts) {
    const std::string forty(40, 'a');
    const ShownCase cases[] = {
        {"GND", "\"GND\""},
        {"G\r\nND\t\b\f", "\"G\\r\\nND\\t\\b\\f\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\x1b[31m\x7f", "\"\\u001B[31m\\u007F\""},
        {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
        {"\xc2\x85 next line, \xc2\xa0 space", "\"\\u0085 next line, \xc2\xa0 space\""},
        {"line\xe2\x80\xa8separator \xe2\x80\xa9paragraph \xe2\x80\xa6", "\"line\\u2028separator \\u2029paragraph \xe2\x80\xa6\""},
        {"\xff\xfe bytes", "\"\\xFF\\xFE bytes\""},
        {"\xe2\x82", "\"\\xE2\\x82\""},
        {"\xe2\x82\xac", "\"\xe2\x82\xac\""},
        {forty, "\"" + forty + "\""},
        {forty + "b", "\"" + forty + "\xe2\x80\xa6\""},
    };
    for (const ShownCase& c : cases) EXPECT_EQ(Quoted(c.text), c.quoted) << c.text;
    // Forty characters are forty code points, not bytes: no sequence is cut.
    std::string euros;
    for (int i = 0; i < 45; ++i) euros += "\xe2\x82\xac";
    EXPECT_EQ(Shown(euros), euros.substr(0, 120) + "\xe2\x80\xa6");
    EXPECT_EQ(Shown("key\"\\"), "key\"\\");
    EXPECT_EQ(FirstCharacter("\xe2\x82\xac" "1"), "\xe2\x82\xac");
    EXPECT_EQ(FirstCharacter("\xff" "1"), "\xff");
}

struct NulCase {
    std::string text;
    const char* message;
};

TEST(LoaderInput, NulBytesAreNoText) {
    const NulCase cases[] = {
        {std::string("{\"nets\": [\"GND\"]}\0{\"this is\": garbage", 37), "board.json:1:18: malformed JSON: a NUL byte"},
        {std::string("\0{}", 3), "board.json:1:1: malformed JSON: a NUL byte"},
        {std::string("{\"nets\":\n [\0]}", 14), "board.json:2:3: malformed JSON: a NUL byte"},
    };
    for (const NulCase& c : cases) EXPECT_EQ(LoadError(c.text), c.message);
    // A NUL inside a string is refused by the JSON parser itself, escaped.
    EXPECT_NE(LoadError(std::string("{\"nets\": [\"a\0b\"]}", 17)).find("malformed JSON"), std::string::npos);
}

// The fast parser gives up on what it might take differently from the
// detailed one; the detailed one then names the fault as it always has.
TEST(LoaderInput, TextsTheFastParserLeavesToTheDetailedOne) {
    const NulCase cases[] = {
        {R"({"nets": ["\uDC00"]})",
         "board.json:1:17: malformed JSON: syntax error while parsing value - invalid string: surrogate "
         "U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: '\"\\uDC00'"},
        {R"({"nets": ["\uD800x"]})",
         "board.json:1:18: malformed JSON: syntax error while parsing value - invalid string: surrogate "
         "U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: '\"\\uD800x'"},
        {"{\"nets\": [\"\xC0\xAF\"]}",
         "board.json:1:12: malformed JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
         "last read: '\"\\xC0'"},
        {"{\"nets\": [\"\xED\xA0\x80\"]}",
         "board.json:1:13: malformed JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
         "last read: '\"\\xED\\xA0'"},
        {"{\"nets\": [\"\xF4\x90\x80\x80\"]}",
         "board.json:1:13: malformed JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
         "last read: '\"\\xF4\\x90'"},
        // Past a run of eight ASCII bytes and more.
        {"{\"nets\": [\"abcdefghij\xC0\xAF\"]}",
         "board.json:1:22: malformed JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
         "last read: '\"abcdefghij\\xC0'"},
        {"{\"nets\": [\"abcdefgh\xED\xA0\x80xyz\"]}",
         "board.json:1:21: malformed JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
         "last read: '\"abcdefgh\\xED\\xA0'"},
        {R"({"splitPlaneMode": 1e400})", "board.json:1:20: number out of range: 1e400"},
        {R"({"nets": ["GND"]} x)",
         "board.json:1:19: malformed JSON: syntax error while parsing value - invalid literal; last read: "
         "'\"GND\"]} x'; expected end of input"},
        // Read by the fast parser: a number keeps its kind in messages.
        {R"({"splitPlaneMode": 2.5})", "board.json: splitPlaneMode: expected an integer, found 2.5"},
    };
    for (const NulCase& c : cases) EXPECT_EQ(LoadError(c.text), c.message) << c.text;
}

// Numbers are read as their text says by either parser. A zero with a large
// exponent once went through a path of the fast parser that read it as a
// huge or tiny non-zero value (0e99 as 6.5e296).
TEST(LoaderInput, NumbersReadAsTheirTextSays) {
    struct NumberCase {
        const char* text;
        pcbapi::TCoord x2;  // in host units: 10000 a mil
    };
    const NumberCase cases[] = {
        {"0e99", 0},          {"0.0e-30", 0},   {"-0", 0},         {"-0.0", 0},        {"0E+400", 0},
        {"1e-400", 0},        {"0.1e1", 10000}, {"25e-1", 25000},  {"-12.5", -125000}, {"100", 1000000},
    };
    for (const NumberCase& c : cases) {
        const THandle board = Open(std::string(R"({"objects": [{"kind": "track", "x2": )") + c.text + "}]}");
        ASSERT_NE(board, 0u) << c.text;
        pcbapi::TTrackRecord t;
        PcbApi_QueryTrack(1, Walk(board, KindTrack, 0).at(0), &t);
        EXPECT_EQ(t.X2, c.x2) << c.text;
    }
    EXPECT_NE(Open(R"({"splitPlaneMode": 0e99})"), 0u);
    EXPECT_EQ(LoadError(R"({"splitPlaneMode": 18446744073709551616})"),
              "board.json: splitPlaneMode: 1.8446744073709552e+19 is out of range (0 to 255)");
    EXPECT_EQ(LoadError(R"({"splitPlaneMode": -9223372036854775809})"),
              "board.json: splitPlaneMode: -9.223372036854776e+18 is out of range (0 to 255)");
}

// Well-formed text beyond ASCII, escaped or not, reads as the same UTF-8.
TEST(LoaderInput, EscapedAndPlainUtf8ReadAlike) {
    THandle board = Open("{\"nets\": [\"\\u00e9\\ud83d\\ude00\", \"x\\u0000y\"], \"objects\": [{\"kind\": \"track\", "
                         "\"net\": \"\xC3\xA9\xF0\x9F\x98\x80\"}]}");
    EXPECT_EQ(Walk(board, 0, 0).size(), 3u);
}

// A scratch directory of its own for each test.
class LoaderFiles : public testing::Test {
protected:
    fs::path dir_ = fs::path(testing::TempDir()) / ("hostpcb_files_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    static std::string LoadFile(const std::string& path, Document** doc = nullptr) {
        std::string error;
        Document* d = LoadDocument(State().db, path, error);
        if (doc) *doc = d;
        return error;
    }
};

TEST_F(LoaderFiles, DirectoryIsNoDescription) {
    EXPECT_EQ(LoadFile(dir_.string()), dir_.string() + ": is a directory, not a board description");
}

TEST_F(LoaderFiles, FifoIsRefusedWithoutWaiting) {
    const std::string fifo = (dir_ / "board.json").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Blocking here, with no writer, is the fault this test catches.
    EXPECT_EQ(LoadFile(fifo), fifo + ": is no regular file");
}

TEST_F(LoaderFiles, DeviceIsRefused) { EXPECT_EQ(LoadFile("/dev/null"), "/dev/null: is no regular file"); }

// A description larger than the reader's buffer: read in pieces, and a fault
// near its end still gets its line and column.
std::string ManyTracks(size_t count, const std::string& last) {
    std::ostringstream s;
    s << "{\"nets\": [\"GND\"],\n\"objects\": [\n";
    for (size_t i = 0; i < count; ++i) s << "{\"kind\": \"track\", \"x1\": " << i << ", \"x2\": " << i + 1 << ", \"net\": \"GND\"},\n";
    s << last << "]}\n";
    return s.str();
}

TEST_F(LoaderFiles, LargeFileReadsInPieces) {
    const std::string good = Write("good.json", ManyTracks(5000, "{\"kind\": \"via\"}"));
    Document* doc = nullptr;
    ASSERT_EQ(LoadFile(good, &doc), "");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Current().byKind[KindTrack].size(), 5000u);
    EXPECT_EQ(doc->Current().byKind[KindVia].size(), 1u);

    const std::string bad = Write("bad.json", ManyTracks(5000, "{\"kind\": \"via\",, }"));
    EXPECT_EQ(LoadFile(bad).rfind(bad + ":5003:16: malformed JSON: ", 0), 0u);
    const std::string wrong = Write("wrong.json", ManyTracks(5000, "{\"kind\": \"via\", \"hole\": 60}"));
    EXPECT_EQ(LoadFile(wrong), wrong + ": objects[5000].hole: the hole must lie between 0 and the via's size");
}

TEST(LoaderInput, LongArrayLoadsWhole) {
    // Once read in time quadratic in its length; the benchmark
    // tiled_board_bench measures the time, this test what is loaded.
    const size_t count = 50000;
    std::string text = R"({"objects": [)";
    for (size_t i = 0; i < count; ++i)
        text += (i ? "," : "") + std::string(R"({"kind":"track","x2":)") + std::to_string(i % 1000) + "}";
    text += "]}";
    THandle board = Open(text);
    const std::vector<THandle> tracks = Walk(board, KindTrack, 0);
    ASSERT_EQ(tracks.size(), count);
    pcbapi::TTrackRecord last;
    ASSERT_EQ(PcbApi_QueryTrack(1, tracks.back(), &last), 0);
    EXPECT_EQ(last.X2, static_cast<int32_t>((count - 1) % 1000 * 10000));
}

TEST(LoaderInput, KeysInAnyOrder) {
    // Objects before the nets they name, the document's kind last: the
    // board is the same, in the same host order, as in the usual order.
    const std::string usual = R"json({"nets": ["GND"], "rules": [{"kind": "clearance", "scope1": "InNet('GND')"}],
        "components": [{"designator": "U1", "primitives": [{"kind": "pad", "net": "GND"}]}],
        "objects": [{"kind": "track", "net": "GND"}]})json";
    const std::string shuffled = R"json({"objects": [{"kind": "track", "net": "GND"}],
        "components": [{"designator": "U1", "primitives": [{"kind": "pad", "net": "GND"}]}],
        "rules": [{"kind": "clearance", "scope1": "InNet('GND')"}], "nets": ["GND"], "document": "board"})json";
    auto kinds = [](THandle board) {
        std::vector<int> out;
        for (THandle h : Walk(board, 0, 0)) out.push_back(State().db.Find(h)->kind);
        return out;
    };
    EXPECT_EQ(kinds(Open(shuffled)), kinds(Open(usual)));
    const std::string library = R"({"footprints": [{"name": "A"}, {"name": "B"}], "currentFootprint": "B", "document": "library"})";
    THandle lib = Open(library);
    EXPECT_EQ(State().db.FindBoard(lib)->Current().footprintName, "B");
}

TEST(LoaderInput, KeyGivenTwiceAmongMany) {
    std::string stack;
    for (int l = 1; l <= 20; ++l) stack += "\"MidLayer" + std::to_string(l) + "\": {\"size\": 50}, ";
    const std::string pad = R"({"objects": [{"kind": "pad", "stackMode": 2, "hole": 20, "stack": {)" + stack;
    Open(pad + R"("BottomLayer": {"size": 40}}}]})");
    EXPECT_EQ(LoadError(pad + R"("MidLayer7": {"size": 40}}}]})"),
              "board.json: objects[0].stack.MidLayer7: the key \"MidLayer7\" is given twice");
}

TEST(LoaderInput, SoundValuesAtTheEdgesAreKept) {
    THandle board = Open(R"({"objects": [
        {"kind": "pad", "size": 0, "hole": 30},
        {"kind": "pad", "shape": "none", "size": 10, "hole": 30},
        {"kind": "pad", "size": [60, 40], "hole": 40, "plane": {"solderMask": -2, "pasteMask": "-0.1mm"}},
        {"kind": "via", "size": 50, "hole": 28, "stackMode": 1, "sizes": {"MidLayer1": 0, "BottomLayer": 28}},
        {"kind": "text", "height": 0, "width": 0},
        {"kind": "track", "width": "0u"}]})");
    EXPECT_EQ(Walk(board, 0, 0).size(), 6u);
}

TEST(LoaderInput, SyntaxFaultAnywhereComesBeforeAnyObject) {
    THandle before = State().db.NewHandle();
    EXPECT_EQ(LoadError(R"({"objects": [{"kind": "track"}, {"kind": "bogus"}], "nets": [})"),
              "board.json:1:62: malformed JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or "
              "a literal");
    EXPECT_EQ(State().db.NewHandle(), before + 1);
}

// The reproducers beside the project, when they are there.
struct Reproducer {
    const char* file;
    const char* message;  // after the file's path
};

TEST(LoaderInput, Reproducers) {
    const fs::path dir = fs::path(ORVEX_SHARED_DIR) / "repro";
    if (!fs::exists(dir)) GTEST_SKIP() << "no reproducers in " << dir;
    const Reproducer cases[] = {
        {"nan-length.json", ": objects[0].x1: \"nanu\" is no length (use a number of mil, or \"1.5mm\", \"20mil\")"},
        {"nan-coordinate-text.json", ": objects[0].x: \"nanu\" is no length (use a number of mil, or \"1.5mm\", \"20mil\")"},
        {"libfuzzer-crash-824c55a9.json",
         ": footprints[1].primitives[0].y: \"nanu\" is no length (use a number of mil, or \"1.5mm\", \"20mil\")"},
        {"number-overflow.json", ":1:10: number out of range: 1e999"},
        {"negative-text-height.json", ": objects[0].height: a text height cannot be negative"},
        {"negative-text-height-cast.json", ": objects[0].height: a text height cannot be negative"},
        {"nul-then-garbage.json", ":1:18: malformed JSON: a NUL byte"},
        {"control-chars-in-message.json", ": objects[0].net: unknown net \"G\\r\\nND\""},
        {"long-unknown-key.json",
         ": zkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\xe2\x80\xa6: unknown key "
         "\"zkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\xe2\x80\xa6\""},
    };
    for (const Reproducer& r : cases) {
        const std::string path = (dir / r.file).string();
        if (!fs::exists(path)) continue;
        std::string error;
        EXPECT_EQ(LoadDocument(State().db, path, error), nullptr) << r.file;
        EXPECT_EQ(error, path + r.message);
    }
}

}  // namespace
}  // namespace hostpcb::test
