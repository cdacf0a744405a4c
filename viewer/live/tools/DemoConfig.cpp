// Writes the configuration database of the demo: recorders of the simulator with their
// channels, and one operator who may watch every channel and whose main viewer opens with
// live video. Used by scripts/demo.sh; never by the programs.
//
//   tarvex_demo_config APPFOLDER TEMPLATES USER PASSWORD-FILE
//                      RECORDER... (address,http-port,transfer-port,channels,account,account-password-file)
#include "common/db/Module_DB_Access.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabasePassword.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One RECORDER argument; password holds the first line of the named file, not the file name.
struct Recorder {
    std::string address;
    int httpPort = 0;
    int transferPort = 0;
    int channels = 0;
    std::string account;
    std::string password;
};

// Returns the first line without its newline; a missing or empty file throws, while a file whose
// first line is blank returns an empty string.
std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        throw std::runtime_error("cannot read " + file.string());
    return line;
}

// Needs exactly six comma-separated fields; a non-numeric port or count makes std::stoi throw,
// which main reports with exit status 1.
Recorder ParseRecorder(const std::string& text)
{
    std::vector<std::string> f;
    std::stringstream ss(text);
    for (std::string field; std::getline(ss, field, ',');)
        f.push_back(field);
    if (f.size() != 6)
        throw std::runtime_error(
            "recorder needs address,http-port,transfer-port,channels,account,password-file");
    Recorder r { f[0], std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), f[4], FirstLine(f[5]) };
    // Channels must be 1 to 64 and both ports positive.
    if (r.channels < 1 || r.channels > 64 || r.httpPort <= 0 || r.transferPort <= 0)
        throw std::runtime_error("bad recorder: " + text);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    // At least one recorder argument is required; usage errors exit with 2, any other failure with
    // 1.
    if (argc < 6) {
        std::cerr << "usage: tarvex_demo_config APPFOLDER TEMPLATES USER PASSWORD-FILE "
                     "ADDRESS,HTTP-PORT,TRANSFER-PORT,CHANNELS,ACCOUNT,ACCOUNT-PASSWORD-FILE...\n";
        return 2;
    }
    try {
        const fs::path db = fs::path(argv[1]) / "Database";
        const fs::path templates = argv[2];
        const std::string user = argv[3];
        const std::string password = FirstLine(argv[4]);
        std::vector<Recorder> recorders;
        // Argument order fixes the recorder number: the first is 1, named "Simulated 1".
        for (int i = 5; i < argc; ++i)
            recorders.push_back(ParseRecorder(argv[i]));
        if (recorders.size() > 16)
            throw std::runtime_error("at most 16 recorders");

        fs::create_directories(db);
        // Each template is copied twice, once as a .tmp copy and once as the live file, both
        // overwriting what is there.
        for (const char* name : { "Database.mdb", "SystemLog.mdb" }) {
            fs::copy_file(templates / (std::string(name) + ".tmp"), db / (std::string(name) + ".tmp"),
                fs::copy_options::overwrite_existing);
            fs::copy_file(
                templates / (std::string(name) + ".tmp"), db / name, fs::copy_options::overwrite_existing);
        }
        platform::db::Connection c;
        c.open(db / "Database.mdb", platform::db::DatabasePassword());
        // All recorder rows are cleared before inserting, so only the recorders given here remain.
        c.execute("DELETE FROM KDT");
        for (size_t s = 0; s < recorders.size(); ++s) {
            const auto& r = recorders[s];
            // One row per channel, repeating the recorder's fields; the channel number fills both
            // iSub_Channel and iSub_ChannelID, and sSub_CH_IP and iSub_CH_HttpPort take the
            // recorder's address and HTTP port.
            for (int ch = 1; ch <= r.channels; ++ch)
                c.execute(
                    "INSERT INTO KDT (iKDT_Num, sKDT_Name, sKDT_IP, iKDT_HttpPort, iKDT_VideoPort, "
                    "sKDT_UserName,"
                    " sKDT_Password, iKDT_Maxchannel, sKDT_DeviceType, iSub_Channel, iSub_ChannelID, "
                    "sSub_CH_Name,"
                    " sSub_CH_IP, iSub_CH_HttpPort) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'KDT', ?, ?, ?, ?, ?)",
                    { static_cast<int>(s + 1), "Simulated " + std::to_string(s + 1), r.address, r.httpPort,
                        r.transferPort, r.account, r.password, r.channels, ch, ch,
                        "Camera " + std::to_string(ch), r.address, r.httpPort });
        }
        // Deleting first means a rerun with the same user leaves one row, not two.
        c.execute("DELETE FROM UserData WHERE sUser = ?", { user });
        c.execute("INSERT INTO UserData (sUser, sPSWD, bEnable, iGroup) VALUES (?, ?, 1, 0)",
            { user, Module_DB_Access::HashUserPassword(password) });
        // Group index 0 is the administrators' group (GroupID 1), which may watch every channel.
        c.execute("UPDATE GroupPrivilege SET Live = 1, Live_all = 1 WHERE GroupID = 1");
        c.execute("DELETE FROM DefaultStart WHERE sOwner = ?", { user });
        c.execute("INSERT INTO DefaultStart (sOwner, bFixStart, bSEQStart, iStartSplit, iLastSplit, "
                  "iFixDisplayMode,"
                  " iForm_MainViewer, iSEQMode, iSEQTime) VALUES (?, 1, 0, ?, 16, 0, 1, 0, 10)",
            { user, recorders.size() == 1 && recorders[0].channels <= 4 ? 4 : 16 });
        std::cout << "demo configuration written to " << db.string() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tarvex_demo_config: " << e.what() << "\n";
        return 1;
    }
}
