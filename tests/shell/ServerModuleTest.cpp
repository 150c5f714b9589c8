// The server module "SaveVORNPCB" against a scripted client. The simulated
// host's PCB editor module is loaded into the process, so that the commands
// reach the common file dialog through PcbApi_SendCommand as in the host and
// export a real (small) board.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "TestFiles.h"
#include "board/PcbApiBinding.h"
#include "CheckOutput.h"
#include "common/ParameterString.h"
#include "common/Strings.h"
#include "host/pcb/HostPcbModule.h"
#include "shell/ComTable.h"
#include "shell/Commands_SaveOrvex.h"
#include "shell/Main_SaveOrvex.h"
#include "shell/ModuleState.h"

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

class TDocument final : public host::IHostDocument {
public:
    std::string Kind = "PCB";
    int32_t PCBAPI_CALL GetKind(char* buffer, int32_t size) override { return Copy(Kind, buffer, size); }
    int32_t PCBAPI_CALL GetFileName(char* buffer, int32_t size) override { return Copy("board.PcbDoc", buffer, size); }
    int32_t PCBAPI_CALL GetServerName(char* buffer, int32_t size) override { return Copy("PCB", buffer, size); }
    host::IHostView* PCBAPI_CALL GetFirstView() override { return nullptr; }
    void PCBAPI_CALL BeforeChange() override {}
    void PCBAPI_CALL AfterChange() override {}

    static int32_t Copy(const std::string& text, char* buffer, int32_t size) {
        const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<int32_t>(n);
    }
};

class TView final : public host::IHostView {
public:
    explicit TView(host::IHostDocument* document) : Document(document) {}
    host::IHostDocument* PCBAPI_CALL GetOwnerDocument() override { return Document; }
    host::IHostDocument* Document;
};

// Answers the common file dialog with `DialogAnswer` (the parameters it leaves
// in the buffer) and records what it was asked and every status refresh.
class TClient final : public host::IHostClient {
public:
    TDocument Document;
    TView View{&Document};
    bool HasView = true;
    std::string DialogAnswer = "Result=False";
    std::vector<std::string> DialogsAsked;  // the dialog's parameters
    std::vector<std::string> StatusCalls;

    host::IHostView* PCBAPI_CALL GetCurrentView() override { return HasView ? &View : nullptr; }
    void PCBAPI_CALL SetCurrentView(host::IHostView*) override {}
    host::IServerModule* PCBAPI_CALL GetServerModuleByName(const char*) override { return nullptr; }
    host::IHostDocument* PCBAPI_CALL GetOpenDocumentByPath(const char*) override { return nullptr; }
    int32_t PCBAPI_CALL GetDocumentKindOfFile(const char*, char*, int32_t) override { return 0; }
    host::IHostDocument* PCBAPI_CALL OpenDocument(const char*, const char*) override { return nullptr; }
    void PCBAPI_CALL ShowDocument(host::IHostDocument*) override {}
    void PCBAPI_CALL SendCommandToServer(const char*, host::IHostView*) override {}
    void PCBAPI_CALL DispatchCommand(const char* command, char* parameters, int32_t size, host::IHostView*) override {
        if (std::string(command) != "Client:RunCommonDialog") throw std::logic_error(command);
        EXPECT_EQ(size, 4096);
        DialogsAsked.push_back(parameters);
        TDocument::Copy(DialogAnswer, parameters, size);
    }
    host::IMessageList* PCBAPI_CALL GetMessageList() override { return nullptr; }
    int32_t PCBAPI_CALL GetProductName(char*, int32_t) override { return 0; }
    void PCBAPI_CALL UpdateStatusDisplay(host::IHostView* view) override {
        StatusCalls.push_back(view == &View ? "view" : "other view");
    }
    void PCBAPI_CALL SetStatusBarText(int32_t panel, const char* text) override {
        StatusCalls.push_back("panel " + std::to_string(panel) + " \"" + text + "\"");
    }
};

