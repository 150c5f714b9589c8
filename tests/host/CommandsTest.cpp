/*
 * Tests how the host library routes commands, progress reports and the process depth. A
 * RecordingClient installed with HostPcb_SetClient captures "Client:" commands and answers each
 * with "Result=True", while "PCB:" commands run in the editor without reaching it. Progress calls
 * go to a sink of plain functions that reach their record through a global pointer. Each test that
 * installs a client or a sink sets it back to null before it ends, so later tests start with none.
 */
#include "Fixture.h"

namespace hostpcb::test {
namespace {

// A client that records the commands it is sent.
class RecordingClient : public host::IHostClient {
public:
    // Each command name DispatchCommand receives, in order of arrival, so a test can check both
    // what reached the client and how many times.
    std::vector<std::string> commands;
    host::IHostView* PCBAPI_CALL GetCurrentView() override { return nullptr; }
    void PCBAPI_CALL SetCurrentView(host::IHostView*) override {}
    host::IServerModule* PCBAPI_CALL GetServerModuleByName(const char*) override { return nullptr; }
    host::IHostDocument* PCBAPI_CALL GetOpenDocumentByPath(const char*) override { return nullptr; }
    int32_t PCBAPI_CALL GetDocumentKindOfFile(const char*, char*, int32_t) override { return 0; }
    host::IHostDocument* PCBAPI_CALL OpenDocument(const char*, const char*) override { return nullptr; }
    void PCBAPI_CALL ShowDocument(host::IHostDocument*) override {}
    void PCBAPI_CALL SendCommandToServer(const char*, host::IHostView*) override {}
    // Overwrites the caller's parameter buffer with the answer through CopyOut, bounded by size;
    // the sent parameters and the view are not read.
    void PCBAPI_CALL DispatchCommand(const char* command, char* parameters, int32_t size, host::IHostView*) override {
        commands.push_back(command);
        CopyOut("Result=True", parameters, size);
    }
    host::IMessageList* PCBAPI_CALL GetMessageList() override { return nullptr; }
    int32_t PCBAPI_CALL GetProductName(char*, int32_t) override { return 0; }
    void PCBAPI_CALL UpdateStatusDisplay(host::IHostView*) override {}
    void PCBAPI_CALL SetStatusBarText(int32_t, const char*) override {}
};

TEST(Commands, ClientCommandsGoToTheClient) {
    RecordingClient client;
    HostPcb_SetClient(&client);
    char parameters[64] = "Dialog=Save";
    EXPECT_EQ(PcbApi_SendCommand("Client:RunCommonDialog", parameters, sizeof parameters, 0), 0);
    EXPECT_EQ(client.commands, (std::vector<std::string>{"Client:RunCommonDialog"}));
    EXPECT_STREQ(parameters, "Result=True");
    // With the client removed, a "Client:" command has nowhere to go, and SendCommand reports that
    // with a non-zero result.
    HostPcb_SetClient(nullptr);
    EXPECT_NE(PcbApi_SendCommand("Client:RunCommonDialog", parameters, sizeof parameters, 0), 0);
}

TEST(Commands, PcbCommandsRunInTheEditor) {
    RecordingClient client;
    HostPcb_SetClient(&client);
    // A library of two footprints gives Next and Previous something to step through: Next then
    // Previous must land back on "A".
    Open(R"json({"document": "library", "footprints": [{"name": "A"}, {"name": "B"}]})json", "lib.json");
    EXPECT_EQ(PcbApi_SendCommand("PCB:NextComponent", nullptr, 0, 0), 0);
    EXPECT_TRUE(client.commands.empty());
    EXPECT_EQ(HostPcb_RunCommand("PCB:PreviousComponent", nullptr, 0), 0);
    pcbapi::TName255 name;
    PcbApi_GetCurrentComponent(PcbApi_GetCurrentBoardHandle(), &name);
    EXPECT_EQ(name.Str(), "A");
    HostPcb_SetClient(nullptr);
}

struct Progress {
    std::vector<std::string> calls;
};
// Set only while ProgressGoesToTheSink runs; the three sink functions write through it, so it has
// to point at a record before the sink is installed.
Progress* g_Progress = nullptr;  // the sink has no context argument

void PCBAPI_CALL Init(const char* caption, int32_t total) {
    g_Progress->calls.push_back(std::string("init ") + caption + " " + std::to_string(total));
}
void PCBAPI_CALL Update() { g_Progress->calls.push_back("update"); }
void PCBAPI_CALL Finish() { g_Progress->calls.push_back("finish"); }

TEST(Commands, ProgressGoesToTheSink) {
    Progress progress;
    g_Progress = &progress;
    // This call and the one after the sink is removed must record nothing: the final check expects
    // exactly the three calls made in between.
    PcbApi_Percent_Update();  // no sink yet: nothing happens
    HostPcbProgressSink sink{Init, Update, Finish};
    HostPcb_SetProgressSink(&sink);
    pcbapi::TName255 caption = Name("Analyzing Pads");
    PcbApi_Percent_Init(&caption, 3);
    PcbApi_Percent_Update();
    PcbApi_Percent_Finish();
    HostPcb_SetProgressSink(nullptr);
    PcbApi_Percent_Update();
    g_Progress = nullptr;
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"init Analyzing Pads 3", "update", "finish"}));
}

TEST(Commands, ProcessDepthIsKept) {
    int32_t before = PcbApi_GetState_ProcessDepth();
    PcbApi_SetState_ProcessDepth(before + 2);
    EXPECT_EQ(PcbApi_GetState_ProcessDepth(), before + 2);
    // Puts the depth back so later tests see the value they started with.
    PcbApi_SetState_ProcessDepth(before);
}

}  // namespace
}  // namespace hostpcb::test
