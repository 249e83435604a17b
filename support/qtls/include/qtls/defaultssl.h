#pragma once

namespace vesk::qtls {

enum class DebugLines { Write, Silent };

/// Makes every TLS connection that Qt's network classes open in this process
/// offer only secure protocol versions: a default configuration asking for
/// SSL 2, SSL 3 or an unknown protocol is replaced by one asking for
/// QSsl::SecureProtocols; any other protocol is left alone, and the peer
/// verification mode is never changed. With DebugLines::Write the current
/// (and, after a change, the updated) values go to the Qt debug stream.
///
/// Changes a process-wide default: call it on the UI thread before the first
/// TLS connection. A second call finds a secure protocol and changes nothing.
void configureDefaultSsl(DebugLines lines = DebugLines::Write);

}  // namespace vesk::qtls
