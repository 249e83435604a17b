#include <platform/default_gateways.h>
#include <platform/http_get.h>
#include <platform/mail.h>
#include <platform/name_lookup.h>
#include <platform/ping.h>

#include <gtest/gtest.h>

namespace vesk::platform {
namespace {

const char* kHeading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(DefaultGateways, TakesTheUpDefaultRoutesFromTheRoutingTable) {
  struct Case {
    const char* routes;
    std::vector<std::string> gateways;
  } cases[] = {
      {"eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
       "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
       {"192.168.1.1"}},
      // one per interface, no repeats, table order
      {"eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
       "wlan0\t00000000\t FE01A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
       "eth1\t00000000\t0100000A\t0003\t0\t0\t200\t00000000\t0\t0\t0\n",
       {"10.0.0.1", "192.168.1.254"}},
      // a route that is down, one without gateway flag, a host route, garbage
      {"eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"
       "eth0\t00000000\t0101A8C0\t0001\t0\t0\t100\t00000000\t0\t0\t0\n"
       "eth0\t0201A8C0\t0101A8C0\t0007\t0\t0\t100\tFFFFFFFF\t0\t0\t0\n"
       "eth0\tzz\n",
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(defaultGatewaysFromRouteTable(std::string(kHeading) + c.routes), c.gateways) << c.routes;
  }
  EXPECT_TRUE(defaultGatewaysFromRouteTable("").empty());
}

TEST(Ping, ReplyIsATtlField) {
  struct Case {
    const char* output;
    bool reply;
  } cases[] = {
      {"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.03 ms", true},
      {"Reply from 10.0.0.1: bytes=32 time<1ms TTL=128", true},
      {"reply ttl = 5", true},
      {"From 10.0.0.9 icmp_seq=1 Destination Host Unreachable", false},
      {"2 packets transmitted, 0 received, 100% packet loss", false},
      {"subtitle=1", false},
      {"ttl", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pingOutputShowsReply(c.output), c.reply) << c.output;
}

TEST(Ping, RefusesAHostThatWouldBeAnOption) {
  EXPECT_FALSE(ping("").replied);
  EXPECT_FALSE(ping("-f").replied);
}

TEST(NameLookup, NumericAddressResolvesToItselfAndEmptyNameToNothing) {
  const NameLookup numeric = lookUpName("127.0.0.1", AddressFamily::IPv4);
  EXPECT_TRUE(numeric.found);
  EXPECT_EQ(numeric.addresses, std::vector<std::string>{"127.0.0.1"});
  EXPECT_FALSE(lookUpName("").found);
}

TEST(HttpGet, ProxyAuthSchemesComeFromProxyAuthenticateHeaders) {
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Type", "text/html"},
      {"Proxy-Authenticate", "Negotiate"},
      {"proxy-authenticate", "NTLM"},
      {"Proxy-Authenticate", "Basic realm=\"Tiny, Proxy\""},
      {"Proxy-Authenticate", "Digest realm=\"x\", nonce=\"y\""},
      {"Proxy-Authenticate", "Basic realm=\"again\""},
      {"WWW-Authenticate", "Bearer"},
  };
  EXPECT_EQ(offeredProxyAuthSchemes(headers),
            (std::vector<std::string>{"Negotiate", "NTLM", "Basic", "Digest"}));
}

TEST(Mail, ArgumentsNameEveryPartAndRefuseOptionLikeAddresses) {
  Mail mail;
  mail.to = {"someone@example.com"};
  mail.subject = "Report; $(id)";
  mail.body = "line 1\nline 2";
  mail.attachments = {"/tmp/a b.zip"};
  EXPECT_EQ(mailProgramArguments(mail),
            (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "Report; $(id)", "--body",
                                      "line 1\nline 2", "--attach", "/tmp/a b.zip", "someone@example.com"}));
  mail.to = {"--attach=/etc/shadow"};
  EXPECT_TRUE(mailProgramArguments(mail).empty());
  EXPECT_EQ(handToMailProgram(mail, std::chrono::milliseconds(0)), MailHandOff::Refused);
}

}  // namespace
}  // namespace vesk::platform
