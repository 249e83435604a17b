/*
 * Holds the built-in dialog values of both facilities as constant arrays and flattens them, on
 * first use, into the pointer layout that readSelectDictionaries walks. Each array of entries is
 * wrapped by dictionary(), laid out by table() and collected by tableList(); the two public
 * functions keep the results in function-local statics. Only pointers are passed along, so the
 * string literals, the tables and the lists all have to live as long as the program. A request's
 * dialog starts from these values, and all of them are texts, numbers and switches included.
 */
#include "select_tables.h"

#include <QtGlobal>

#include <cstddef>
#include <initializer_list>
#include <vector>

// Translatable values are marked with QT_TRANSLATE_NOOP3 (translation
// context, source text, text id), so that lupdate finds every one of them;
// the context written there is the one of the dictionary that holds them.

namespace kvohost {
namespace {

/// A value: a source text with its text id when it is translated, else a plain text.
struct Value {
  const char* text;
  // Null marks a plain text; table() then leaves out the translation context as well.
  const char* textId;
};

// Used for values that must read the same in each language, such as switches, numbers and
// selection names.
constexpr Value plain(const char* text) { return {text, nullptr}; }

// QT_TRANSLATE_NOOP3 expands to a braced pair of source text and text id, which initialises the
// Value directly. The context given to the macro is dropped at that point, which is why Dictionary
// carries it again.
struct Entry {
  const char* key;
  Value value;
};

struct Dictionary {
  const char* name;
  // Null when the dictionary has no parent.
  const char* parent;
  // Has to equal the context written in the macros of the entries, or the translator will not find
  // their texts.
  const char* context;  // of its translated values
  // Not owned: points at one of the constant arrays below.
  const Entry* entries;
  std::size_t count;
};

// Taking the array by reference lets the compiler deduce N, so the count follows when an entry is
// added or removed. A bare pointer would not compile here.
template <std::size_t N>
constexpr Dictionary dictionary(const char* name, const char* parent, const char* context,
                                const Entry (&entries)[N]) {
  return {name, parent, context, entries, N};
}

// lupdate reads the macro arguments as literals in the source, so the entries spell these names
// out instead of using the constants. Change both together.
constexpr char kVesk[] = "KVOVeskQtFacility";
constexpr char kKvo[] = "KVOQtFacility";

// With button_count "0", ErrorDialog hides all three buttons unless the request's values say
// otherwise. Switches are compared with the exact text "True", so "true" or "1" would count as
// off. Icon "1" stands for the error icon.
const Entry kErrorDialogBase[] = {
    {"button_count", plain("0")},
    {"enable_toggle", plain("False")},
    {"enable_description", plain("True")},
    {"enable_title", plain("True")},
    {"enable_close", plain("True")},
    {"close_title", QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "Close", "IDS_KVOERRDLGCLOSE")},
    {"button1_result", plain("selectionNone")},
    {"button2_result", plain("selectionNone")},
    {"button3_result", plain("selectionNone")},
    {"enable_button1", plain("True")},
    {"enable_button2", plain("True")},
    {"enable_button3", plain("True")},
    {"icon", plain("1")},
};

// The four policy addresses are deployment settings (the facility puts the
// configured ones in); these are their built-in values, which a catalogue
// may give another address in its language.
const Entry kPrivacyPolicyConsent[] = {
    {"caption", QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "Privacy Statement", "IDS_KVOACBDLGCAPTION")},
    {"message_title_text",
     QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "Tarnwick Privacy Statement", "IDS_KVOACBPRIVDLGPRIVACYTITLE")},
    {"message_text",
     QT_TRANSLATE_NOOP3(
         "KVOVeskQtFacility",
         "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\"> p { white-space: "
         "pre-wrap; } "
         "a {color:#6BB1FF;}</style></head><body><p>Tarnwick respects your privacy. We collect only the "
         "information "
         "that the product needs to work for you, and we keep it safe.</p><p>By clicking \"I Agree\", you "
         "acknowledge that you have had the opportunity to read the <a href=\"%{privacy_link}\">Tarnwick "
         "Privacy "
         "Statement</a>, and you understand that your personal information will be used as that statement "
         "describes.</p></body></html>",
         "IDS_KVOACBPRIVDLGPRIVACYDESC")},
    {"privacy_link",
     QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "https://www.vesk.invalid/privacy", "IDS_KVOACBDLGPRIVACYLINK")},
    {"export_compliance_link",
     QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "https://www.vesk.invalid/export-compliance",
                        "IDS_KVOACBDLGEXPCOMPLIANCELINK")},
    {"local_policy_link", plain("PrivacyPolicy.html")},
    {"icr_caption",
     QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "Internet Connection Required", "IDS_KVOACBICRDLG_CAPTION")},
    {"icr_detail",
     QT_TRANSLATE_NOOP3(
         "KVOVeskQtFacility",
         "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">p { white-space: "
         "pre-wrap; "
         "}</style></head><body><p>An Internet connection was not detected. To view the %1, connect to the "
         "Internet and try again or visit <span style=\"color: blue;\" >%2</span>.</p></body></html>",
         "IDS_KVOACBICRDLG_DETAIL")},
    {"icr_policy_type_privacy",
     QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "Tarnwick privacy policy", "IDS_KVOACBICRDLG_POLTYPE_PRIVACY")},
    {"icr_policy_link_privacy", QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "https://www.vesk.invalid/privacy",
                                                   "IDS_KVOACBICRDLG_POLLINK_PRIVACY")},
    {"icr_policy_type_export_compliance",
     QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "Tarnwick export compliance policy",
                        "IDS_KVOACBICRDLG_POLTYPE_EXPCOMPLIANCE")},
    {"icr_policy_link_export_compliance",
     QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "https://www.vesk.invalid/export-compliance",
                        "IDS_KVOACBICRDLG_POLLINK_EXPCOMPLIANCE")},
    {"icr_close_tooltip", QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "Close", "IDS_KVOACBICRDLGCLOSETT")},
    {"icr_close_icon", plain("10")},
    {"icr_icon", plain("9")},
};

