#pragma once
// The proxy credential form and the credentials kept for the process.

#include <QString>

class QWidget;

namespace vesk::enrolwise {

struct EnteredCredentials {
  bool accepted = false;  ///< the user pressed OK
  QString userName;
  QString password;
};

/// Shows the form `ProxyUserCrendential` modally, titled "Connect to
/// <host>:<port>", its server label showing `host`, both fields empty. Blocks
/// in a nested event loop until the user answers. Answers "not accepted" at
/// once when the process has no widget application or this is not its thread.
EnteredCredentials promptForProxyCredentials(QWidget* parent, const QString& host, const QString& port);

/// The proxy credentials kept after a reachability test that went through a
/// proxy; the embedded browser offers them to pages whose proxy asks. Memory
/// only, never written anywhere. UI thread only.
QString proxyUserName();
QString proxyPassword();
void keepProxyCredentials(const QString& userName, const QString& password);

}  // namespace vesk::enrolwise
