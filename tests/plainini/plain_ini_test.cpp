// Settings files read and written as plain texts, in the form Qt's settings
// writer and reader use.
#include <plainini/plain_ini.h>

#include <testbench/testbench.h>

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::plainini {
namespace {

// Each text holds something the INI form must quote, escape or tell from syntax: separators,
// quotes, outer blanks, a leading @, line breaks, or nothing at all. The index of a text becomes
// its key, k0, k1 and so on, so new texts can be added freely. The literal before "1" is split
// because the hex escape would otherwise take in that digit.
const QStringList& texts() {
  static const QStringList all = {
      QStringLiteral("https://enrol.example/api?ids=A~B&redirect=false"),
      QStringLiteral("a,b"),
      QStringLiteral("semi;colon"),
      QStringLiteral("say \"hi\" \\ back"),
      QStringLiteral("  blanks around  "),
      QStringLiteral("@at the start"),
      QString::fromUtf8("m\xc3\xbcnchen \xc3\xbc"
                        "1"),
      QStringLiteral("two\nlines\tand a tab"),
      QString(),
      QStringLiteral("#not a comment"),
  };
  return all;
}

TEST(PlainIni, ReadsWhatQtWritesAndQtReadsWhatItWrites) {
  QTemporaryDir folder;
  const QString qtFile = folder.filePath(QStringLiteral("qt.ini"));
  {
    // The inner scope matters: QSettings writes its pending changes when it is destroyed, and the
    // file is read back right after.
    QSettings qt(qtFile, QSettings::IniFormat);
    for (int i = 0; i < texts().size(); ++i) qt.setValue(QStringLiteral("URL Info/k%1").arg(i), texts()[i]);
  }
  QFile written(qtFile);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const PlainIni fromQt = PlainIni::fromBytes(written.readAll());
  ASSERT_FALSE(fromQt.broken());
  PlainIni ours;
  for (int i = 0; i < texts().size(); ++i) {
    EXPECT_EQ(fromQt.value(QStringLiteral("URL Info"), QStringLiteral("k%1").arg(i)), texts()[i]) << i;
    ours.setValue(QStringLiteral("URL Info"), QStringLiteral("k%1").arg(i), texts()[i]);
  }
  // An empty section name puts the key outside the named groups, and QSettings finds it by the
  // bare key.
  ours.setValue(QString(), QStringLiteral("top"), QStringLiteral("t"));
  const QString ourFile = folder.filePath(QStringLiteral("ours.ini"));
  ASSERT_TRUE(writeSettingsFile(ourFile, ours.toBytes(), 0600));
  QSettings qt(ourFile, QSettings::IniFormat);
  for (int i = 0; i < texts().size(); ++i)
    EXPECT_EQ(qt.value(QStringLiteral("URL Info/k%1").arg(i)).toString(), texts()[i]) << i;
  EXPECT_EQ(qt.value(QStringLiteral("top")).toString(), QStringLiteral("t"));
}

TEST(PlainIni, AValueThatIsNoPlainTextMakesTheFileBroken) {
  struct Case {
    QByteArray value;
    std::optional<QString> text;
  };
  // An unquoted comma makes a list, which is joined again without the blank after the comma. A
  // doubled @ stands for one, while a single leading @ marks a typed Qt value and yields no text.
  // That holds inside quotes, for a later list item, and for \x40, which is @ once decoded, so the
  // check has to follow the unescaping.
  const Case cases[] = {
      {"plain", QStringLiteral("plain")},
      {"  \"quoted, with a comma\"  ", QStringLiteral("quoted, with a comma")},
      {"a, b", QStringLiteral("a,b")},
      {"@@literal", QStringLiteral("@literal")},
      {"x ; a comment", QStringLiteral("x")},
      // What damaged or hand-edited files hold: Qt's reader would make a value of these.
      {"@Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)", std::nullopt},
      {"@ByteArray(x)", std::nullopt},
      {"\"@Rect(1 2 3 4)\"", std::nullopt},
      {"\\x40Variant(\\0\\0\\0\\x2)", std::nullopt},
      {"a, @Size(1 1)", std::nullopt},
      {"continued on the next line\\", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlainIni::plainText(c.value), c.text) << c.value.constData();
    // The good url line comes first to show that one bad value spoils the whole file: even a key
    // read before it then has no value.
    const PlainIni file = PlainIni::fromBytes("[URL%20Info]\nurl=https://u\nk=" + c.value + "\n");
    EXPECT_EQ(file.broken(), !c.text) << c.value.constData();
    EXPECT_EQ(file.value(QStringLiteral("URL Info"), QStringLiteral("url")).has_value(), bool(c.text));
  }
  // Blank lines alone would be harmless, so only the size, one byte over the limit, can make this
  // broken.
  EXPECT_TRUE(PlainIni::fromBytes(QByteArray(PlainIni::kMostBytes + 1, '\n')).broken());
}

TEST(PlainIni, ASetValueChangesItsLineAndKeepsEveryOther) {
  PlainIni file = PlainIni::fromBytes(
      "; a deployer's note\n[URL%20Info]\nURIDirectory_URL=https://dir/x?a=1&b=2\nenrolurl_v1=old\n\n"
      "[Other]\nkept=1\n");
  // The section is named by its decoded form, though the file spells it URL%20Info. The replaced
  // key stays in its place, the new key goes after the last one of its section and before the
  // blank line, and a new section goes to the end. The untouched URL keeps its bare = signs, so
  // old lines are not written anew.
  file.setValue(QStringLiteral("URL Info"), QStringLiteral("enrolurl_v1"), QStringLiteral("new"));
  file.setValue(QStringLiteral("URL Info"), QStringLiteral("urlcheckdays_v1"), QStringLiteral("7"));
  file.setValue(QStringLiteral("Third"), QStringLiteral("k"), QStringLiteral("v"));
  EXPECT_EQ(file.toBytes(),
            QByteArray("; a deployer's note\n[URL%20Info]\nURIDirectory_URL=https://dir/x?a=1&b=2\n"
                       "enrolurl_v1=new\nurlcheckdays_v1=7\n\n[Other]\nkept=1\n\n[Third]\nk=v\n"));
  // Setting a value in a broken file drops all it held, including the timeout line, and starts
  // again with this one key.
  PlainIni broken = PlainIni::fromBytes("[URL%20Info]\ntimeout=@Variant(\\0\\0\\0G)\nenrolurl_v1=old\n");
  broken.setValue(QStringLiteral("URL Info"), QStringLiteral("enrolurl_v1"), QStringLiteral("new"));
  EXPECT_EQ(broken.toBytes(), QByteArray("[URL%20Info]\nenrolurl_v1=new\n")) << "a broken file is replaced";
}

}  // namespace
}  // namespace vesk::plainini
