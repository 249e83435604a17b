#include "config/UTConfigText.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>

#include "UTXmlGuard.h"
#include "config/UTConfigCommon.h"

namespace meterly {

namespace {

/// A configuration file holds a few dozen short keys, each an element with
/// one attribute directly below the root: two levels. Four leave room for a
/// stray element written by hand, and need little stack of any thread.
constexpr XmlLimits kConfigXmlLimits{256 * 1024, 4, 1024, 256};

/// False for a text the guards refuse; `document` then stays empty.
bool ParseConfigDocument(std::string_view xml, TiXmlDocument& document) {
  return ParseGuardedXml(xml, kConfigXmlLimits, document) == XmlGuardResult::Parsed;
}

/// A name that prints and reads back as the element's name.
bool IsPlainElementName(WideView name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    const bool digit = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    if (!letter && !(i > 0 && digit)) return false;
  }
  return true;
}

/// Sets the root's version and writes `changes` onto `document`: onto every
/// element of a key's name, so that the first and the last agree, or onto a
/// new element of that name.
void WriteChanges(TiXmlDocument& document, WideView version,
                  const std::map<WideString, WideString>& changes) {
  TiXmlElement* root = document.RootElement();
  root->SetAttribute("version", ToUtf8(version));
  for (const auto& [key, value] : changes) {
    const std::string name = ToUtf8(key);
    const std::string text = ToUtf8(value);
    bool found = false;
    for (TiXmlElement* e = root->FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
      found = true;
      if (TiXmlAttribute* first = e->FirstAttribute())
        first->SetValue(text);
      else
        e->SetAttribute("value", text);
    }
    if (!found) {
      TiXmlElement added(name);
      added.SetAttribute("value", text);
      root->InsertEndChild(added);
    }
  }
}

std::string PrintDocument(const TiXmlDocument& document, bool crlf) {
  std::string text = PrintXmlDocument(document);
  if (!crlf) return text;
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void AddDefaultKeys(TiXmlElement& root, int type) {
  for (const auto& [name, key] : ConfigKeyTable()) {
    if (key.fileNumber != type) continue;
    TiXmlElement element(ToUtf8(name));
    element.SetAttribute("value", ToUtf8(key.defaultValue));
    root.InsertEndChild(element);
  }
}

TiXmlDocument DefaultDocument(int type, WideView version) {
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement root(ConfigRootElement(type));
  root.SetAttribute("version", ToUtf8(version));
  AddDefaultKeys(root, type);
  document.InsertEndChild(root);
  return document;
}

}  // namespace

std::string PrintXmlDocument(const TiXmlDocument& document) {
  // Printed into memory: the file printer's layout without touching a disk.
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  if (!stream) return {};
  document.Print(stream);
  std::fclose(stream);
  std::string text(buffer ? buffer : "", size);
  std::free(buffer);
  return text;
}

const char16_t* ConfigFileName(int type) {
  switch (type) {
    case UT_FILE_MACHINE:
      return u"ProdInd_UserInd.cur";
    case UT_FILE_USER:
      return u"ProdInd_UserDep.cur";
    default:
      return u"ProdDep_UserDep.cur";
  }
}

const char* ConfigRootElement(int type) {
  switch (type) {
    case UT_FILE_MACHINE:
      return "PROD_IND_USER_IND";
    case UT_FILE_USER:
      return "PROD_IND_USER_DEP";
    default:
      return "PROD_DEP_USER_DEP";
  }
}

std::optional<std::map<WideString, WideString>> ParseConfigText(std::string_view xml, WideString* version,
                                                                bool firstWins) {
  TiXmlDocument document;
  if (!ParseConfigDocument(xml, document)) return std::nullopt;
  const TiXmlElement* root = document.RootElement();
  if (!root) return std::nullopt;
  if (version) {
    const char* attribute = root->Attribute("version");
    *version = attribute ? FromUtf8Lenient(attribute) : WideString();
  }
  std::map<WideString, WideString> values;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const TiXmlAttribute* first = e->FirstAttribute();
    if (!first) continue;
    WideString name = FromUtf8Lenient(e->ValueStr());
    WideString value = FromUtf8Lenient(first->ValueStr());
    if (firstWins)
      values.emplace(std::move(name), std::move(value));
    else
      values[std::move(name)] = std::move(value);
  }
  return values;
}

bool HoldsChanges(std::string_view xml, WideView version, const std::map<WideString, WideString>& changes) {
  WideString readVersion;
  auto last = ParseConfigText(xml, &readVersion);
  auto first = ParseConfigText(xml, nullptr, true);
  if (!last || !first || readVersion != version) return false;
  for (const auto& [key, value] : changes) {
    auto l = last->find(key), f = first->find(key);
    if (l == last->end() || l->second != value || f == first->end() || f->second != value) return false;
  }
  return true;
}

std::string DefaultConfigText(int type, WideView version) {
  return PrintDocument(DefaultDocument(type, version), true);
}

std::string MergeConfigText(std::string_view xml, int type, WideView version,
                            const std::map<WideString, WideString>& changes) {
  TiXmlDocument document;
  if (!ParseConfigDocument(xml, document) || !document.RootElement())
    document = DefaultDocument(type, version);
  WriteChanges(document, version, changes);
  std::string merged = PrintDocument(document, true);
  if (HoldsChanges(merged, version, changes)) return merged;
  // The text is damaged in a way that hides what was written onto it (a
  // declaration inside the root, say): the values it gives, written anew.
  TiXmlDocument rebuilt = DefaultDocument(type, version);
  std::map<WideString, WideString> kept;
  for (auto& [key, value] : ParseConfigText(xml).value_or(std::map<WideString, WideString>()))
    if (IsPlainElementName(key)) kept.emplace(key, value);
  WriteChanges(rebuilt, version, kept);
  WriteChanges(rebuilt, version, changes);
  merged = PrintDocument(rebuilt, true);
  return HoldsChanges(merged, version, changes) ? merged : std::string();
}

}  // namespace meterly
