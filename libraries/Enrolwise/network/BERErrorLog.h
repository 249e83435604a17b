#pragma once
// The XML error-report log "EWBERReport.log": records are appended in place,
// the file always ends with the closing line of its root element.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

namespace vesk::enrolwise {

class CBERErrorRecord;

class CBERErrorLog : public QObject {
  Q_OBJECT

 public:
  enum Result { Written = 0, NotWritten = 1 };

  /// Appends `record` to the log in the error-report folder. Thread-safe, and
  /// safe against other processes appending at the same time: the open file's
  /// own lock, which only those who may open the file can take, waited for at
  /// most a second. A new log is made readable and writable by the user alone;
  /// an existing one is appended to only when it is the user's (or root's) own
  /// regular file with one link that group and others cannot write, never
  /// through a symbolic link. Returns Written, or NotWritten when the file is
  /// refused, cannot be opened, locked or written completely; a failed append
  /// leaves the file as it was and says so on the Qt warning stream. A record
  /// whose log stayed locked is kept (up to 64 per log) and written ahead of
  /// the next record that gets the lock.
  static int appendErrorReport(const CBERErrorRecord& record);

  /// The log's folder with a trailing separator: the system-wide settings
  /// folder when it exists, else the current folder. Computed once.
  static QString errorReportFolder();

  /// Appends to the log at `path` (the work of appendErrorReport).
  static int appendErrorReportTo(const QString& path, const CBERErrorRecord& record,
                                 const QDateTime& timestamp);

  // The file format, as plain functions.

  /// A value as element text: "&", quote, apostrophe, "<" and ">" as XML
  /// entities, line feed and carriage return as character references, and
  /// every character XML 1.0 does not allow (other control characters, lone
  /// surrogates, U+FFFE, U+FFFF) dropped.
  static QString xmlEscaped(const QString& text);
  /// Declaration line and root start tag, each ended by CR LF.
  static QByteArray header();
  /// The root's end tag and CR LF: the 19 bytes every complete log ends with.
  static QByteArray closingLine();
  /// The lines of one BERReport element, UTF-8, each ended by CR LF.
  static QByteArray recordLines(const CBERErrorRecord& record, const QDateTime& timestamp);
};

}  // namespace vesk::enrolwise
