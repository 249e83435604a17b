#include "proxy_dialog_texts.h"

#include <map>

namespace meterly {

namespace {

const std::map<std::string_view, ProxyDialogTexts>& table() {
  static const std::map<std::string_view, ProxyDialogTexts> texts = {
      {"en_US", {u"Connect to ", u"User Name:", u"Password:", u"OK", u"Cancel"}},
      {"zh_CN", {u"连接到 ", u"用户名：", u"密码：", u"确定", u"取消"}},
      {"cs_CZ", {u"Připojit se ", u"Uživatelské jméno:", u"Heslo:", u"OK", u"Storno"}},
      {"de_DE", {u"Verbinden mit ", u"Benutzername:", u"Kennwort:", u"OK", u"Abbrechen"}},
      {"es_ES", {u"Conectar con ", u"Nombre de usuario:", u"Contraseña:", u"Aceptar", u"Cancelar"}},
      {"fr_FR", {u"Se connecter à ", u"Nom d'utilisateur:", u"Mot de passe:", u"OK", u"Annuler"}},
      {"hu_HU", {u"Kapcsolódás ide ", u"Felhasználónév:", u"Jelszó:", u"OK", u"Mégse"}},
      {"it_IT", {u"Connetti a ", u"Nome utente:", u"Password:", u"OK", u"Annulla"}},
      {"ja_JP", {u"接続先 ", u"ユーザ名:", u"パスワード:", u"OK", u"キャンセル"}},
      {"ko_KR", {u"연결 대상 ", u"사용자 이름:", u"암호:", u"확인", u"취소"}},
      {"pl_PL", {u"Połącz z ", u"Nazwa użytkownika:", u"Hasło:", u"OK", u"Anuluj"}},
      {"pt_BR", {u"Conectar com ", u"Nome de usuário:", u"Senha:", u"OK", u"Cancelar"}},
      {"pt_PT", {u"Ligar a ", u"Nome de utilizador:", u"Palavra-passe:", u"OK", u"Cancelar"}},
      {"ru_RU", {u"Подключиться ", u"Имя:", u"Пароль:", u"OK", u"Отмена"}},
      {"zh_TW", {u"連線到 ", u"使用者名稱:", u"密碼:", u"確定", u"取消"}},
  };
  return texts;
}

}  // namespace

const ProxyDialogTexts& proxyDialogTexts(std::string_view locale) {
  const auto& texts = table();
  auto found = texts.find(locale);
  return found != texts.end() ? found->second : texts.at("en_US");
}

std::u16string proxyDialogCaption(const ProxyDialogTexts& texts, std::u16string_view proxy) {
  // "%s %s" of a text that ends with a blank: two blanks before the proxy.
  return texts.connectTo + u" " + std::u16string(proxy);
}

}  // namespace meterly