// The PCB editor module of the simulated host, once per process, with an
// empty board open as the current document.
void LoadPcbModule() {
    static bool loaded = [] {
        void* module = ::dlopen(HOST_PCB_MODULE, RTLD_NOW | RTLD_GLOBAL);
        if (!module) throw std::runtime_error(::dlerror());
        auto open = reinterpret_cast<HostPcb_OpenDocument_t>(::dlsym(module, "HostPcb_OpenDocument"));
        testfiles::TScratchDir dir;
        WriteFile(dir / "board.json", R"({ "nets": ["GND"], "objects": [
            { "kind": "track", "x1": 0, "y1": 0, "x2": 1000, "y2": 0, "width": 10, "net": "GND" } ] })");
        char error[1024] = {};
        if (!open || open((dir / "board.json").c_str(), error, sizeof error) == 0) throw std::runtime_error(error);
        pcb::RebindHostPcb();
        return true;
    }();
    (void)loaded;
}

void SetPcbModuleClient(host::IHostClient* client) {
    auto set = reinterpret_cast<HostPcb_SetClient_t>(::dlsym(RTLD_DEFAULT, "HostPcb_SetClient"));
    ASSERT_NE(set, nullptr);
    set(client);
}

class ServerModule : public testing::Test {
protected:
    void SetUp() override {
        LoadPcbModule();
        fakehost::Reset();
        shell::InitializeModuleState();
        ASSERT_EQ(shell::ServerFactory(&Client, &Module), host::StatusOk);
        SetPcbModuleClient(&Client);
    }
    void TearDown() override {
        SetPcbModuleClient(nullptr);
        if (Module) Module->Release();
    }

    // Runs a command with the parameters in a buffer of `size` characters;
    // gives the status and leaves the buffer's text in `parameters`.
    int32_t Launch(const std::string& command, std::string& parameters, int32_t size = 4096) {
        std::vector<char> buffer(static_cast<size_t>(size), '\0');
        parameters.copy(buffer.data(), buffer.size() - 1);
        const int32_t status = Module->GetCommandTable()->LaunchCommand(command.c_str(), buffer.data(), size, nullptr);
        parameters = buffer.data();
        return status;
    }

    TClient Client;
    host::IPluginServerModule* Module = nullptr;
    testfiles::TScratchDir Dir;
};

const std::string BoardDialog =
    "Dialog=FileOpenSave|Mode=1|Prompt=VORN Layout File|DocumentType=All|FileType1=VORN PCB File (*.pcb)|"
    "FileType2=All Files (*.*)|Path=";
const std::string LibraryDialog =
    "Dialog=FileOpenSave|Mode=1|Prompt=VORN Library Name|DocumentType=All|FileType1=VORN Library File (*.lia)|"
    "FileType2=All Files (*.*)|Path=";

TEST(CommandTable, SortedCaseInsensitiveFirstEntryWins) {
    static std::string ran;
    shell::TCommandTable table;
    table.Add("Zeta", [](host::IHostView*, common::TParameterBuffer&) { ran = "Zeta"; });
    table.Add("alpha", [](host::IHostView*, common::TParameterBuffer&) { ran = "alpha"; });
    table.Add("Beta", [](host::IHostView*, common::TParameterBuffer&) { ran = "Beta"; });
    table.Add("ALPHA", [](host::IHostView*, common::TParameterBuffer&) { ran = "ALPHA"; });
    std::vector<std::string> names;
    for (const auto& command : table.Commands()) names.push_back(command.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "Zeta"}));

    common::TParameterBuffer none(nullptr, 0);
    for (const char* name : {"Alpha", "aLPHA", "alpha"}) {
        ASSERT_NE(table.Find(name), nullptr) << name;
        table.Find(name)->Handler(nullptr, none);
        EXPECT_EQ(ran, "alpha") << name;
    }
    EXPECT_EQ(table.Find("Alph"), nullptr);
    EXPECT_EQ(table.Find("Gamma"), nullptr);
    EXPECT_EQ(table.Find(""), nullptr);
}

TEST(ServerFactory, FailingFactoryLeavesTheReferenceEmpty) {
    shell::InitializeModuleState();
    host::IHostClient* before = shell::ModuleState().HostClient;
    auto* sentinel = reinterpret_cast<host::IPluginServerModule*>(&before);
    host::IPluginServerModule* module = sentinel;
    EXPECT_EQ(shell::ServerFactory(nullptr, &module), host::StatusInvalidArgument);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(shell::ModuleState().HostClient, before);
    EXPECT_EQ(shell::ServerFactory(fakehost::Client(), nullptr), host::StatusInvalidPointer);
}

