#pragma once
// The text of a configuration file, apart from its file: parsing it through
// the guards of outside XML, the default file, and writing changes onto it.
// Plain functions of their input; thread-safe.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/UTUtilities.h"

class TiXmlDocument;

namespace meterly {

/// The document exactly as TinyXML prints it into a file; empty on failure.
std::string PrintXmlDocument(const TiXmlDocument& document);

/// File name and root element of each file type.
const char16_t* ConfigFileName(int type);
const char* ConfigRootElement(int type);

/// The keys of a file's plain XML text: every child element of the root with
/// an attribute gives name -> first attribute's value (of two of one name the
/// later wins, or the first with `firstWins`). Nothing when the text has no
/// root element or is past the guards of outside XML (size, elements,
/// attributes; see UTXmlGuard.h). `version` receives the root's "version"
/// attribute (empty without one).
std::optional<std::map<WideString, WideString>> ParseConfigText(std::string_view xml,
                                                                WideString* version = nullptr,
                                                                bool firstWins = false);
/// Whether `xml` reads back with root version `version` and every change,
/// whichever of two same-named elements a reader takes.
bool HoldsChanges(std::string_view xml, WideView version, const std::map<WideString, WideString>& changes);
/// A default file of `type`: the declaration, the root with "version", one
/// element per key of the type with its default. Lines end in CR LF.
std::string DefaultConfigText(int type, WideView version);
/// `xml` (a file's current text, possibly empty or broken) with `changes`
/// written onto it and the root's "version" set; a text without a root starts
/// from the default file. A text that would hide a change is written anew from
/// the values it gives. Empty when the result does not read back with every
/// change (a change past the guards, say). Lines end in CR LF.
std::string MergeConfigText(std::string_view xml, int type, WideView version,
                            const std::map<WideString, WideString>& changes);

}  // namespace meterly
