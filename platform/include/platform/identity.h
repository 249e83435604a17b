#pragma once
// Who runs this process, on which machine.
//
// Every call reads the system afresh (nothing is cached), is thread-safe,
// does not throw and blocks only for local file and database reads. A value
// that cannot be read is empty (or 0 / -1 as stated).

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::platform {

/// The login name of the process's real user from the password database;
/// $USER / $LOGNAME when the database has no entry.
std::string loginName();

/// The user's full name: the first comma-separated field of the password
/// database's comment (GECOS) field; empty when none.
std::string userFullName();

/// The computer's host name (uname's node name), without a domain part.
std::string computerName();

/// The machine's DNS domain: the part after the first "." of the host's fully
/// qualified name (not "localdomain" or "local"), else the NIS domain name;
/// empty when there is none
/// ("(none)" counts as none). A host name without a "." is qualified through
/// /etc/hosts only; no name server is asked.
std::string domainName();

/// Pure part of domainName(): the domain from a qualified host name and a NIS
/// domain name, in that order of preference.
std::string domainFrom(std::string_view qualifiedHostName, std::string_view nisDomain);

/// Pure part of domainName(): the qualified name /etc/hosts gives `host` (the
/// canonical name of the first line naming it, when that has a "."), else `host`.
std::string qualifiedNameFromHosts(std::string_view hostsText, std::string_view host);

/// The domain-qualified user name: the domain (or, without one, the computer
/// name), a backslash, the login name, e.g. "corp.example\alice".
std::string qualifiedUserName();

/// This installation's id: the 32 hexadecimal digits of /etc/machine-id
/// (or /var/lib/dbus/machine-id); empty when neither is readable.
std::string installationId();

/// 32 bits of the root file system's id (statvfs's f_fsid); 0 when unknown.
std::uint32_t systemVolumeSerial();

/// The calling process's id.
long processId();

/// The parent process id of process `pid` (from /proc/<pid>/stat); -1 when the
/// process does not exist or cannot be read.
long parentProcessId(long pid);

/// Pure part of parentProcessId(): the parent id in the text of a
/// /proc/<pid>/stat file, whose command name may hold blanks and parentheses.
long parentProcessIdFromStat(std::string_view statText);

}  // namespace vesk::platform
