#include "select_tables.h"

// A translatable text: translation context, source text, text id (the
// comment of its entry in translations/kvohost_*.ts).
#define TR(context, text, id) #context, text, #id
#define PLAIN(text) nullptr, text, nullptr

namespace kvohost {
namespace {

const char* const kErrorDialogBase[] = {"ErrorDialogBase",
                                        nullptr,
                                        "button_count",
                                        PLAIN("0"),
                                        "enable_toggle",
                                        PLAIN("False"),
                                        "enable_description",
                                        PLAIN("True"),
                                        "enable_title",
                                        PLAIN("True"),
                                        "enable_close",
                                        PLAIN("True"),
                                        "close_title",
                                        TR(KVOVeskQtFacility, "Close", IDS_KVOERRDLGCLOSE),
                                        "button1_result",
                                        PLAIN("selectionNone"),
                                        "button2_result",
                                        PLAIN("selectionNone"),
                                        "button3_result",
                                        PLAIN("selectionNone"),
                                        "enable_button1",
                                        PLAIN("True"),
                                        "enable_button2",
                                        PLAIN("True"),
                                        "enable_button3",
                                        PLAIN("True"),
                                        "icon",
                                        PLAIN("1"),
                                        nullptr,
                                        nullptr};

const char* const kPrivacyPolicyConsent[] = {
    "PrivacyPolicyConsent",
    nullptr,
    "caption",
    TR(KVOVeskQtFacility, "Privacy Statement", IDS_KVOACBDLGCAPTION),
    "message_title_text",
    TR(KVOVeskQtFacility, "Tarnwick Privacy Statement", IDS_KVOACBPRIVDLGPRIVACYTITLE),
    "message_text",
    TR(KVOVeskQtFacility,
       "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\"> p { white-space: "
       "pre-wrap; } "
       "a {color:#6BB1FF;}</style></head><body><p>Tarnwick respects your privacy. We collect only the "
       "information "
       "that the product needs to work for you, and we keep it safe.</p><p>By clicking \"I Agree\", you "
       "acknowledge that you have had the opportunity to read the <a href=\"%{privacy_link}\">Tarnwick "
       "Privacy "
       "Statement</a>, and you understand that your personal information will be used as that statement "
       "describes.</p></body></html>",
       IDS_KVOACBPRIVDLGPRIVACYDESC),
    "local_policy_link",
    PLAIN("PrivacyPolicy.html"),
    "icr_caption",
    TR(KVOVeskQtFacility, "Internet Connection Required", IDS_KVOACBICRDLG_CAPTION),
    "icr_detail",
    TR(KVOVeskQtFacility,
       "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">p { white-space: "
       "pre-wrap; "
       "}</style></head><body><p>An Internet connection was not detected. To view the %1, connect to the "
       "Internet and try again or visit <span style=\"color: blue;\" >%2</span>.</p></body></html>",
       IDS_KVOACBICRDLG_DETAIL),
    "icr_policy_type_privacy",
    TR(KVOVeskQtFacility, "Tarnwick privacy policy", IDS_KVOACBICRDLG_POLTYPE_PRIVACY),
    "icr_policy_type_export_compliance",
    TR(KVOVeskQtFacility, "Tarnwick export compliance policy", IDS_KVOACBICRDLG_POLTYPE_EXPCOMPLIANCE),
    "icr_close_tooltip",
    TR(KVOVeskQtFacility, "Close", IDS_KVOACBICRDLGCLOSETT),
    "icr_close_icon",
    PLAIN("10"),
    "icr_icon",
    PLAIN("9"),
    nullptr,
    nullptr};

const char* const kChoiceDialogBase[] = {"ChoiceDialogBase",
                                         nullptr,
                                         "button_count",
                                         PLAIN("2"),
                                         "enable_toggle",
                                         PLAIN("False"),
                                         "enable_description",
                                         PLAIN("False"),
                                         "enable_title",
                                         PLAIN("True"),
                                         "enable_close",
                                         PLAIN("True"),
                                         "close_title",
                                         TR(KVOVeskQtFacility, "Close", IDS_KVOCDBDLGCLOSETITLE),
                                         "button1_result",
                                         PLAIN("selectionNone"),
                                         "button1_description",
                                         PLAIN(""),
                                         "button2_result",
                                         PLAIN("selectionNone"),
                                         "button2_description",
                                         PLAIN(""),
                                         "button3_result",
                                         PLAIN("selectionNone"),
                                         "button3_description",
                                         PLAIN(""),
                                         "icon",
                                         PLAIN("1"),
                                         nullptr,
                                         nullptr};

const char* const kOptionalMessageDialogBase[] = {"OptionalMessageDialogBase",
                                                  nullptr,
                                                  "settings_org",
                                                  PLAIN("Tarnwick"),
                                                  "settings_app",
                                                  PLAIN("KVO"),
                                                  "settings_path",
                                                  PLAIN("%{show_context}"),
                                                  "show_context",
                                                  PLAIN("global"),
                                                  "close_title",
                                                  TR(KVOVeskQtFacility, "Close", IDS_KVOOMBDLGCLOSETITLE),
                                                  nullptr,
                                                  nullptr};

const char* const kMessageBox[] = {"MessageBox",
                                   nullptr,
                                   "caption",
                                   TR(KVOQtFacility, "Quillmark Console", IDS_KVOMBXDLGCAPTION),
                                   "focus_button_index",
                                   PLAIN("0"),
                                   "button_0",
                                   PLAIN("OK"),
                                   "button_0_result",
                                   PLAIN("selectionOK"),
                                   "button_1",
                                   PLAIN(""),
                                   "button_2",
                                   PLAIN(""),
                                   "button_3",
                                   PLAIN(""),
                                   nullptr,
                                   nullptr};

const char* const kErrors[] = {
    "KVOErrorBase", nullptr, "icon",
    PLAIN("1"),     nullptr, "SystemStartupError",
    "KVOErrorBase", "title", TR(KVOQtFacility, "Unknown Error", IDS_KVOSTEDLGTITLE),
    nullptr,        nullptr};

}  // namespace

const char* const* const kVeskSelectTables[] = {kErrorDialogBase, kPrivacyPolicyConsent, kChoiceDialogBase,
                                                kOptionalMessageDialogBase, nullptr};
const char* const* const kKvoSelectTables[] = {kMessageBox, kErrors, nullptr};

}  // namespace kvohost
