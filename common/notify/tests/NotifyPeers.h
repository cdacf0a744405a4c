#pragma once
// Real SMTP, FTP and HTTP peers on loopback for the notification tests (notify_peers.py).
#include "tests/support/ChildProcess.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace notify_test {

using simulator::devicehttp::coreApp;
using simulator::devicehttp::waitUntil;

inline std::string PeerScript(const char* name)
{
    return dv::test::sourceDir() + "/common/notify/tests/" + name;
}

class Peer {
public:
    Peer(const std::string& kind, std::vector<std::string> extra = {})
    {
        // A port free a moment ago may be taken by another test's connection before the
        // peer binds it: a peer that could not bind ends at once and is started again.
        for (int attempt = 0; attempt < 5 && !ok_; ++attempt) {
            port_ = dv::test::freeLoopbackPort();
            std::vector<std::string> argv { "/usr/bin/python3", PeerScript("notify_peers.py"), kind, "--port",
                std::to_string(port_), "--out", dir_.path().string() };
            argv.insert(argv.end(), extra.begin(), extra.end());
            child_.stop();
            ok_ = child_.start(argv, dir_ / "peer.log")
                && waitUntil(
                    [&] { return std::filesystem::exists(dir_ / "ready") || !child_.running(); }, 60000)
                && std::filesystem::exists(dir_ / "ready");
        }
    }
    bool ok() const { return ok_; }
    int port() const { return port_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::string log()
    {
        std::ifstream in(dir_ / "peer.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    dv::test::TempDir dir_;
    int port_ = 0;
    dv::test::ChildProcess child_;
    bool ok_ = false;
};

inline std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A self-signed certificate for 127.0.0.1 in the folder: cert.pem and key.pem.
inline bool MakeCertificate(const std::filesystem::path& dir)
{
    const auto r = dv::test::runProcess({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
        "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
        (dir / "key.pem").string(), "-out", (dir / "cert.pem").string() });
    return r.exitCode == 0;
}

} // namespace notify_test
