/*
 * Keeps the program-wide application folder and login user in one record that is made on first
 * use. It also picks the application folder from the command line, then the environment, then the
 * executable's location. Each setter replaces the value, and a reference returned by a getter
 * shows whatever was set last.
 */
#include "common/app/AppGlobals.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace common::app {
namespace {

struct Globals {
    std::filesystem::path appFolder;
    std::string loginUserName = kAnonymousUser;
};

Globals& globals()
{
    static Globals g;
    return g;
}

// The folder comes from the /proc/self/exe link. If that link cannot be read, it falls back to the
// current directory. If that fails too, the error_code overload of current_path returns an empty
// path.
std::filesystem::path executableFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec);
    return exe.parent_path();
}

} // namespace

std::filesystem::path resolveAppFolder(std::span<char* const> args)
{
    // The bound i + 1 < size means a trailing "--app-folder" with no value is skipped. This whole
    // scan runs before the "=" form is tried, so "--app-folder X" wins over "--app-folder=Y"
    // whatever their order.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] && std::string_view(args[i]) == "--app-folder" && args[i + 1])
            return std::filesystem::absolute(args[i + 1]).lexically_normal();
    }
    for (const char* a : args) {
        constexpr std::string_view prefix = "--app-folder=";
        if (a && std::string_view(a).starts_with(prefix))
            return std::filesystem::absolute(std::string_view(a).substr(prefix.size())).lexically_normal();
    }
    // An environment value that is set but empty counts as unset. Every chosen path is made
    // absolute and lexically normalised, so for example "/srv/./a/../b" becomes "/srv/b".
    if (const char* env = std::getenv("DRUMVANE_APP_FOLDER"); env && *env)
        return std::filesystem::absolute(env).lexically_normal();
    return executableFolder();
}

const std::filesystem::path& AppFolder()
{
    return globals().appFolder;
}
void setAppFolder(std::filesystem::path folder)
{
    globals().appFolder = std::move(folder);
}

const std::string& LoginUserName()
{
    return globals().loginUserName;
}
void setLoginUserName(std::string name)
{
    globals().loginUserName = std::move(name);
}

} // namespace common::app
