// The stand-in's printer port as ppdev's requests find it, in one process on
// two bytes of memory for the cable: the errors the driver gives, the claim
// between openers, and the pins as the port's mode and direction let the
// data register reach them.
#include "sim/printer_port.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/port/cable_format.h"

namespace sim {
namespace {

constexpr std::uint64_t FIRST = 1, SECOND = 2;

class PrinterPortTest : public testing::Test {
 protected:
  PrinterPortTest() {
    port.open(FIRST);
    port.open(SECOND);
  }
  int write_data(std::uint64_t opener, std::uint8_t value) { return port.request(opener, PPWDATA, &value); }
  int set(std::uint64_t opener, unsigned long command, int value) { return port.request(opener, command, &value); }
  std::uint8_t pins() const { return cable[port::CABLE_PC_OFFSET]; }

  // The bytes stand before the port because members are initialised in the order they are
  // declared, and the port is built on this array.
  std::uint8_t cable[2] = {port::CABLE_PC_IDLE, port::CABLE_STATUS_IDLE};
  PrinterPort port{cable};
};

TEST_F(PrinterPortTest, RequestsGetTheDriversErrorsBeforeAndAfterTheClaim) {
  std::uint8_t byte = 0;
  // Each row gives the result of the same request before and after the opener's claim. For the
  // PPCLAIM row the first request is itself the claim, so it gives 0 and the repeat gives -EINVAL.
  const struct {
    const char* what;
    unsigned long command;
    int unclaimed;
    int claimed;
  } requests[] = {
      {"status", PPRSTATUS, -EINVAL, 0},
      {"data", PPWDATA, -EINVAL, 0},
      {"unknown", _IOR('p', 0xee, unsigned char), -EINVAL, -ENOTTY},
      {"a second claim", PPCLAIM, 0, -EINVAL},
  };
  for (const auto& request : requests) {
    // A fresh port for each row, since a claim left by one row would spoil the unclaimed result of
    // the next.
    PrinterPort fresh(cable);
    fresh.open(FIRST);
    EXPECT_EQ(fresh.request(FIRST, request.command, &byte), request.unclaimed) << request.what;
    // The PPCLAIM row holds its claim already; claiming again here would give -EINVAL and end the
    // test.
    if (request.command != PPCLAIM) {
      ASSERT_EQ(fresh.request(FIRST, PPCLAIM, nullptr), 0) << request.what;
    }
    EXPECT_EQ(fresh.request(FIRST, request.command, &byte), request.claimed) << request.what;
  }
  // The fixture's own port is still unclaimed here, as the claims in the loop were made on other
  // ports.
  EXPECT_EQ(port.request(FIRST, PPRELEASE, nullptr), -EINVAL) << "a release without a claim";
  ASSERT_EQ(port.request(FIRST, PPCLAIM, nullptr), 0);
  EXPECT_EQ(port.request(FIRST, PPEXCL, nullptr), -EINVAL) << "exclusive asked only after the claim";
}

TEST_F(PrinterPortTest, ASecondClaimerIsBusyUntilTheFirstReleasesOrCloses) {
  ASSERT_EQ(port.request(FIRST, PPCLAIM, nullptr), 0);
  EXPECT_EQ(port.request(SECOND, PPCLAIM, nullptr), -EBUSY);
  // The last claim is one that has ended, so it stays at none while the first claim is still held.
  EXPECT_NE(port.state_text().find("claimed: yes\nlast claim: none\n"), std::string::npos) << port.state_text();
  // Closing gives up the claim too, but the state text keeps it apart from a proper PPRELEASE.
  port.close(FIRST);
  EXPECT_NE(port.state_text().find("claimed: no\nlast claim: closed without release\n"), std::string::npos);
  ASSERT_EQ(port.request(SECOND, PPCLAIM, nullptr), 0);
  ASSERT_EQ(port.request(SECOND, PPRELEASE, nullptr), 0);
  EXPECT_NE(port.state_text().find("claimed: no\nlast claim: released\n"), std::string::npos) << port.state_text();
}

TEST_F(PrinterPortTest, TheDataRegisterReachesThePinsOnlyInCompatibilityModeDrivenForward) {
  ASSERT_EQ(port.request(FIRST, PPCLAIM, nullptr), 0);
  ASSERT_EQ(write_data(FIRST, 0xFD), 0);
  // 0xFD is 1111 1101 in binary: bit 0 is set and bit 1 clear, so the two low bits give 0x01.
  EXPECT_EQ(pins(), 0x01) << "D0 and D1 only";
  ASSERT_EQ(set(FIRST, PPDATADIR, 1), 0);
  // With the direction reversed the write succeeds but stays in the register: the pins keep 0x01
  // until the direction is forward again, and then show 0x02 without another write.
  ASSERT_EQ(write_data(FIRST, 0x02), 0);
  EXPECT_EQ(pins(), 0x01);
  ASSERT_EQ(set(FIRST, PPDATADIR, 0), 0);
  EXPECT_EQ(pins(), 0x02) << "driven again, the register reaches the pins";
  // The mode holds the register back in the same way: 0x01 is written in EPP mode and appears on
  // the pins only after the return to compatibility mode below.
  ASSERT_EQ(set(FIRST, PPSETMODE, IEEE1284_MODE_EPP), 0);
  ASSERT_EQ(write_data(FIRST, 0x01), 0);
  EXPECT_EQ(pins(), 0x02);
  EXPECT_EQ(set(FIRST, PPNEGOT, IEEE1284_MODE_ECP), -1) << "the handheld negotiates no IEEE 1284 mode";
  ASSERT_EQ(set(FIRST, PPNEGOT, IEEE1284_MODE_COMPAT), 0);
  EXPECT_EQ(pins(), 0x01);
  ASSERT_EQ(port.request(FIRST, PPRELEASE, nullptr), 0);
  EXPECT_NE(port.state_text().find("pc clock: low\nmode: compat\ndirection: forward\n"), std::string::npos);
}

TEST_F(PrinterPortTest, TheStatusShowsTheCablesLinesAmongAnIdlePrintersLevels) {
  ASSERT_EQ(port.request(FIRST, PPCLAIM, nullptr), 0);
  // The four combinations of the cable's two lines, bits 4 and 5 of the status byte.
  for (const int lines : {0x00, 0x10, 0x20, 0x30}) {
    cable[port::CABLE_STATUS_OFFSET] = static_cast<std::uint8_t>(lines);
    std::uint8_t status = 0;
    ASSERT_EQ(port.request(FIRST, PPRSTATUS, &status), 0);
    // No error, no acknowledgement, not busy (bit 7 is Busy inverted).
    EXPECT_EQ(status, static_cast<std::uint8_t>(0xC8 | lines));
  }
}

}  // namespace
}  // namespace sim
