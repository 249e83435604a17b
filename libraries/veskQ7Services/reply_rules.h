#pragma once
// How the sign-in reads the account service's replies, as plain functions.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <veskQ7Services/veskQ7Services.h>
#include <xmlshape/xml_shape.h>

namespace vesk::q7 {

/// Reads a form-encoded problem reply into `map` (cleared first): every
/// "&"-separated part split at "=", name and value trimmed. False when a part
/// has fewer than two pieces, or when nothing was read.
bool parseReplyPairs(const QByteArray& body, QMap<QString, QString>& map);

/// The error a reply holding "xoauth_problem" stands for: 12 for the problem
/// "message_expired" and for "system_error" with the additional information
/// "timestamp_mismatch", else 5 (also when the pairs cannot be read).
veskQ7ServicesError problemCode(const QByteArray& body);

/// The value of "xoauth_problem" in a readable problem reply (see
/// parseReplyPairs()); "(unreadable)" otherwise. Safe for the log: only the
/// problem's name, never the other values of the reply.
QString problemName(const QByteArray& body);

/// The reply's pairs as they stand: split at "&", each part at "="; the bytes
/// are not decoded or trimmed. A part without "=" gives no pair.
QList<QPair<QByteArray, QByteArray>> rawReplyPairs(const QByteArray& body);

/// Whether a user record has the shape of one (size, nesting, elements,
/// attributes), checked before any parser reads it.
vesk::xml::ShapeVerdict userRecordShape(const QByteArray& body);

/// The text of the first "OrduGuid" element of a user record, trimmed; empty
/// when there is none, the record is not well-formed XML or it does not have
/// the shape of one (userRecordShape()).
QString orduGuid(const QByteArray& body);

/// The debug text for an OAuth layer error code.
const char* oauthErrorText(int code);

}  // namespace vesk::q7
