/*
 * Checks the packet frame encoding from both ends: what encodeFrame writes must come back from
 * decodeFrame unchanged, and damaged bytes must be refused. Several tests cut or patch the encoded
 * bytes of the one frame that sample() builds. decode() then tells NeedMore from Invalid, since a
 * stream reader may wait on the first but not on the second.
 */
#include <kvopipe/wire.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using kvopipe::wire::Decoded;
using kvopipe::wire::Frame;

Frame sample() {
  Frame frame;
  frame.id = 0x01020304;
  frame.code = QStringLiteral("vesk.ErrorDialog");
  // The last character takes four bytes in UTF-8 but two units in a QString, so mixing up the two
  // lengths would show.
  frame.attributes.insert(QStringLiteral("title"), QString::fromUtf8("Grüße \xF0\x9F\x98\x80"));
  frame.attributes.insert(QStringLiteral("icon"), qlonglong(-1));
  frame.attributes.insert(QStringLiteral("empty"), QString());
  return frame;
}

Decoded decode(const QByteArray& bytes, Frame* out = nullptr, std::size_t* used = nullptr) {
  Frame frame;
  std::size_t consumed = 0;
  const Decoded result =
      kvopipe::wire::decodeFrame(bytes.constData(), static_cast<std::size_t>(bytes.size()), frame, consumed);
  if (out) *out = frame;
  if (used) *used = consumed;
  return result;
}

TEST(Wire, FrameSurvivesTheRoundTripAndLeavesTheNextOneAlone) {
  const QByteArray bytes = kvopipe::wire::encodeFrame(sample());
  ASSERT_FALSE(bytes.isEmpty());
  Frame back;
  std::size_t used = 0;
  ASSERT_EQ(decode(bytes + bytes, &back, &used), Decoded::Complete);
  EXPECT_EQ(used, static_cast<std::size_t>(bytes.size()));
  EXPECT_EQ(back.id, sample().id);
  EXPECT_EQ(back.code, sample().code);
  EXPECT_EQ(back.attributes, sample().attributes);
  // QVariant compares numbers across types, so the map comparison above would also accept an int;
  // this line pins the 64-bit type.
  EXPECT_EQ(back.attributes.value("icon").userType(), QMetaType::LongLong);
}

TEST(Wire, EveryTruncationWaitsForMore) {
  const QByteArray bytes = kvopipe::wire::encodeFrame(sample());
  for (int size = 0; size < bytes.size(); ++size)
    EXPECT_EQ(decode(bytes.left(size)), Decoded::NeedMore) << "cut at " << size;
}

TEST(Wire, MalformedFramesAreRefused) {
  const QByteArray good = kvopipe::wire::encodeFrame(sample());
  auto patched = [&](int at, char value) {
    QByteArray copy = good;
    copy[at] = value;
    return copy;
  };
  auto withLength = [&](quint32 length) {
    QByteArray copy = good;
    // The body length sits in bytes 12 to 15, lowest byte first: 0x0102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) copy[12 + i] = static_cast<char>((length >> (8 * i)) & 0xff);
    return copy;
  };
  // The two "fields" cases keep the size in step with the patched length, or the answer would be
  // NeedMore. In a 60-byte frame the body is 44: claiming 43 and dropping a byte makes the fields
  // overrun, claiming 45 and adding one leaves a byte over. The UTF-8 case also swaps four bytes
  // for four, so only the text is wrong.
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"wrong mark", patched(0, 'X')},
      {"wrong mark seen early", QByteArray("KVX")},
      {"unknown version", patched(4, 9)},
      {"unknown kind", patched(5, 7)},
      {"reserved bytes", patched(6, 1)},
      {"oversized body", withLength(kvopipe::wire::kMaxBodySize + 1)},
      {"fields longer than the body",
       withLength(static_cast<quint32>(good.size() - 16 - 1)).left(good.size() - 1)},
      {"bytes after the fields",
       withLength(static_cast<quint32>(good.size() - 16 + 1)) + QByteArray(1, '\0')},
      {"invalid UTF-8", QByteArray(good).replace("vesk", "v\xC3\x28k")},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), Decoded::Invalid) << c.what;
}

TEST(Wire, LimitsHoldOnTheSendingSideToo) {
  Frame tooMany;
  // The loop runs to the limit inclusive, which makes one attribute too many.
  for (int i = 0; i <= kvopipe::wire::kMaxAttributes; ++i) tooMany.attributes.insert(QString::number(i), i);
  EXPECT_TRUE(kvopipe::wire::encodeFrame(tooMany).isEmpty());
  Frame tooLong;
  tooLong.attributes.insert(QStringLiteral("text"), QString(kvopipe::wire::kMaxBodySize, QLatin1Char('a')));
  EXPECT_TRUE(kvopipe::wire::encodeFrame(tooLong).isEmpty());
  Frame emptyKey;
  emptyKey.attributes.insert(QString(), 1);
  EXPECT_TRUE(kvopipe::wire::encodeFrame(emptyKey).isEmpty());
}

TEST(Wire, FuzzerCorpusReplays) {
  const QDir corpus(QStringLiteral(PACKET_CORPUS));
  const QStringList files = corpus.entryList(QDir::Files);
  // A wrong corpus path would otherwise pass with nothing replayed.
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    QFile file(corpus.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()));
  }
}

}  // namespace
