#include "network/BERErrorLog.h"

#include "network/BERErrorRecord.h"
#include "network/SystemFolders.h"

#include <platform/folders.h>
#include <platform/settings.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace vesk::enrolwise {
namespace {

const QLatin1String kLogFileName("EWBERReport.log");
constexpr char kEndOfLine[] = "\r\n";

QMutex& logMutex() {
  static QMutex mutex;
  return mutex;
}

/// How long an append waits for another of the user's processes to finish its own.
constexpr std::chrono::milliseconds kLockLimit(1000);
/// Records that waited in vain, by log path: written before the next record there.
constexpr int kMostRecordsKept = 64;
QHash<QString, QList<QByteArray>>& recordsKept() {
  static QHash<QString, QList<QByteArray>> kept;
  return kept;
}

/// Keeps the lines of a record whose log was busy; says so, and says so when
/// the oldest has to go to make room.
void keepForLater(const QString& path, const QByteArray& lines) {
  QList<QByteArray>& kept = recordsKept()[path];
  if (kept.size() >= kMostRecordsKept) {
    kept.removeFirst();
    qWarning("Enrolwise: the error-report log %s stayed busy; its oldest waiting report is dropped",
             qUtf8Printable(path));
  }
  kept.append(lines);
  qWarning("Enrolwise: the error-report log %s is busy; the report is written with the next one",
           qUtf8Printable(path));
}

QString reportNamespace() {
  return QStringLiteral("http://%1/schemas/Technical/BackofficeErrorReportingV1.0")
      .arg(QString::fromStdString(platform::setting(platform::Setting::REPORT_NAMESPACE_HOST)));
}

/// Appends one line: `tabs` tab characters, `text`, CR LF.
void addLine(QByteArray& into, int tabs, const QString& text) {
  into.append(QByteArray(tabs, '\t'));
  into.append(text.toUtf8());
  into.append(kEndOfLine);
}

void addElement(QByteArray& into, int tabs, const char* name, const QString& value) {
  addLine(into, tabs,
          QStringLiteral("<ber:%1>%2</ber:%1>").arg(QLatin1String(name), CBERErrorLog::xmlEscaped(value)));
}

/// Writes all of `bytes` at the current position; false on any shortfall.
bool writeAll(QFile& file, const QByteArray& bytes) { return file.write(bytes) == bytes.size(); }

}  // namespace

QString CBERErrorLog::xmlEscaped(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      escaped += text.at(i);
      escaped += text.at(++i);
      continue;
    }
    switch (c) {
      case '&':
        escaped += QLatin1String("&amp;");
        continue;
      case '"':
        escaped += QLatin1String("&quot;");
        continue;
      case '\'':
        escaped += QLatin1String("&apos;");
        continue;
      case '<':
        escaped += QLatin1String("&lt;");
        continue;
      case '>':
        escaped += QLatin1String("&gt;");
        continue;
      // Kept, but not as line breaks: each element stays on its line.
      case '\n':
        escaped += QLatin1String("&#10;");
        continue;
      case '\r':
        escaped += QLatin1String("&#13;");
        continue;
      default:
        break;
    }
    // Characters XML 1.0 does not allow, not even as references, are dropped:
    // one would make the whole log unreadable.
    const bool allowed = c == '\t' || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD);
    if (allowed) escaped += text.at(i);
  }
  return escaped;
}

