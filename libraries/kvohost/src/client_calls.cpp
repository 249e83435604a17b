// Calls with which code inside the host asks its own dialog host for a dialog.
#include <kvohost/kvohost.h>

#include <kvobase/dictionary.h>
#include <kvopipe/session.h>

namespace {

/// Sends `request` to this process's server and waits for its "selected_button".
int exchange(KVOPipePacket* request, KVODictionary* extra) {
  if (extra) request->updateAttributes(extra);
  auto session = KVORef<KVOPipeSession>::adopt(KVOPipeInternalConduit::connect());
  if (!session) return -1;
  auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
  if (!session->send(request, response.get())) return -1;
  return static_cast<int>(response->attributeAsLong(QStringLiteral("selected_button"), -1));
}

KVORef<KVOPipePacket> request(const char* code) {
  return KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QString::fromLatin1(code), nullptr, 0));
}

/// The request of the license dialogs: texts of the chosen dictionary may
/// refer to these attributes.
KVORef<KVOPipePacket> licenseRequest(const QString& selector, const QString& locale,
                                     const QString& licenseName, const QString& errorCode,
                                     const QString& message) {
  auto packet = request("vesk.ErrorDialog");
  packet->setAttribute(QStringLiteral("selector"), selector);
  packet->setAttribute(QStringLiteral("locale"), locale);
  packet->setAttribute(QStringLiteral("license_name"), licenseName);
  packet->setAttribute(QStringLiteral("error_code"), errorCode);
  packet->setAttribute(QStringLiteral("message"), message);
  return packet;
}

}  // namespace

int kvoMessageBox(const QString& title, const QString& caption, long icon, const QString& button0,
                  long result0, const QString& button1, long result1, const QString& button2, long result2,
                  const QString& button3, long result3, KVODictionary* extra) {
  auto packet = request("kvo.MessageBox");
  packet->setAttribute(QStringLiteral("title"), title, false);
  packet->setAttribute(QStringLiteral("icon"), icon);
  packet->setAttribute(QStringLiteral("caption"), caption);
  packet->setAttribute(QStringLiteral("button_0"), button0);
  packet->setAttribute(QStringLiteral("button_1"), button1);
  packet->setAttribute(QStringLiteral("button_2"), button2);
  packet->setAttribute(QStringLiteral("button_3"), button3);
  packet->setAttribute(QStringLiteral("button_0_result"), result0);
  packet->setAttribute(QStringLiteral("button_1_result"), result1);
  packet->setAttribute(QStringLiteral("button_2_result"), result2);
  packet->setAttribute(QStringLiteral("button_3_result"), result3);
  return exchange(packet.get(), extra);
}

int kvoErrorDialog(const QString& title, const QString& caption, const QString& detail, long icon,
                   const QString& selector, const QString& locale, KVODictionary* extra) {
  auto packet = request("vesk.ErrorDialog");
  packet->setAttribute(QStringLiteral("title"), title);
  packet->setAttribute(QStringLiteral("caption"), caption);
  packet->setAttribute(QStringLiteral("detail"), detail);
  packet->setAttribute(QStringLiteral("selector"), selector);
  packet->setAttribute(QStringLiteral("locale"), locale);
  if (icon != 0) packet->setAttribute(QStringLiteral("icon"), icon);
  return exchange(packet.get(), extra);
}

int veskErrorDialog(const QString& selector, const QString& licenseName, long numDays,
                    const QString& errorCode, const QString& message, const QString& locale,
                    KVODictionary* extra) {
  auto packet = licenseRequest(selector, locale, licenseName, errorCode, message);
  packet->setAttribute(QStringLiteral("num_days"), numDays);
  return exchange(packet.get(), extra);
}

int veskChoiceDialog(const QString& selector, const QString& licenseName, const QString& errorCode,
                     const QString& message, const QString& locale, KVODictionary* extra) {
  // A choice dialog is the error dialog with a choice dictionary as selector.
  return exchange(licenseRequest(selector, locale, licenseName, errorCode, message).get(), extra);
}

int veskOptionalMessageDialog(const QString& selector, const QString& showContext, const QString& locale,
                              KVODictionary* extra) {
  auto packet = request("vesk.OptionalMessageDialog");
  packet->setAttribute(QStringLiteral("selector"), selector);
  packet->setAttribute(QStringLiteral("locale"), locale);
  packet->setAttribute(QStringLiteral("show_context"), showContext);
  return exchange(packet.get(), extra);
}
