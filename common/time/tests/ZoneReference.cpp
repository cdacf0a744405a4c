/*
 * Produces reference tz readings by running a Python script that uses zoneinfo in a child python3
 * process, and switches the process's TZ for a scope. ReferenceLocal and ReferenceInstants encode
 * each requested value as a "U" or "L" argument. RunScript runs one process for the whole batch
 * and splits its output into lines, and each caller parses one line per item, in order. A nonzero
 * exit code or a wrong line count fails the calling test and yields an empty result. ScopedZone
 * remembers whether TZ was set and its value, so that its destructor can restore or unset it;
 * tzset follows each change so the C library reloads the zone.
 */
#include "common/time/tests/ZoneReference.h"

#include "tests/support/ProcessRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

namespace common::time::test {

ScopedZone::ScopedZone(const std::string& zone)
{
    // The string that getenv returns may be overwritten by the setenv below, so its value is
    // copied into old_ first.
    if (const char* old = std::getenv("TZ")) {
        hadOld_ = true;
        old_ = old;
    }
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
}

ScopedZone::~ScopedZone()
{
    // TZ is unset rather than set to empty when it had no value, since an empty TZ and an absent
    // one can select different zones.
    if (hadOld_)
        ::setenv("TZ", old_.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

namespace {

// argv: zone, then "U<seconds>" or "L<y,m,d,h,mi,s>" items; one output line per item.
constexpr const char* kScript = R"PY(
import sys
from datetime import datetime, timezone
from zoneinfo import ZoneInfo
zi = ZoneInfo(sys.argv[1])
for item in sys.argv[2:]:
    if item[0] == 'U':
        d = datetime.fromtimestamp(int(item[1:]), timezone.utc).astimezone(zi)
        print(d.year, d.month, d.day, d.hour, d.minute, d.second, 1 if d.dst() else 0)
    else:
        f = [int(x) for x in item[1:].split(',')]
        naive = datetime(*f)
        fold0 = int(datetime(*f, fold=0, tzinfo=zi).timestamp())
        found = set()
        for fold in (0, 1):
            u = int(datetime(*f, fold=fold, tzinfo=zi).timestamp())
            if datetime.fromtimestamp(u, zi).replace(tzinfo=None) == naive:
                found.add(u)
        print(fold0, len(found), *sorted(found))
)PY";

std::vector<std::string> RunScript(const std::string& zone, const std::vector<std::string>& items)
{
    std::vector<std::string> argv { "python3", "-c", kScript, zone };
    argv.insert(argv.end(), items.begin(), items.end());
    const auto r = dv::test::runProcess(argv);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines.size(), items.size()) << r.output;
    // Either failure returns no lines, so callers return an empty vector rather than readings that
    // do not line up with their inputs.
    return r.exitCode == 0 && lines.size() == items.size() ? lines : std::vector<std::string> {};
}

} // namespace

std::vector<LocalReading> ReferenceLocal(const std::string& zone, const std::vector<int64_t>& utc)
{
    std::vector<std::string> items;
    for (int64_t t : utc)
        items.push_back("U" + std::to_string(t));
    std::vector<LocalReading> out;
    for (const auto& line : RunScript(zone, items)) {
        std::istringstream in(line);
        LocalReading r {};
        int dst = 0;
        in >> r.year >> r.month >> r.day >> r.hour >> r.minute >> r.second >> dst;
        r.daylight = dst != 0;
        out.push_back(r);
    }
    return out;
}

std::vector<InstantReading> ReferenceInstants(const std::string& zone, const std::vector<LocalClock>& local)
{
    std::vector<std::string> items;
    for (const auto& l : local) {
        std::ostringstream s;
        s << 'L' << l.year << ',' << l.month << ',' << l.day << ',' << l.hour << ',' << l.minute << ','
          << l.second;
        items.push_back(s.str());
    }
    std::vector<InstantReading> out;
    for (const auto& line : RunScript(zone, items)) {
        std::istringstream in(line);
        InstantReading r;
        size_t n = 0;
        in >> r.fold0 >> n;
        for (size_t i = 0; i < n; ++i) {
            int64_t u = 0;
            in >> u;
            r.matches.push_back(u);
        }
        out.push_back(r);
    }
    return out;
}

} // namespace common::time::test
