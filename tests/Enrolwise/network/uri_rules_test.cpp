// The service-URI cache's decisions: freshness, the next check time, the
// service table and the directory's reply.
#include "network/EWURIDiscoveryWebService.h"

#include <QElapsedTimer>
#include <QTextCodec>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace vesk::enrolwise {
namespace {

const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0, 0), Qt::UTC);

TEST(UriCacheRules, AnEntryIsFreshExactlyWhileNowIsBeforeItsCheckTimeWithinItsDays) {
  struct Case {
    const char* what;
    QDateTime next;
    int days;
    bool expired;
  };
  const Case cases[] = {
      {"no time", QDateTime(), 30, true},
      {"inside the period", kNow.addDays(10), 30, false},
      {"at the end of the period", kNow.addDays(30), 30, false},
      {"further ahead than the period allows", kNow.addDays(31), 30, true},
      {"passed", kNow.addSecs(-1), 30, true},
      {"now, with zero days", kNow, 0, false},
      {"one second ahead with zero days", kNow.addSecs(1), 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(isEntryExpired(c.next, c.days, kNow), c.expired) << c.what;

  // Written just now, in local time, a few days before the clocks go forward.
  const QTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.isValid());
  const QDateTime beforeSpring(QDate(2026, 3, 20), QTime(12, 0, 0), berlin);
  const QDateTime written = QDateTime::fromSecsSinceEpoch(nextCheckSeconds(30, beforeSpring), berlin);
  EXPECT_FALSE(isEntryExpired(written, 30, beforeSpring)) << "a change of summer time inside the period";
  EXPECT_TRUE(isEntryExpired(written.addSecs(1), 30, beforeSpring));
}

TEST(UriCacheRules, TheNextCheckTimeStaysWithin32Bits) {
  EXPECT_EQ(nextCheckSeconds(0, kNow), kNow.toSecsSinceEpoch());
  EXPECT_EQ(nextCheckSeconds(30, kNow), kNow.toSecsSinceEpoch() + 30 * 86400);
  // 32767 days lie beyond 2106, where 32-bit seconds end.
  EXPECT_EQ(nextCheckSeconds(32767, kNow), 0xffffffffu);
  EXPECT_EQ(nextCheckSeconds(-30000, kNow), 0u);
}

TEST(UriCacheRules, TheTableHoldsTheReportServerAndTheConfiguredServices) {
  const QVector<ServiceEntry> table =
      serviceTableFrom(QStringLiteral("ENROL_SERVER_V1:enrolurl, SHOP_V1:shopurl,broken,:x"));
  ASSERT_EQ(table.size(), 3);
  EXPECT_EQ(table[0].id, QStringLiteral("BER_SERVER_V1"));
  EXPECT_EQ(table[0].keyStem, QStringLiteral("errorlogurl"));
  EXPECT_FALSE(table[0].required);
  EXPECT_EQ(table[1].keyStem, QStringLiteral("enrolurl"));
  EXPECT_TRUE(table[2].required);
  EXPECT_EQ(table[2].id, QStringLiteral("SHOP_V1"));
  qputenv("VESK_DIRECTORY_URL", "https://dir.example:8443/");
  EXPECT_EQ(defaultDirectoryUrl(table),
            QStringLiteral(
                "https://dir.example:8443/uri/resolve?ids=ENROL_SERVER_V1~SHOP_V1&redirect=false&version=1"));
  qunsetenv("VESK_DIRECTORY_URL");
}

TEST(UriCacheRules, TheReplyIsReadInItsOwnEncodingWithTheSmallestValidDays) {
  const QVector<ServiceEntry> table = serviceTableFrom(QStringLiteral("ENROL_SERVER_V1:enrolurl"));
  QByteArray latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><a><URI id=\"ENROL_SERVER_V1\" daystocache=\"30\">"
      "https://m\xfcnchen.example/enrol</URI></a><URI id=\"BER_SERVER_V1\" "
      "daystocache=\"-2\">https://ber/</URI>"
      "<URI id=\"OTHER\" daystocache=\"-9\">x</URI><URI id=\"ENROL_SERVER_V1\" daystocache=\"x\">"
      "https://m\xfcnchen.example/later</URI></r>";
  const DirectoryReply reply = parseDirectoryReply(latin1, table);
  EXPECT_EQ(reply.urls.value(QStringLiteral("ENROL_SERVER_V1")),
            QString::fromUtf8("https://münchen.example/later"));
  EXPECT_EQ(reply.urls.value(QStringLiteral("BER_SERVER_V1")), QStringLiteral("https://ber/"));
  EXPECT_FALSE(reply.urls.contains(QStringLiteral("OTHER")));
  EXPECT_EQ(reply.minimumDays, -2);

  const DirectoryReply noDays = parseDirectoryReply("<r><URI id=\"ENROL_SERVER_V1\">u</URI></r>", table);
  EXPECT_EQ(noDays.minimumDays, 32767);
  EXPECT_TRUE(parseDirectoryReply("not xml at all", table).urls.isEmpty());
}

// A real directory sends a handful of elements a few levels deep. What lies far
// beyond that is refused before the document parser sees it, and the refusal
// itself costs no more than a look at each byte.
TEST(UriCacheRules, AReplyBeyondARealDirectorysShapeIsRefusedBeforeItIsParsed) {
  const QVector<ServiceEntry> table = serviceTableFrom(QStringLiteral("ENROL_SERVER_V1:enrolurl"));
  const QByteArray wanted = "<URI id=\"ENROL_SERVER_V1\" daystocache=\"30\">u</URI>";
  const auto nested = [&](int depth) {
    return QByteArray("<a>").repeated(depth - 1) + wanted + QByteArray("</a>").repeated(depth - 1);
  };
  const auto elements = [&](int count) {
    return "<r>" + QByteArray("<URI id=\"OTHER\">x</URI>").repeated(count - 2) + wanted + "</r>";
  };
  const auto attributes = [&](int count) {
    QByteArray element = "<URI id=\"ENROL_SERVER_V1\"";
    for (int i = 1; i < count; ++i) element += " a" + QByteArray::number(i) + "=\"1\"";
    return "<r>" + element + ">u</URI></r>";
  };
  struct Case {
    const char* what;
    QByteArray reply;
    bool read;
  };
  const Case cases[] = {
      {"64 levels", nested(64), true},
      {"65 levels", nested(65), false},
      // Deep enough to overflow the stack of a parser that descends per level.
      {"100,000 levels", nested(100000), false},
      {"1,024 elements", elements(1024), true},
      {"1,025 elements", elements(1025), false},
      {"300,000 elements, 7 MB", elements(300000), false},
      {"64 attributes", attributes(64), true},
      {"65 attributes", attributes(65), false},
      // The stream reader looks each new attribute up among the others: minutes.
      {"200,000 attributes, 2 MB", attributes(200000), false},
      {"the reply limit", "<r>" + QByteArray(16 * 1024 * 1024 - 7, ' ') + "</r>", false},
  };
  for (const Case& c : cases) {
    QElapsedTimer took;
    took.start();
    const DirectoryReply reply = parseDirectoryReply(c.reply, table);
    EXPECT_EQ(reply.urls.value(QStringLiteral("ENROL_SERVER_V1")), c.read ? QStringLiteral("u") : QString())
        << c.what;
    EXPECT_LT(took.elapsed(), 5000) << c.what;
  }
}

}  // namespace
}  // namespace vesk::enrolwise