TEST_F(ServerModule, PublishesItsNameAndCommandsAndNoDocuments) {
    EXPECT_EQ(shell::ModuleState().HostClient, &Client);
    char name[64];
    EXPECT_EQ(Module->GetName(name, sizeof name), 11);
    EXPECT_STREQ(name, "SaveVORNPCB");
    EXPECT_EQ(Module->GetName(name, 5), 4);  // cut to the caller's buffer
    EXPECT_STREQ(name, "Save");
    EXPECT_EQ(Module->GetPcbObjects(), nullptr);
    EXPECT_EQ(Module->CreateServerDocument("PCB", "board.PcbDoc"), nullptr);

    host::ICommandTable* table = Module->GetCommandTable();
    ASSERT_EQ(table->GetCommandCount(), 2);
    table->GetCommandName(0, name, sizeof name);
    EXPECT_STREQ(name, "SaveVORNLibrary");
    table->GetCommandName(1, name, sizeof name);
    EXPECT_STREQ(name, "SaveVORNPCBFile");
    EXPECT_EQ(table->GetCommandName(2, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
}

// One command run: the current document's kind, the command, the caller's
// parameters (DIR stands for the scratch directory) and the dialog's answer;
// what the dialog was asked (none: not shown), the parameters afterwards and
// the file that must exist afterwards.
struct CommandCase {
    const char* Kind;
    const char* Command;
    const char* Parameters;
    const char* DialogAnswer;
    const char* DialogAsked;  // the preset "Path", or null when no dialog
    bool LibraryDialog;
    const char* ParametersAfter;
    const char* Exported;  // null: no file written
};

std::string Expand(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir);
    return text;
}

TEST_F(ServerModule, Commands) {
    const CommandCase cases[] = {
        // A target with the command's extension is exported without a dialog.
        {"PCB", "SaveVORNPCBFile", "FileName=DIR/a.pcb", "", nullptr, false, "FileName=DIR/a.pcb|Result=True",
         "DIR/a.pcb"},
        {"pcb", "SaveVORNPCBFile", "FileName=DIR/b.PCB", "", nullptr, false, "FileName=DIR/b.PCB|Result=True",
         "DIR/b.PCB"},
        // Command names ignore case.
        {"PCB", "savevornpcbfile", "FileName=DIR/c.pcb", "", nullptr, false, "FileName=DIR/c.pcb|Result=True",
         "DIR/c.pcb"},
        // Another extension: the dialog opens preset with the name.
        {"PCB", "SaveVORNPCBFile", "FileName=DIR/a.txt", "Result=False", "DIR/a.txt", false, "FileName=DIR/a.txt",
         nullptr},
        // Only the file name's extension counts, not a point in the directory.
        {"PCB", "SaveVORNPCBFile", "FileName=DIR/d.pcb/x", "Result=False", "DIR/d.pcb/x", false,
         "FileName=DIR/d.pcb/x", nullptr},
        // No "FileName": the dialog opens with an empty path; the chosen path is exported.
        {"PCB", "SaveVORNPCBFile", "Other=1", "Result=True|Path=DIR/chosen.pcb", "", false, "Other=1|Result=True",
         "DIR/chosen.pcb"},
        // Only exactly "True" confirms the dialog.
        {"PCB", "SaveVORNPCBFile", "", "Result=true|Path=DIR/x.pcb", "", false, "", nullptr},
        // Pairs keep their order, trimmed; pairs without '=' are dropped; "Result" is replaced in place.
        {"PCB", "SaveVORNPCBFile", " Result = old |junk| FileName = DIR/e.pcb | B= 2 ", "", nullptr, false,
         "Result=True|FileName=DIR/e.pcb|B=2", "DIR/e.pcb"},
        // The library command on a PCB document does nothing, and the other way round.
        {"PCB", "SaveVORNLibrary", "FileName=DIR/l.lia", "", nullptr, false, "FileName=DIR/l.lia", nullptr},
        {"PCBLib", "SaveVORNPCBFile", "FileName=DIR/l.pcb", "", nullptr, false, "FileName=DIR/l.pcb", nullptr},
        // The library command takes .LIA targets and asks with its own texts otherwise.
        {"PCBLib", "SaveVORNLibrary", "FileName=DIR/l.LIA", "", nullptr, false, "FileName=DIR/l.LIA|Result=True",
         "DIR/l.LIA"},
        {"PCBLIB", "SaveVORNLibrary", "FileName=DIR/l.pcb", "Result=True|Path=DIR/m.lia", "DIR/l.pcb", true,
         "FileName=DIR/l.pcb|Result=True", "DIR/m.lia"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " \"" + c.Parameters + "\" on " + c.Kind);
        const std::string dir = Dir.Path.string();
        Client.Document.Kind = c.Kind;
        Client.DialogAnswer = Expand(c.DialogAnswer, dir);
        Client.DialogsAsked.clear();
        std::string parameters = Expand(c.Parameters, dir);
        EXPECT_EQ(Launch(c.Command, parameters), host::StatusOk);
        EXPECT_EQ(parameters, Expand(c.ParametersAfter, dir));
        if (c.DialogAsked) {
            const std::string& texts = c.LibraryDialog ? LibraryDialog : BoardDialog;
            EXPECT_EQ(Client.DialogsAsked, (std::vector<std::string>{texts + Expand(c.DialogAsked, dir)}));
        } else {
            EXPECT_TRUE(Client.DialogsAsked.empty());
        }
        if (c.Exported) {
            const std::string target = Expand(c.Exported, dir);
            EXPECT_EQ(ReadFile(target).rfind("ORVEX_ASCII \"" + target + "\"\r\n", 0), 0u) << target;
            EXPECT_TRUE(checkoutput::PassesOrvexcheck(target));
            std::filesystem::remove(target);
        }
    }
    // Nothing else was written: only the reports are left beside the targets.
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path))
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().extension(), ".Rep") << entry.path();
        }
}

