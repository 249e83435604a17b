/*
 * Calls the host's decision functions directly and compares what they return, without opening a
 * window or a pipe. The table-driven tests stream the failing input into the message, so a bad row
 * names itself and the rows after it still run. No fixture or shared variable links the tests, so
 * they can run in any order.
 */
#include "decisions.h"

#include <kvopipe/session.h>
#include <veskutil/veskutil.h>

#include <gtest/gtest.h>

namespace {

// -1 means that the text is neither a number nor an exact name: selectionYes gives 3, selectionyes
// gives -1. A number passes through even when no name stands for it, as 7 and -3 do.
TEST(Selections, NumbersAndExactNamesOnly) {
  const struct {
    const char* text;
    long code;
  } cases[] = {{"selectionNone", 0},
               {"selectionOK", 1},
               {"selectionClose", 2},
               {"selectionYes", 3},
               {"selectionNo", 4},
               {"selectionNotShown", 5},
               {"7", 7},
               {"-3", -3},
               {"4", 4},
               {"selectionyes", -1},
               {"SELECTIONOK", -1},
               {"", -1},
               {"selectionMaybe", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(kvohost::selectionFromString(QString::fromLatin1(c.text)), c.code) << c.text;
}

TEST(Icons, NumbersNameImagesAndReservedOnesNone) {
  const struct {
    const char* value;
    const char* path;
  } cases[] = {{"1", ":/images/erroricon.png"},
               {"2", ":/images/warningIcon.png"},
               {"3", ":/images/informationIcon.png"},
               {"4", ":/images/questionIcon.png"},
               {"9", ":/images/erroricon2.png"},
               {"10", ":/images/flat_closebtn.png"},
               {"0", ""},
               {"5", ""},
               {"16", ""},
               {"17", ""},
               {"-1", ""},
               {"erroricon", ""},
               {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(kvohost::iconPathForValue(QString::fromLatin1(c.value)), c.path) << c.value;
  // Index 17 yields a null name while index 5 yields a non-null one, although both values give an
  // empty path above.
  EXPECT_TRUE(kvohost::iconNameForIndex(17).isNull());
  EXPECT_FALSE(kvohost::iconNameForIndex(5).isNull());
}

TEST(RequestPaths, SettingsNamesAndPageNamesStayInTheirFolder) {
  for (const char* good : {"Tarnwick", "KVO", "My Product 2"})
    EXPECT_TRUE(kvohost::isSafeSettingsName(QString::fromLatin1(good))) << good;
  for (const char* bad : {"", ".", "..", "../../.bashrc", "a/b", "a\\b", "/etc"})
    EXPECT_FALSE(kvohost::isSafeSettingsName(QString::fromLatin1(bad))) << bad;
  // Length counts too: 65 plain letters are refused.
  EXPECT_FALSE(kvohost::isSafeSettingsName(QString(65, QLatin1Char('a'))));
  EXPECT_FALSE(kvohost::isSafeSettingsName(QStringLiteral("a\nb")));

  for (const char* good : {"PrivacyPolicy.html", "policy-de.htm"})
    EXPECT_TRUE(kvohost::isSafePageName(QString::fromLatin1(good))) << good;
  for (const char* bad :
       {"", "../secret.html", "/etc/passwd", "sub/page.html", ".hidden.html", "page.sh", ".."})
    EXPECT_FALSE(kvohost::isSafePageName(QString::fromLatin1(bad))) << bad;
}

// A target needs text on both sides of the dot, and vesk.TestInternal is refused while
// kvo.TestInternal passes.
TEST(Relay, RefusesItselfAndMalformedTargets) {
  EXPECT_TRUE(kvohost::isRelayTarget(QStringLiteral("kvo.MessageBox")));
  EXPECT_TRUE(kvohost::isRelayTarget(QStringLiteral("kvo.TestInternal")));
  EXPECT_TRUE(kvohost::isRelayTarget(QStringLiteral("vesk.ErrorDialog")));
  for (const char* bad : {"vesk.TestInternal", "vesk", ".x", "vesk.", ""})
    EXPECT_FALSE(kvohost::isRelayTarget(QString::fromLatin1(bad))) << bad;
}

TEST(PipePrefix, CommandLineThenEnvironmentThenProgram) {
  const QString fallback = QStringLiteral("fallback");
  EXPECT_EQ(kvohost::pipePrefixFrom("given", "env words", fallback), "given");
  EXPECT_EQ(kvohost::pipePrefixFrom("", "env words", fallback), "");  // an empty argv[1] stays
  EXPECT_EQ(kvohost::pipePrefixFrom(nullptr, "first second", fallback), "first");
  // The environment is cut at its first space; a leading space leaves an empty word, so the
  // fallback is used.
  EXPECT_EQ(kvohost::pipePrefixFrom(nullptr, " second", fallback), fallback);
  EXPECT_EQ(kvohost::pipePrefixFrom(nullptr, "", fallback), fallback);
  EXPECT_EQ(kvohost::pipePrefixFrom(nullptr, nullptr, fallback), fallback);
  EXPECT_EQ(KVOPipeNamedConduit::defaultPipePrefix(QStringLiteral("/usr/bin/vesk-uihost")), "vesk-uihost");
}

TEST(Ping, OnlyAnEchoReplyCountsAsReachable) {
  EXPECT_TRUE(
      kvohost::pingShowsReply(QStringLiteral("64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.03 ms")));
  // An unreachable notice also carries icmp_seq, so that word alone cannot count as a reply.
  EXPECT_FALSE(
      kvohost::pingShowsReply(QStringLiteral("From 198.18.0.1 icmp_seq=1 Destination Host Unreachable")));
  EXPECT_FALSE(kvohost::pingShowsReply(QString()));
}

TEST(TStr, ShiftAndUtf16) {
  EXPECT_EQ(TStr("one two").shift(" ").toUtf8(), "one");
  EXPECT_EQ(TStr("single").shift(" ").toUtf8(), "single");
  EXPECT_EQ(TStr(" lead").shift(" ").toUtf8(), "");
  EXPECT_EQ(TStr("Grüße €").toUtf16LE(), u"Grüße €");
  EXPECT_EQ(TStr("\xF0\x9F\x98\x80").toUtf16LE(), u"\U0001F600");
  // The literal is split because a hex escape swallows the hex digits after it, and b is one. The
  // byte FF is not valid UTF-8 and becomes U+FFFD.
  EXPECT_EQ(TStr("a\xFF"
                 "b")
                .toUtf16LE(),
            u"a\uFFFDb");
}

}  // namespace
