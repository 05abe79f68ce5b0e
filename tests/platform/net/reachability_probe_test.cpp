/*
 * Tests the functions that find the default route's interface in /proc-style route tables,
 * classify interfaces from a /sys/class/net-style tree, and turn a probe into reachability flags.
 * FakeSysClassNet builds such a tree in a fresh temporary folder for each test, so
 * probeDefaultRoute can be pointed at fake proc and sys roots. The last test uses the real machine
 * only to check that flags can be read and that schedule and unschedule can each be called twice.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/uuid.h"
#include "platform/net/reachability_probe.h"

namespace {

using namespace vek::network;

// The table's column header line, which the parser must not take for a route.
const char* kRouteHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(ReachabilityProbe, DefaultRouteOfIPv4Table) {
  const std::string table = std::string(kRouteHeader) +
                            "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                            "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                            "wwan0\t00000000\t0100000A\t0003\t0\t0\t50\t00000000\t0\t0\t0\n"
                            "eth1\t00000000\t0100000A\t0002\t0\t0\t1\t00000000\t0\t0\t0\n"  // not up
                            "blk0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n"  // reject route
                            "broken line\n";
  // Of the usable default routes wlan0 has metric 600 and wwan0 50, so wwan0 wins; eth1 (metric 1)
  // and blk0 are left out as their comments say, eth0 is not a default route, and the broken line
  // is skipped.
  EXPECT_EQ(defaultRouteInterfaceIPv4(table), "wwan0");  // lowest metric wins
  // A table holding only a non-default route has no answer.
  EXPECT_EQ(defaultRouteInterfaceIPv4(std::string(kRouteHeader) +
                                      "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"),
            std::nullopt);
  EXPECT_EQ(defaultRouteInterfaceIPv4(""), std::nullopt);
}

TEST(ReachabilityProbe, DefaultRouteOfIPv6Table) {
  const std::string zeros(32, '0');
  const std::string table = zeros + " 00 " + zeros + " 00 " + zeros +
                            " ffffffff 00000001 00000000 00200200       lo\n" + "fe800000000000000000000000000000 40 " +
                            zeros + " 00 " + zeros + " 00000100 00000001 00000000 00000001   eth0\n" + zeros + " 00 " +
                            zeros + " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlp2s0\n";
  // A default line for lo alone gives nothing (as the next check shows), and eth0's line is not a
  // default route, which leaves wlp2s0.
  EXPECT_EQ(defaultRouteInterfaceIPv6(table), "wlp2s0");
  EXPECT_EQ(
      defaultRouteInterfaceIPv6(zeros + " 00 " + zeros + " 00 " + zeros + " ffffffff 00000001 00000000 00200200 lo\n"),
      std::nullopt);
}

class FakeSysClassNet : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(root); }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }
  void write(const std::string& relative, const std::string& content) {
    const auto path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << content;
  }
  // A UUID in the folder name keeps tests and runs from sharing one tree.
  std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / ("sysnet-" + fnd::makeUUIDString());
};

TEST_F(FakeSysClassNet, InterfaceKinds) {
  // wlp2s0 counts as wireless through its wireless subfolder and wlx1 through DEVTYPE in uevent;
  // mbim0 counts as mobile through its uevent and usb0 through its type file.
  write("wlp2s0/type", "1\n");
  write("wlp2s0/wireless/.keep", "");
  write("wlx1/uevent", "DEVTYPE=wlan\nINTERFACE=wlx1\n");
  write("mbim0/uevent", "DEVTYPE=wwan\n");
  write("usb0/type", "519\n");
  write("enp3s0/type", "1\n");
  const std::string sys = root.string();
  EXPECT_TRUE(isWirelessInterface("wlp2s0", sys));
  EXPECT_TRUE(isWirelessInterface("wlx1", sys));
  EXPECT_FALSE(isWirelessInterface("enp3s0", sys));
  EXPECT_TRUE(isMobileInterface("mbim0", sys));
  EXPECT_TRUE(isMobileInterface("usb0", sys));
  EXPECT_TRUE(isMobileInterface("rmnet_data0", sys));  // by its name alone
  EXPECT_FALSE(isMobileInterface("enp3s0", sys));
  EXPECT_FALSE(isMobileInterface("wlp2s0", sys));
  // Names from a routing table never lead outside the folder.
  EXPECT_FALSE(isWirelessInterface("../wlp2s0", sys));
  EXPECT_FALSE(isMobileInterface("..", sys));
}

TEST_F(FakeSysClassNet, ProbeAndItsFlags) {
  // proc and sys sit side by side under root, and probeDefaultRoute takes each one as its own
  // root.
  write("proc/route", std::string(kRouteHeader) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n");
  write("proc/ipv6_route", "");
  write("sys/lo/type", "772\n");
  const auto probe = probeDefaultRoute((root / "proc").string(), (root / "sys").string());
  ASSERT_TRUE(probe);
  EXPECT_TRUE(probe->hasDefaultRoute);
  EXPECT_EQ(probe->interfaceName, "lo");
  EXPECT_FALSE(probe->mobile);

  // An interface with no entry under sys is reported as not up, and a route over it yields no
  // flags.
  write("proc/route", std::string(kRouteHeader) + "nosuch9\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n");
  const auto missing = probeDefaultRoute((root / "proc").string(), (root / "sys").string());
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->interfaceUp);
  EXPECT_EQ(flagsOfProbe(missing), 0u);

  write("proc/route", kRouteHeader);
  const auto none = probeDefaultRoute((root / "proc").string(), (root / "sys").string());
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->hasDefaultRoute);
  // A missing proc folder gives nullopt, unlike an empty table, which still gives a probe without
  // a default route.
  EXPECT_EQ(probeDefaultRoute((root / "nothing").string(), (root / "sys").string()), std::nullopt);

  RouteProbe up;
  up.hasDefaultRoute = true;
  up.interfaceUp = true;
  // Reachable needs both a default route and an up interface; mobile adds the WWAN bit on top.
  EXPECT_EQ(flagsOfProbe(up), kReachabilityFlagsReachable);
  up.mobile = true;
  EXPECT_EQ(flagsOfProbe(up), kReachabilityFlagsReachable | kReachabilityFlagsIsWWAN);
  EXPECT_EQ(flagsOfProbe(std::nullopt), 0u);
}

TEST(ReachabilityTarget, MachineTargetReadsAndSchedules) {
  const auto target = ReachabilityTarget::createForAddress();
  // Whatever this machine's network, the flags are read from its tables.
  EXPECT_TRUE(target->flags().has_value());
  target->setCallback([](ReachabilityFlags) {});
  // schedule and unschedule are each called twice to show that a repeated call is accepted.
  EXPECT_TRUE(target->schedule());
  EXPECT_TRUE(target->schedule());
  target->unschedule();
  target->unschedule();
}

}  // namespace