QByteArray CBERErrorLog::header() {
  const QString space = reportNamespace();
  QByteArray bytes;
  addLine(bytes, 0, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  addLine(bytes, 0,
          QStringLiteral("<ber:BERReports xsi:schemaLocation=\"%1 BackofficeErrorReporting-1.0.xsd\" "
                         "xmlns:ber=\"%1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">")
              .arg(space));
  return bytes;
}

QByteArray CBERErrorLog::closingLine() { return QByteArrayLiteral("</ber:BERReports>\r\n"); }

QByteArray CBERErrorLog::recordLines(const CBERErrorRecord& record, const QDateTime& timestamp) {
  QByteArray bytes;
  addLine(bytes, 1, QStringLiteral("<ber:BERReport>"));
  addElement(bytes, 2, "ReportTimestamp", timestamp.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
  if (!record.productLine().isEmpty()) {
    addLine(bytes, 2, QStringLiteral("<ber:ProductInfoType>"));
    addElement(bytes, 3, "ProductLine", record.productLine());
    addElement(bytes, 3, "Release", record.release());
    addElement(bytes, 3, "Module", QStringLiteral("Enrol Wise"));
    addElement(bytes, 3, "Language", record.language());
    addLine(bytes, 2, QStringLiteral("</ber:ProductInfoType>"));
  }
  if (!record.serverUrl().isEmpty()) {
    addLine(bytes, 2, QStringLiteral("<ber:ErrorInfoType>"));
    addElement(bytes, 3, "ServerURL", record.serverUrl());
    addElement(bytes, 3, "ErrorCode", record.errorCode());
    addElement(bytes, 3, "ErrorMessage", record.errorMessage());
    addLine(bytes, 2, QStringLiteral("</ber:ErrorInfoType>"));
  }
  if (!record.propertyName().isEmpty()) {
    addLine(bytes, 2, QStringLiteral("<ber:PropertyInfoType>"));
    addLine(bytes, 3, QStringLiteral("<ber:Property>"));
    addElement(bytes, 4, "Name", record.propertyName());
    addElement(bytes, 4, "Value", record.propertyValue());
    addLine(bytes, 3, QStringLiteral("</ber:Property>"));
    addLine(bytes, 2, QStringLiteral("</ber:PropertyInfoType>"));
  }
  addLine(bytes, 1, QStringLiteral("</ber:BERReport>"));
  return bytes;
}

QString CBERErrorLog::errorReportFolder() {
  static const QString folder = [] {
    const QString system = systemSettingsFolder();
    const QString chosen = QDir(system).exists() ? QDir(system).absolutePath() : QDir::currentPath();
    return withTrailingSeparator(QDir::toNativeSeparators(chosen));
  }();
  return folder;
}

int CBERErrorLog::appendErrorReport(const CBERErrorRecord& record) {
  return appendErrorReportTo(errorReportFolder() + kLogFileName, record, QDateTime::currentDateTime());
}

int CBERErrorLog::appendErrorReportTo(const QString& path, const CBERErrorRecord& record,
                                      const QDateTime& timestamp) {
  const QByteArray thisRecord = recordLines(record, timestamp);
  QMutexLocker inProcess(&logMutex());
  // Only the user's own file is appended to: never through a link someone
  // planted at the path, never to a file others could have prepared.
  const int fd =
      platform::openOwnFile(QFile::encodeName(path).toStdString(), platform::OwnFileAccess::ReadWrite, 0600);
  if (fd < 0) {
    qWarning("Enrolwise: an error report is not written: %s cannot be opened as the user's own file",
             qUtf8Printable(path));
    return NotWritten;
  }
  // The user's other processes append to the same file. The lock is the
  // file's own, which only those who may open it can hold: nobody else can
  // stall or silence the log.
  if (!platform::lockOwnFile(fd, kLockLimit)) {
    platform::closeOwnFile(fd);
    keepForLater(path, thisRecord);
    return NotWritten;
  }
  QByteArray lines;
  const QList<QByteArray> waiting = recordsKept().take(path);
  for (const QByteArray& earlier : waiting) lines += earlier;
  lines += thisRecord + closingLine();
  QFile file;
  // Unbuffered: a write the disk refuses fails at once, and no buffered rest
  // is added to the file later, after the roll-back.
  if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    platform::closeOwnFile(fd);
    recordsKept()[path] = waiting;
    return NotWritten;
  }
  const qint64 size = file.size();
  const QByteArray closing = closingLine();
  QByteArray bytes;
  qint64 position = size;
  if (size == 0) {
    bytes = header() + lines;
  } else {
    file.seek(size - qMin<qint64>(size, closing.size()));
    const QByteArray tail = file.read(closing.size());
    if (tail == closing) {
      position = size - closing.size();
    } else if (!tail.endsWith('\n')) {
      // An ending we did not write: keep every byte of it and start a new line.
      bytes = kEndOfLine;
    }
    bytes += lines;
  }
  const bool written = file.seek(position) && writeAll(file, bytes) && file.flush();
  if (!written) {
    // Back to the file as it was, so that no half record stays behind.
    file.resize(size);
    if (position != size) {
      file.seek(position);
      writeAll(file, closing);
    }
    file.flush();
  }
  file.close();
  if (!written) {
    // Waiting records stay waiting; this one failed, and its caller hears so.
    if (!waiting.isEmpty()) recordsKept()[path] = waiting;
    qWarning("Enrolwise: an error report is not written: %s cannot be written", qUtf8Printable(path));
  }
  return written ? Written : NotWritten;
}

}  // namespace vesk::enrolwise
