/*
 * Runs the set-up program's start once, on the UI thread, and returns how it ended together with
 * the login session. The steps go in order: take the single-instance lock, open the configuration
 * database, read the basic record and settle the language around a possible conversion, load every
 * table, then log in. Group rights and the start page are derived from the login, and
 * user-dependent values load only after it. The first two failures show a message and return
 * early. A missing or refused login returns LoginAbandoned.
 */
#include "setup/startup/SetupStartup.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "common/emapdb/EMap.h"
#include "common/eventdb/EventHandling.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/MessageBoxSink.h"
#include "common/startup/ConversionProgressDialog.h"
#include "common/startup/DatabaseOpen.h"
#include "common/startup/SingleInstance.h"
#include "common/syslog/SystemLog.h"
#include "common/time/Clock.h"
#include "common/views/DefaultStart.h"
#include "common/views/Patterns.h"
#include "common/views/ScreenLayout.h"
#include "setup/configdb/AccountBook.h"
#include "setup/configdb/Decoder.h"
#include "setup/configdb/WorkingCopies.h"

namespace setup::startup {
namespace {

constexpr const char* kLabel = "Form_Initial - Form_Load";
namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;

} // namespace

// Anonymous only when the list has entries and the first has an empty name. A list holding one
// unnamed entry gives true, while an empty list or a named first entry gives false.
bool RunsAnonymously(std::span<const db::UserInfo> users)
{
    return !users.empty() && users.front().sUser.empty();
}

SetupStartup::SetupStartup(SetupStartupContext context)
    : context_(std::move(context))
{
}

SetupStartup::~SetupStartup() = default;

void SetupStartup::show(int text)
{
    context_.messages.Show(context_.owner, GetLangText(text), GetLangText(570),
        common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
}

void SetupStartup::resolveLanguage()
{
    auto& language = db::BasicDefaultInfo().iLanguage;
    // Any language outside 1 to 14 is replaced by the OS language. The current language is bound
    // to this field by address, so later writes to iLanguage change it too.
    if (language < 1 || language > 14)
        language = Module_PublicFunction::GetOsLang();
    Module_PublicFunction::BindCurrentLanguage(&language);
    Module_PublicFunction::SetCurrentCharset(Module_PublicFunction::CharsetOf(language));
}

// The same version skips the conversion. Otherwise older is true only when the current version
// compares above the stored one. A negative update result is logged and the start continues.
void SetupStartup::convertIfOlder()
{
    const std::string version = db::BasicDefaultInfo().sDBVer;
    if (version == db::kCurrentDBVersion)
        return;
    common::startup::ConversionProgressDialog progress(context_.owner);
    const bool older = db::CompareDBVersion(db::kCurrentDBVersion, version) > 0;
    if (db::UpdateDatabase(&progress, older, GetLangText(16).toStdString()) < 0)
        Module_Log::LogError(kLabel, "the database (version \"" + version + "\") was not converted");
}

StartupResult SetupStartup::start()
{
    StartupResult result;
    // The lock comes first: a second instance must not restore or convert the database
    // under the running one.
    instance_ = std::make_unique<common::startup::SingleInstance>(common::app::AppFolder(), kProgramName);
    if (!instance_->tryLock()) {
        show(10);
        result.end = StartupEnd::SecondInstance;
        return result;
    }
    const auto opened = common::startup::OpenConfigurationDatabase();
    // A failed open shows text 12 with the reason appended and ends with NoDatabase before
    // anything else is read.
    if (!opened.opened) {
        Module_Log::LogError(kLabel, opened.reason);
        context_.messages.Show(context_.owner, GetLangText(12) + "\n" + QString::fromStdString(opened.reason),
            GetLangText(570), common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
        result.end = StartupEnd::NoDatabase;
        return result;
    }
    db::GetBasicDefault();
    // The language is settled once so the conversion dialog can be shown in it, and again after
    // conversion from the record as it then stands.
    resolveLanguage();
    convertIfOlder();
    resolveLanguage();

    // Every configuration table is loaded before login, including the user list that
    // RunsAnonymously and the group lookup read next.
    db::GetKDTEx();
    db::GetUser();
    db::GetEMapGroup();
    db::GetEMapIconEx();
    db::GetListenServer();
    db::GetScreenLayout(context_.monitors, context_.videoWallEdition);
    db::GetMDROI();
    db::GetOBLossROI();
    db::GetTripWireROI();
    db::GetEventInfo();
    db::GetEventHandling();
    db::GetMyAccount();
    db::GetGroupPrivilege();
    db::GetNVRPrivilege();
    db::GetKDV();
    db::InitialSetValue();

    auto& session = result.session;
    const auto& users = db::UserList();
    if (RunsAnonymously(users)) {
        session.loginUserIndex = -1;
        common::app::setLoginUserName(common::app::kAnonymousUser);
    } else {
        // A missing login function is treated the same as a login left with Exit.
        const auto answer = context_.login ? context_.login() : std::nullopt;
        if (!answer) {
            result.end = StartupEnd::LoginAbandoned;
            return result;
        }
        session.loginUserIndex = static_cast<int16_t>(answer->userIndex);
        common::app::setLoginUserName(answer->userName);
    }
    // Group 0 is used for the anonymous user or an index past the list. For example, index -1, or
    // index 5 with three users, both give 0.
    session.loginGroupIndex
        = session.loginUserIndex < 0 || static_cast<size_t>(session.loginUserIndex) >= users.size()
        ? int16_t { 0 }
        : users[static_cast<size_t>(session.loginUserIndex)].iGroup;
    session.rights = setup::shell::RightsOfGroup(db::GroupList(), session.loginGroupIndex);
    session.startPage = setup::shell::StartPage(session.rights);

    // The pattern, default start and user values are loaded only after the login user name is set.
    db::GetMyPattern(0, common::app::LoginUserName());
    db::GetDefaultStart(context_.monitors);
    db::InitialSetUserValue();
    db::SaveSystemLog(
        static_cast<int32_t>(context_.clock.wallSeconds()), common::app::LoginUserName(), "Open Prelune");
    return result;
}

} // namespace setup::startup
