// The pane tools' peer: manual recording by XML and by the CGI form with its uid, each
// channel's keep-alive counted and timed, and one fisheye mode per camera for both forms.
#include "tools/simulator/devicehttp/PaneToolHandlers.h"
#include "tools/simulator/devicehttp/DeviceHandlers.h"

#include <gtest/gtest.h>

namespace simulator::devicehttp {
namespace {

// Builds a request by hand so a CGI handler can be called directly without a server; only method,
// path and query are filled.
HttpRequest Get(const QByteArray& path, std::map<QByteArray, QString> query)
{
    HttpRequest r;
    r.method = "GET";
    r.path = path;
    r.query = std::move(query);
    return r;
}

// Runs one XML command document through the device's XML answering path and keeps only the body
// text.
std::string Xml(const DeviceState& state, const char* doc)
{
    return answerXmlCommand(state, QByteArray(doc)).body.toStdString();
}

} // namespace

TEST(PaneToolHandlers, ManualRecordingByXmlKeepsEachChannelsLastKeepAlive)
{
    DeviceState state(DeviceConfig {});
    installDefaultHandlers(state);
    // The returned record is how the test reads what the pane-tool handlers saw.
    auto record = installPaneToolHandlers(state);
    const char* start
        = "<CMD "
          "ID=\"24579\"><UserData>0</UserData><Param><CHList><CH>5</CH><CH>2</CH></CHList></Param></CMD>";
    // The start command names channels 5 and 2 and succeeds with RET="0".
    EXPECT_NE(Xml(state, start).find("RET=\"0\""), std::string::npos);
    // The first start already stores a keep-alive time for channel 5.
    const auto first = record->lastKeepAlive(5);
    ASSERT_TRUE(first);
    // Repeating the start counts as a second keep-alive for channel 5, and the stored time never
    // moves backwards.
    Xml(state, start);
    EXPECT_EQ(record->keepAlives(5), 2);
    EXPECT_GE(*record->lastKeepAlive(5), *first);
    EXPECT_TRUE(record->recording(2));
    // Stopping channel 5 alone leaves channel 2 recording.
    Xml(state, "<CMD ID=\"24580\"><UserData>0</UserData><Param><CHList><CH>5</CH></CHList></Param></CMD>");
    EXPECT_FALSE(record->recording(5));
    EXPECT_TRUE(record->recording(2));
    // A channel never named in a command has no keep-alive time.
    EXPECT_FALSE(record->lastKeepAlive(9));
}

TEST(PaneToolHandlers, ManualRecordingByCgiNeedsTheUid)
{
    DeviceState state(DeviceConfig {});
    // Only the pane-tool handlers are installed; the manual-record CGI page comes from them alone.
    auto record = installPaneToolHandlers(state);
    const auto handler = state.cgiHandler("/system/manualrecord.cgi");
    ASSERT_TRUE(handler);
    EXPECT_EQ(
        handler(Get("/system/manualrecord.cgi", { { "camera", "1,3" }, { "action", "1" } })).status, 400);
    EXPECT_EQ(record->keepAlives(1), 0);
    const auto ok = handler(
        Get("/system/manualrecord.cgi", { { "uid", "12" }, { "camera", "1,3" }, { "action", "1" } }));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "OK\n");
    // Each camera of "1,3" is counted once, and the request's uid is kept as the last one.
    EXPECT_EQ(record->keepAlives(3), 1);
    EXPECT_EQ(record->lastUid(), "12");
}

TEST(PaneToolHandlers, OneFisheyeModePerCameraForBothForms)
{
    DeviceState state(DeviceConfig {});
    installDefaultHandlers(state);
    auto record = installPaneToolHandlers(state);
    // Before any mode is set, a camera reports "quad".
    EXPECT_NE(Xml(state, "<CMD ID=\"12302\"><UserData>Tarvex</UserData><Param><CH>1</CH></Param></CMD>")
                  .find("<Mode4FishEye>quad</Mode4FishEye>"),
        std::string::npos);
    // Setting "panorama" on camera 1 leaves camera 2 at "quad": the mode is kept per camera.
    Xml(state, "<CMD ID=\"12303\"><Param><CH>1</CH><Mode4FishEye>panorama</Mode4FishEye></Param></CMD>");
    EXPECT_EQ(record->fisheyeMode(1), "panorama");
    EXPECT_EQ(record->fisheyeMode(2), "quad");
    // An unknown mode name is refused with RET="1".
    EXPECT_NE(
        Xml(state, "<CMD ID=\"12303\"><Param><CH>1</CH><Mode4FishEye>bogus</Mode4FishEye></Param></CMD>")
            .find("RET=\"1\""),
        std::string::npos);
    // Command 6: result 25 is the camera's mode; parameter 25 sets it.
    const auto cmd = state.commandHandler(6);
    // One line comes before the numbered results, so result 25 is at index 26.
    const QList<QByteArray> lines = cmd(1, {}).split('\n');
    ASSERT_GT(lines.size(), 27);
    EXPECT_EQ(lines[26], "panorama");
    // A call that carries only parameter 27 answers just "OK\n".
    EXPECT_EQ(cmd(1, { { 27, "0" } }), "OK\n"); // a PTZ use of the command
    // Parameter 25 sets the mode, and the XML query then reports the same mode, so both forms
    // share one value.
    cmd(1, { { 25, "triple" } });
    EXPECT_EQ(record->fisheyeMode(1), "triple");
    EXPECT_NE(
        Xml(state, "<CMD ID=\"12302\"><Param><CH>1</CH></Param></CMD>").find("triple"), std::string::npos);
}

} // namespace simulator::devicehttp