TEST_F(ServerModule, WithoutCurrentViewNothingHappensButTheStatusBarIsCleared) {
    Client.HasView = false;
    std::string parameters = "FileName=" + (Dir / "a.pcb");
    const std::string before = parameters;
    EXPECT_EQ(Launch("SaveVORNPCBFile", parameters), host::StatusOk);
    EXPECT_EQ(parameters, before);
    EXPECT_FALSE(std::filesystem::exists(Dir / "a.pcb"));
    EXPECT_EQ(Client.StatusCalls, (std::vector<std::string>{"panel 1 \"\"", "panel 2 \"\"", "panel 3 \"\""}));
}

TEST_F(ServerModule, StatusRefreshedThroughTheViewAfterACommandOnly) {
    std::string parameters = "FileName=" + (Dir / "a.txt");
    EXPECT_EQ(Launch("SaveVORNPCBFile", parameters), host::StatusOk);
    EXPECT_EQ(Client.StatusCalls, (std::vector<std::string>{"view"}));
    EXPECT_EQ(Launch("NoSuchCommand", parameters), host::StatusInvalidArgument);
    EXPECT_EQ(Client.StatusCalls.size(), 1u);
}

// A name the module does not know fails with a message naming it and the
// commands there are; nothing is exported.
TEST_F(ServerModule, UnknownCommandFailsWithAMessage) {
    for (const char* name : {"SaveVORNPCB", "SaveVORNPCBFil\x1b", ""}) {
        SCOPED_TRACE(name);
        fakehost::State().Boxes.clear();
        std::string parameters = "FileName=" + (Dir / "n.pcb");
        const std::string before = parameters;
        EXPECT_EQ(Launch(name, parameters), host::StatusInvalidArgument);
        EXPECT_EQ(parameters, before);
        EXPECT_FALSE(std::filesystem::exists(Dir / "n.pcb"));
        ASSERT_EQ(fakehost::State().Boxes.size(), 1u);
        EXPECT_EQ(fakehost::State().Boxes[0], "Error: Unknown command " + common::PrintableText(name) +
                                                  " - this server's commands are SaveVORNLibrary, SaveVORNPCBFile");
    }
    EXPECT_EQ(Module->GetCommandTable()->LaunchCommand(nullptr, nullptr, 0, nullptr), host::StatusInvalidArgument);
}

