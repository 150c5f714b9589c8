/*
 * Backs the TStyleTest fixture. SetUp installs a static progress sink in the already loaded host
 * module and opens the report log next to Dir/board.pcb. Tests then open a board with OpenBoard or
 * Analyze, and capture what exporter calls write through Output, which points the exporter's
 * OutFile at Dir/output.txt and reads it back. TearDown ends the log unless EndLogLines already
 * did, removes the sink and destroys the exporter. The exported ClientAPI_ForceFileNameExtension
 * stands in for the host executable's service that names the report after the target.
 */
#include "StyleFixture.h"

#include <cstdio>

#include "board/PcbApiBinding.h"
#include "board/Pcbclass.h"
#include "common/TextFile.h"
#include "host/pcb/HostPcbModule.h"

// The report is named after the target by the host executable's service;
// the test program is that executable here.
extern "C" __attribute__((visibility("default"))) void ClientAPI_ForceFileNameExtension(const char* fileName,
                                                                                        const char* extension,
                                                                                        char* buffer, int32_t size) {
    std::filesystem::path name(fileName);
    // replace_extension adds the dot when `extension` lacks one, so board.pcb with "Rep" becomes
    // board.Rep.
    name.replace_extension(extension);
    // snprintf cuts the result to `size` bytes, terminator included.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", name.string().c_str());
}

namespace stylestest {
namespace {

// Each callback appends one entry to ProgressCalls, in the forms the header lists.
void PCBAPI_CALL OnInit(const char* caption, int32_t total) {
    ProgressCalls().push_back("Init " + std::string(caption) + " " + std::to_string(total));
}
void PCBAPI_CALL OnUpdate() { ProgressCalls().push_back("Update"); }
void PCBAPI_CALL OnFinish() { ProgressCalls().push_back("Finish"); }

void SetProgressSink(const HostPcbProgressSink* sink) {
    // RTLD_NOLOAD only finds a module that is already loaded; otherwise it yields null and the
    // assertion ends the function early. dlclose drops only the reference this dlopen added.
    void* module = ::dlopen(HOST_PCB_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto set = reinterpret_cast<HostPcb_SetProgressSink_t>(::dlsym(module, "HostPcb_SetProgressSink"));
    ASSERT_NE(set, nullptr);
    set(sink);
    ::dlclose(module);
}

}  // namespace

std::vector<std::string>& ProgressCalls() {
    static std::vector<std::string> calls;
    return calls;
}

void TStyleTest::SetUp() {
    // The sink is static because the module keeps the pointer until TearDown replaces it with
    // null. Calls are cleared after installing it, so only the test's own calls are recorded.
    static const HostPcbProgressSink sink = {OnInit, OnUpdate, OnFinish};
    SetProgressSink(&sink);
    ProgressCalls().clear();
    report::BeginLog((Dir / "board.pcb").string());
    // LogOpen lets TearDown skip ending the log when EndLogLines has already done so.
    LogOpen = true;
}

void TStyleTest::TearDown() {
    if (LogOpen) EndLogLines();
    SetProgressSink(nullptr);
    Exporter.reset();
    // IOResult is read once more and its value discarded.
    common::IOResult();
}

void TStyleTest::OpenBoard(const std::string& description) {
    Board = Open(description);
    Exporter = std::make_unique<translator::TOrvexExporter>();
}

void TStyleTest::Analyze(const std::string& description) {
    OpenBoard(description);
    Exporter->AnalyzeStyles();
}

std::string TStyleTest::Output(const std::function<void()>& write) {
    const std::filesystem::path file = Dir / "output.txt";
    // Rewrite truncates the file, so each call captures only what `write` produced. The IO result
    // is checked after Close.
    Exporter->OutFile.Rewrite(file.string());
    write();
    Exporter->OutFile.Close();
    EXPECT_FALSE(common::IOResult());
    return ReadFile(file);
}

std::string TStyleTest::PadDef(size_t index) {
    // at() throws on an index past the analysed styles. The pad cache is loaded for the style's
    // handle before the definition is written; text definitions use no cache.
    const translator::TStyleEntry style = Exporter->PadStyles.at(index);
    pcb::TPcbPad pad(style.Handle);
    pad.ReadFromHost();
    Exporter->LoadPadCache(style.Handle);
    return Output([&] { EXPECT_TRUE(Exporter->WritePadStyleDef(style.Name, pad)); });
}

std::string TStyleTest::ViaDef(size_t index) {
    const translator::TStyleEntry style = Exporter->ViaStyles.at(index);
    pcb::TPcbVia via(style.Handle);
    via.ReadFromHost();
    Exporter->LoadPadCache(style.Handle);
    return Output([&] { EXPECT_TRUE(Exporter->WriteViaStyleDef(style.Name, via)); });
}

std::string TStyleTest::TextDef(size_t index) {
    const translator::TStyleEntry style = Exporter->TextStyles.at(index);
    pcb::TPcbText text(style.Handle);
    text.ReadFromHost();
    return Output([&] { EXPECT_TRUE(Exporter->WriteTextStyleDef(style.Name, text)); });
}

std::vector<std::string> TStyleTest::Names(const std::vector<translator::TStyleEntry>& styles) {
    std::vector<std::string> names;
    for (const translator::TStyleEntry& style : styles) names.push_back(style.Name);
    return names;
}

std::vector<pcbapi::THandle> TStyleTest::Objects(uint8_t kind) const {
    std::vector<pcbapi::THandle> objects;
    // Visits every object of the kind on any layer, keeping host order.
    pcb::ForEachObject(Board, kind, pcb::AllObjectsMethod, pcb::NoLayer,
                       [&](pcbapi::THandle object) { objects.push_back(object); });
    return objects;
}

std::vector<std::string> TStyleTest::EndLogLines() {
    report::EndLog();
    LogOpen = false;
    std::istringstream in(ReadFile(Dir / "board.Rep"));
    std::vector<std::string> lines;
    std::string line;
    // The first getline skips the report's header line.
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace stylestest
