#pragma once
// The set-up program's start: one instance per folder first, then the databases (restored
// or converted when needed), every configuration table, the working copies, the login and
// the first page. A second instance and a missing database end the program before
// anything is changed.
#include "setup/shell/ShellState.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class QWidget;

namespace common::login {
class MessageBoxSink;
}
namespace common::startup {
class SingleInstance;
}
namespace common::time {
class Clock;
}
namespace Module_DB_Access {
struct UserInfo;
}

namespace setup::startup {

inline constexpr const char* kProgramName = "Prelune";

// The login rule: no dialog when the user table was read empty (one unnamed entry); a list
// that could not be read at all (no entry) still asks.
bool RunsAnonymously(std::span<const Module_DB_Access::UserInfo> users);

struct LoginAnswer {
    std::ptrdiff_t userIndex = -1;
    std::string userName;
};

struct SetupStartupContext {
    common::login::MessageBoxSink& messages;
    const common::time::Clock& clock;
    // The login dialog; nothing when the operator left it with Exit.
    std::function<std::optional<LoginAnswer>()> login;
    int16_t monitors = 1;
    bool videoWallEdition = false;
    QWidget* owner = nullptr;
};

struct SetupSession {
    int16_t loginUserIndex = -1; // -1: the anonymous user
    int16_t loginGroupIndex = 0;
    setup::shell::MenuRights rights;
    int startPage = setup::shell::kSystemPage;
};

enum class StartupEnd { Run, SecondInstance, NoDatabase, LoginAbandoned };

struct StartupResult {
    StartupEnd end = StartupEnd::Run;
    SetupSession session;
};

class SetupStartup {
public:
    explicit SetupStartup(SetupStartupContext context);
    ~SetupStartup();
    SetupStartup(const SetupStartup&) = delete;
    SetupStartup& operator=(const SetupStartup&) = delete;

    // Runs the whole start on the user-interface thread. The instance lock is held until
    // this object goes.
    StartupResult start();

private:
    void show(int text);
    void convertIfOlder();
    void resolveLanguage();

    SetupStartupContext context_;
    std::unique_ptr<common::startup::SingleInstance> instance_;
};

} // namespace setup::startup