// A target name longer than 255 characters, from "FileName" or from the file
// dialog, is refused: the file its first 255 characters name stays as it was.
TEST_F(ServerModule, LongTargetNameIsRefusedNotCut) {
    std::string deep = Dir.Path.string();
    while (deep.size() < 220) deep += "/DDDDDDDDDDDDDDDDDDDD";
    std::filesystem::create_directories(deep);
    std::string cut = deep + "/";
    while (cut.size() < 251) cut += 'U';
    cut += ".pcb";
    ASSERT_EQ(cut.size(), 255u);
    const std::string longName = cut.substr(0, cut.size() - 4) + std::string(45, 'X') + ".pcb";
    for (const bool fromDialog : {false, true}) {
        SCOPED_TRACE(fromDialog ? "dialog" : "FileName");
        WriteFile(cut, "UNRELATED FILE");
        fakehost::State().Boxes.clear();
        Client.DialogAnswer = "Result=True|Path=" + longName;
        std::string parameters = fromDialog ? "Other=1" : "FileName=" + longName;
        EXPECT_EQ(Launch("SaveVORNPCBFile", parameters), host::StatusOk);
        EXPECT_EQ(ReadFile(cut), "UNRELATED FILE");
        EXPECT_FALSE(std::filesystem::exists(longName));
        ASSERT_EQ(fakehost::State().Boxes.size(), 1u);
        EXPECT_NE(fakehost::State().Boxes[0].find("the file name has 300 characters"), std::string::npos)
            << fakehost::State().Boxes[0];
    }
}

// A dialog answer that fills its whole buffer may have been cut: refused.
TEST_F(ServerModule, DialogAnswerFillingItsBufferIsRefused) {
    const std::string target = Dir / "full.pcb";
    std::string answer = "Result=True|Path=" + target + "|Pad=";
    answer += std::string(4095 - answer.size(), 'p');
    Client.DialogAnswer = answer;
    std::string parameters = "Other=1";
    EXPECT_EQ(Launch("SaveVORNPCBFile", parameters), host::StatusOk);
    EXPECT_EQ(parameters, "Other=1");
    EXPECT_FALSE(std::filesystem::exists(target));
    ASSERT_EQ(fakehost::State().Boxes.size(), 1u);
    EXPECT_NE(fakehost::State().Boxes[0].find("may be cut"), std::string::npos) << fakehost::State().Boxes[0];
}

// A "Result" that does not fit leaves the caller's buffer as it was, byte for
// byte, and the command reports the failure before it exports anything.
TEST_F(ServerModule, ResultThatDoesNotFitLeavesTheBufferUnchanged) {
    const std::string target = Dir / "a.pcb";
    const std::string text = "FileName=" + target;
    for (size_t room : {size_t{1}, std::string("|Result=True").size()}) {
        SCOPED_TRACE(room);
        const int32_t size = static_cast<int32_t>(text.size() + room);  // terminator included
        std::vector<char> memory(static_cast<size_t>(size) + 16, '#');
        std::memcpy(memory.data(), text.c_str(), text.size() + 1);
        const std::vector<char> before = memory;
        const int32_t status =
            Module->GetCommandTable()->LaunchCommand("SaveVORNPCBFile", memory.data(), size, nullptr);
        EXPECT_EQ(status, host::StatusBufferTooSmall);
        EXPECT_EQ(memory, before);
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // One more character is enough.
    std::string parameters = text;
    EXPECT_EQ(Launch("SaveVORNPCBFile", parameters, static_cast<int32_t>(text.size() + 13)), host::StatusOk);
    EXPECT_EQ(parameters, text + "|Result=True");
}

// An error raised by the host during the command comes back as a status code,
// and the status display is still refreshed.
TEST_F(ServerModule, HostErrorBecomesAStatusCode) {
    Client.Document.Kind = "PCB";
    auto failing = [](host::IHostView*, common::TParameterBuffer&) { throw std::runtime_error("host failed"); };
    shell::TCommandTable table;
    table.Add("Fail", failing);
    shell::TCommandLauncher launcher(std::move(table));
    char parameters[16] = "A=1";
    EXPECT_EQ(launcher.LaunchCommand("fail", parameters, sizeof parameters, nullptr), host::StatusFailed);
    EXPECT_STREQ(parameters, "A=1");
    EXPECT_EQ(Client.StatusCalls, (std::vector<std::string>{"view"}));
}

}  // namespace
