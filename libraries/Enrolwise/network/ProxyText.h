#pragma once
// Reading a proxy out of the texts a proxy configuration holds: a server
// value ("host:port", a per-scheme list "http=a:1;https=b:2", a list of
// proxies "a:1;b:2") or the answer of a proxy script. Plain functions of
// their input.

#include <QString>

namespace vesk::enrolwise {

/// The one proxy entry of `text` that serves HTTP: of a per-scheme list
/// (entries "scheme=server") the "http=" server, else the "https=" one, else
/// none (an empty text); of a list of proxies separated by ";" or blanks the
/// first; otherwise the trimmed text itself.
QString selectProxyEntry(const QString& text);

struct ProxyHostPort {
  bool found = false;  ///< a host was read
  QString host;
  int port = 0;
};

/// The start-up reading's rule: `entry` split at ":" keeping empty parts; one
/// part is a host on port 80; two parts are host and port (port 0 when the
/// second part is not a number); more parts are an IPv6 literal, with a port
/// only after a final "]:". Empty `entry`, or a port above 65535: nothing found.
ProxyHostPort startupHostAndPort(const QString& entry);

/// The wizard's rule: `entry` split at ":" dropping empty parts; exactly two
/// parts are host and port (port 0 when the second is not a number); anything
/// else, and a port above 65535, is nothing found.
ProxyHostPort wizardHostAndPort(const QString& entry);

}  // namespace vesk::enrolwise