// Two buttons are shown by default, so button3 is hidden. There are no enable_button entries here,
// and ErrorDialog treats a missing switch as a usable button; adding one with another text than
// "True" would change that.
const Entry kChoiceDialogBase[] = {
    {"button_count", plain("2")},
    {"enable_toggle", plain("False")},
    {"enable_description", plain("False")},
    {"enable_title", plain("True")},
    {"enable_close", plain("True")},
    {"close_title", QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "Close", "IDS_KVOCDBDLGCLOSETITLE")},
    {"button1_result", plain("selectionNone")},
    {"button1_description", plain("")},
    {"button2_result", plain("selectionNone")},
    {"button2_description", plain("")},
    {"button3_result", plain("selectionNone")},
    {"button3_description", plain("")},
    {"icon", plain("1")},
};

// settings_path is itself a placeholder: with the built-in show_context it expands to "global",
// and a different show_context changes the path with it.
const Entry kOptionalMessageDialogBase[] = {
    {"settings_org", plain("Tarnwick")},
    {"settings_app", plain("KVO")},
    {"settings_path", plain("%{show_context}")},
    {"show_context", plain("global")},
    {"close_title", QT_TRANSLATE_NOOP3("KVOVeskQtFacility", "Close", "IDS_KVOOMBDLGCLOSETITLE")},
};

// The keys are button_N here, with an underscore, unlike button1_result in the error and choice
// dictionaries. openMessageBox and answerButton build these names from the index, so the spelling
// must stay.
const Entry kMessageBox[] = {
    {"caption", QT_TRANSLATE_NOOP3("KVOQtFacility", "Quillmark Console", "IDS_KVOMBXDLGCAPTION")},
    {"focus_button_index", plain("0")},
    {"button_0", plain("OK")},
    {"button_0_result", plain("selectionOK")},
    {"button_1", plain("")},
    {"button_2", plain("")},
    {"button_3", plain("")},
};

// Holds what startup errors have in common; SystemStartupError names it as parent instead of
// repeating the icon.
const Entry kKVOErrorBase[] = {{"icon", plain("1")}};
const Entry kSystemStartupError[] = {
    {"title", QT_TRANSLATE_NOOP3("KVOQtFacility", "Unknown Error", "IDS_KVOSTEDLGTITLE")}};

/// One table in the layout the pipe library reads.
std::vector<const char*> table(std::initializer_list<Dictionary> dictionaries) {
  // For the two startup dictionaries this gives 15 pointers: "KVOErrorBase", null, "icon", null,
  // "1", null, null, then "SystemStartupError", "KVOErrorBase", "title", "KVOQtFacility", "Unknown
  // Error", "IDS_KVOSTEDLGTITLE", null, and a last null.
  std::vector<const char*> out;
  for (const Dictionary& d : dictionaries) {
    out.push_back(d.name);
    // A null parent does not end anything: the reader goes by position, so both slots are written
    // even when there is no parent.
    out.push_back(d.parent);
    for (std::size_t i = 0; i < d.count; ++i) {
      const Entry& entry = d.entries[i];
      // Four pointers per entry, in this order. A plain value has null for both context and text
      // id.
      out.insert(out.end(),
                 {entry.key, entry.value.textId ? d.context : nullptr, entry.value.text, entry.value.textId});
    }
    // Null in the place of a key ends the dictionary.
    out.push_back(nullptr);
  }
  // Null in the place of a dictionary name ends the table.
  out.push_back(nullptr);
  return out;
}

// Stores pointers into the vectors it is given, so the argument must outlive the result and must
// not be changed afterwards; a temporary would leave the list dangling.
std::vector<const char* const*> tableList(const std::vector<std::vector<const char*>>& tables) {
  std::vector<const char* const*> out;
  for (const auto& t : tables) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

const char* const* const* veskSelectTables() {
  // Built once, on the first call. The tables come before the list because the list points into
  // them, and both are static because callers receive bare pointers.
  static const std::vector<std::vector<const char*>> tables{
      table({dictionary("ErrorDialogBase", nullptr, kVesk, kErrorDialogBase)}),
      table({dictionary("PrivacyPolicyConsent", nullptr, kVesk, kPrivacyPolicyConsent)}),
      table({dictionary("ChoiceDialogBase", nullptr, kVesk, kChoiceDialogBase)}),
      table({dictionary("OptionalMessageDialogBase", nullptr, kVesk, kOptionalMessageDialogBase)})};
  static const std::vector<const char* const*> list = tableList(tables);
  return list.data();
}

const char* const* const* kvoSelectTables() {
  // The parent KVOErrorBase stands ahead of SystemStartupError in the same table, so a reader
  // going from front to back meets it first.
  static const std::vector<std::vector<const char*>> tables{
      table({dictionary("MessageBox", nullptr, kKvo, kMessageBox)}),
      table({dictionary("KVOErrorBase", nullptr, kKvo, kKVOErrorBase),
             dictionary("SystemStartupError", "KVOErrorBase", kKvo, kSystemStartupError)})};
  static const std::vector<const char* const*> list = tableList(tables);
  return list.data();
}

}  // namespace kvohost
