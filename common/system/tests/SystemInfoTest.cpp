/*
 * Tests the text parsers on sample strings, clsOSInfo over an in-memory SampleSource of mount
 * tables, flag files and disk sizes, and the program-wide CPU text. The fixture's mount table
 * mixes a disk mounted twice, a removable stick, an optical disc and tmpfs, so the disk answers
 * show each filter at work.
 */
#include "common/system/FakeMonitorProvider.h"
#include "common/system/PublicFunctionCpu.h"
#include "common/system/clsOSInfo.h"
#include "tests/support/QtApp.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <map>

using namespace common::system;

namespace {

constexpr int64_t GiB = 1024LL * 1024 * 1024;

// Paths map to texts and to disk sizes. A path exists when either map holds it, and anything else
// reads as missing.
class SampleSource : public SystemInfoSource {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, DriveSpaceInfo> disks;
    std::optional<std::string> readText(const std::string& path) const override
    {
        auto it = files.find(path);
        return it == files.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<DriveSpaceInfo> diskSpace(const std::string& path) const override
    {
        auto it = disks.find(path);
        return it == disks.end() ? std::nullopt : std::optional(it->second);
    }
    bool exists(const std::string& path) const override { return disks.count(path) || files.count(path); }
};

// Both free fields get the same value, and Drive stays empty.
DriveSpaceInfo space(int64_t total, int64_t free)
{
    return DriveSpaceInfo { "", free, total, free };
}

TEST(SystemInfoParsers, OsReleaseVersionText)
{
    // PRETTY_NAME is taken when present, otherwise NAME with VERSION; quotes and backslash escapes
    // are removed and comment lines skipped. Text with no usable line gives "Linux".
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        { "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
            "Debian GNU/Linux 12 (bookworm)" },
        { "# comment\nNAME=Fedora\nVERSION='39 (Workstation Edition)'\n", "Fedora 39 (Workstation Edition)" },
        { "NAME=\"Quote \\\"Me\\\"\"\n", "Quote \"Me\"" },
        { "", "Linux" },
        { "garbage without equals\n", "Linux" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(osVersionText(c.text), c.expected) << c.text;
}

TEST(SystemInfoParsers, ComputerName)
{
    // The trailing newline is dropped, and a 300-character name is cut to 255.
    EXPECT_EQ(computerNameText("station-7\n"), "station-7");
    EXPECT_EQ(computerNameText(std::string(300, 'a')).size(), 255u);
    EXPECT_EQ(computerNameText(""), "");
}

TEST(SystemInfoParsers, CpuTimesAndLoad)
{
    // 850 in the first sample is idle 800 plus iowait 50. Between the samples 70 of 80 ticks are
    // busy, 87.5 percent, which rounds to 88.
    const auto t0 = parseCpuTimes("cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 1 2 3 4\nintr 1\n");
    ASSERT_TRUE(t0);
    EXPECT_EQ(*t0, (CpuTimes { 850, 900, 100 }));
    // 1000 ticks since boot, 150 of them busy.
    EXPECT_EQ(cpuBusyPercent({}, *t0), 15);
    const auto t1 = parseCpuTimes("cpu  130 10 70 850 10 5 5 0 0 0\n");
    ASSERT_TRUE(t1);
    // idle +10 (860), kernel +... busy = user 40 + system 20 + irq 10 = 70 of 80 ticks.
    EXPECT_EQ(cpuBusyPercent(*t0, *t1), 88);
    EXPECT_FALSE(cpuBusyPercent(*t1, *t1)) << "no time passed";
    // These three samples are rejected for having no cpu line, a field that is not a number, or
    // too few fields.
    EXPECT_FALSE(parseCpuTimes("intr 5\n"));
    EXPECT_FALSE(parseCpuTimes("cpu 1 2 x 4\n"));
    EXPECT_FALSE(parseCpuTimes("cpu 1 2\n"));
}

TEST(SystemInfoParsers, MountsAndDevices)
{
    // \040 in a mount point is an escaped space. Only the two /dev partitions count as disk
    // mounts; proc, a squashfs loop image, an optical drive and an NFS share do not. Device names
    // give the partition and then its disk, with the NVMe p-suffix stripped, and a whole disk
    // gives only itself.
    const auto m = parseMounts("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/my\\040disk vfat rw 0 0\n"
                               "proc /proc proc rw 0 0\n/dev/loop0 /snap/x squashfs ro 0 0\n"
                               "/dev/sr0 /media/cd iso9660 ro 0 0\nserver:/x /mnt/nfs nfs4 rw 0 0\n");
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[1].mountPoint, "/media/my disk");
    std::vector<bool> disk;
    for (const auto& e : m)
        disk.push_back(isDiskMount(e));
    EXPECT_EQ(disk, (std::vector<bool> { true, true, false, false, false, false }));
    EXPECT_EQ(blockDeviceNames("/dev/sda1"), (std::vector<std::string> { "sda1", "sda" }));
    EXPECT_EQ(blockDeviceNames("/dev/nvme0n1p2"), (std::vector<std::string> { "nvme0n1p2", "nvme0n1" }));
    EXPECT_EQ(blockDeviceNames("/dev/vda"), (std::vector<std::string> { "vda" }));
}

TEST(SystemInfoParsers, DriveStringsRoundTrip)
{
    // Each path is followed by a NUL and one more NUL ends the list, 9 bytes here. An empty list
    // gives an empty string, not a lone NUL.
    const std::string s = joinDriveStrings({ "/", "/home" });
    EXPECT_EQ(s, std::string("/\0/home\0\0", 9));
    EXPECT_EQ(DisplayDriveTypes(s), (std::vector<std::string> { "/", "/home" }));
    EXPECT_TRUE(DisplayDriveTypes("").empty());
    EXPECT_EQ(joinDriveStrings({}), "");
}

TEST(SystemInfoParsers, TotalGigabytesRoundsTheMegabyteSum)
{
    EXPECT_EQ(totalGigabytes({ 100 * GiB, 50 * GiB + GiB / 2 }), 150) << "150.5 rounds to the even 150";
    EXPECT_EQ(totalGigabytes({ 8 * GiB }), 8);
    EXPECT_EQ(totalGigabytes({}), 0);
}

struct OsInfoTest : ::testing::Test {
    OsInfoTest()
    {
        // /dev/sda1 appears on / and on /srv/bind, sdc's removable flag is 1, sr0 is optical and
        // tmpfs has no device.
        src.files["/proc/self/mounts"] = "/dev/sda1 / ext4 rw 0 0\n"
                                         "/dev/sda1 /srv/bind ext4 rw 0 0\n"
                                         "/dev/sdb1 /data xfs rw 0 0\n"
                                         "/dev/sdc1 /media/stick vfat rw 0 0\n"
                                         "/dev/sr0 /media/cd iso9660 ro 0 0\n"
                                         "tmpfs /run tmpfs rw 0 0\n";
        src.files["/sys/class/block/sda/removable"] = "0\n";
        src.files["/sys/class/block/sdb/removable"] = "0\n";
        src.files["/sys/class/block/sdc/removable"] = "1\n";
        src.files["/etc/os-release"] = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
        src.files["/proc/sys/kernel/hostname"] = "nvr-station\n";
        // Every mount point gets a size, so only the filters can keep a mount out of the totals.
        src.disks["/"] = space(100 * GiB, 40 * GiB);
        src.disks["/srv/bind"] = space(100 * GiB, 40 * GiB);
        src.disks["/data"] = space(50 * GiB + GiB / 2, 10 * GiB);
        src.disks["/media/stick"] = space(16 * GiB, 16 * GiB);
        src.disks["/media/cd"] = space(GiB, 0);
    }
    SampleSource src;
    FakeMonitorProvider monitors = FakeMonitorProvider::twoPrimaryRight();
};

TEST_F(OsInfoTest, FixedDisksOnlyEachDeviceOnce)
{
    clsOSInfo info(src, monitors);
    // /srv/bind shares sda1 with /, so only / and /data remain, and 100 + 50.5 GiB gives 150.
    EXPECT_EQ(info.GetDriveStrings(), std::string("/\0/data\0\0", 9));
    EXPECT_EQ(info.GetTotalHDSpace(), 150);
    EXPECT_EQ(info.GetStorageInfo("/media/stick"), DriveSpaceInfo {}) << "removable";
    EXPECT_EQ(info.GetStorageInfo("/media/cd"), DriveSpaceInfo {}) << "optical";
    EXPECT_EQ(info.GetStorageInfo("/").TotalBytes, 100 * GiB);
}

TEST_F(OsInfoTest, NoMountsGiveZero)
{
    src.files.erase("/proc/self/mounts");
    clsOSInfo info(src, monitors);
    EXPECT_EQ(info.GetDriveStrings(), "");
    EXPECT_EQ(info.GetTotalHDSpace(), 0);
}

TEST_F(OsInfoTest, VersionAndName)
{
    clsOSInfo info(src, monitors);
    EXPECT_EQ(info.GetOSVersion(), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(info.GetOSName(), "nvr-station");
    // Files cleared after construction still change the answers, since each call rereads the
    // source.
    src.files.clear();
    EXPECT_EQ(info.GetOSVersion(), "Linux");
    EXPECT_EQ(info.GetOSName(), "");
}

TEST_F(OsInfoTest, SizesOfAPathInMegabytesAndPercent)
{
    clsOSInfo info(src, monitors);
    // 100 GiB is 102400 MB, and 60 of 100 GiB used is 60 percent. /nowhere is in neither map, so
    // exists fails and -1 comes back.
    EXPECT_EQ(info.GetTotalSize("/"), 100 * 1024);
    EXPECT_EQ(info.GetFreeSize("/"), 40 * 1024);
    EXPECT_EQ(info.GetUsage("/"), 60);
    EXPECT_EQ(info.GetTotalSize("/nowhere"), -1);
    EXPECT_EQ(info.GetUsage("/nowhere"), -1);
}

TEST_F(OsInfoTest, CpuLoadPerInstance)
{
    src.files["/proc/stat"] = "cpu  100 0 50 800 50 0 0 0 0 0\n";
    clsOSInfo info(src, monitors);
    // The first call compares with a zero sample and gives the 15 percent since boot. The same
    // sample again means no time passed, and a new instance again starts from zero.
    EXPECT_EQ(info.GetCPU_Usage(), QLocale::system().toString(15) + QLocale::system().percent());
    EXPECT_EQ(info.GetCPU_Usage(), "") << "no time passed";
    src.files["/proc/stat"] = "cpu  130 10 70 850 10 5 5 0 0 0\n";
    EXPECT_EQ(info.GetCPU_Usage(), QLocale::system().toString(88) + QLocale::system().percent());
    clsOSInfo other(src, monitors);
    EXPECT_FALSE(other.GetCPU_Usage().isEmpty()) << "a new instance starts from zero";
    src.files.erase("/proc/stat");
    EXPECT_EQ(info.GetCPU_Usage(), "");
}

TEST_F(OsInfoTest, ProgramWideCpuText)
{
    src.files["/proc/stat"] = "cpu  100 0 50 800 50 0 0 0 0 0\n";
    // GetCPUUsageText keeps its sample between calls, so a second call on an unchanged /proc/stat
    // gives no value.
    EXPECT_TRUE(Module_PublicFunction::GetCPUUsageText(src).has_value());
    EXPECT_FALSE(Module_PublicFunction::GetCPUUsageText(src).has_value())
        << "same sample twice: for the caller";
}

TEST_F(OsInfoTest, MonitorsThroughTheMonitorList)
{
    dv::test::qtApp();
    clsOSInfo info(src, monitors);
    // Before Display_Load there is no list, so counts, handles and monitor records are all zero.
    EXPECT_EQ(info.GetMonitorCount(), 0) << "before Display_Load";
    EXPECT_EQ(info.GetMonitorHandle(0), 0);
    EXPECT_EQ(info.GetMonitorInfo(101), MonitorInfoRec {});
    QWidget form;
    monitors.placeWindow(form, { 0, 0, 400, 300 });
    // Display_Load scans and centres the 400-pixel form on the primary: (28800 - 6000) / 2 = 11400
    // twips, which is 760 pixels.
    info.Display_Load(form);
    EXPECT_EQ(info.iMonitorCount, 2);
    EXPECT_EQ(info.GetScreenCount(), 2);
    EXPECT_EQ(info.GetMonitorHandle(0), 102) << "the left monitor is probed first";
    EXPECT_EQ(info.GetMonitorHandle(1), 101);
    EXPECT_EQ(info.GetMonitorHandle(2), 0);
    EXPECT_EQ(info.GetMonitorHandle(-1), 0);
    EXPECT_EQ(info.GetMonitorInfo(102), (MonitorInfoRec { -1920, 0, 0, 1080, 1920, 1080, 102 }));
    EXPECT_EQ(info.GetMonitorInfo(7), MonitorInfoRec {});
    const auto r = monitors.windowRect(form).value();
    EXPECT_EQ(r.left, (1920 - 400) / 2) << "centred on the primary monitor";
}

} // namespace
