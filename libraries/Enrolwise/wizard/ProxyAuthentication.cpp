#include "wizard/ProxyAuthentication.h"

#include <QAuthenticator>
#include <QNetworkProxy>
#include <cstdlib>
#include <cstring>

#include "network/CredentialPrompt.h"

namespace vesk::enrolwise {

IEW::IEW() {
  mpClientSite = new (std::nothrow) EWClientSite(this);
  mpAuthenticate = new (std::nothrow) EWAuthenticate(this);
  mpServiceProvider = new (std::nothrow) EWServiceProvider(this);
}

IEW::~IEW() {
  delete mpServiceProvider;
  delete mpClientSite;
  delete mpAuthenticate;
}

long IEW::QueryInterface(InterfaceId riid, void** ppv) {
  if (!ppv) return E_INVALIDARG_;
  *ppv = nullptr;
  switch (riid) {
    case InterfaceId::Unknown:
      *ppv = static_cast<ISiteUnknown*>(this);
      break;
    case InterfaceId::ServiceProvider:
      *ppv = mpServiceProvider;
      break;
    case InterfaceId::ClientSite:
      *ppv = mpClientSite;
      break;
    case InterfaceId::Authenticate:
      *ppv = mpAuthenticate;
      break;
    case InterfaceId::Other:
      break;
  }
  if (!*ppv) return E_NOINTERFACE_;
  AddRef();
  return S_OK_;
}

unsigned long IEW::AddRef() { return static_cast<unsigned long>(++mRefCount); }

unsigned long IEW::Release() {
  if (--mRefCount == 0) {
    delete this;
    return 0;
  }
  return static_cast<unsigned long>(mRefCount);
}

IEW* IEW::instance() {
  // Never released: the object lives as long as the process.
  static IEW* const object = new IEW;
  return object;
}

long EWClientSite::QueryInterface(InterfaceId riid, void** ppv) { return mpOwner->QueryInterface(riid, ppv); }
unsigned long EWClientSite::AddRef() { return mpOwner->AddRef(); }
unsigned long EWClientSite::Release() { return mpOwner->Release(); }

long EWServiceProvider::QueryInterface(InterfaceId riid, void** ppv) {
  return mpOwner->QueryInterface(riid, ppv);
}
unsigned long EWServiceProvider::AddRef() { return mpOwner->AddRef(); }
unsigned long EWServiceProvider::Release() { return mpOwner->Release(); }

long EWServiceProvider::QueryService(InterfaceId, InterfaceId riid, void** ppv) {
  if (!ppv) return E_INVALIDARG_;
  if (riid != InterfaceId::Authenticate) {
    *ppv = nullptr;
    return E_NOINTERFACE_;
  }
  return mpOwner->QueryInterface(InterfaceId::Authenticate, ppv);
}

long EWAuthenticate::QueryInterface(InterfaceId riid, void** ppv) {
  return mpOwner->QueryInterface(riid, ppv);
}
unsigned long EWAuthenticate::AddRef() { return mpOwner->AddRef(); }
unsigned long EWAuthenticate::Release() { return mpOwner->Release(); }

long EWAuthenticate::Authenticate(void** window, char16_t** userName, char16_t** password) {
  if (!window || !userName || !password) return E_INVALIDARG_;
  *window = nullptr;
  *userName = nullptr;
  *password = nullptr;
  char16_t* user = allocateTaskText(proxyUserName());
  char16_t* secret = allocateTaskText(proxyPassword());
  if (!user || !secret) {
    freeTaskText(user);
    freeTaskText(secret);
    return E_OUTOFMEMORY_;
  }
  *userName = user;
  *password = secret;
  return S_OK_;
}

char16_t* allocateTaskText(const QString& text) {
  const size_t units = static_cast<size_t>(text.size()) + 1;
  auto* copy = static_cast<char16_t*>(std::calloc(units, sizeof(char16_t)));
  if (copy && text.size() > 0) std::memcpy(copy, text.utf16(), text.size() * sizeof(char16_t));
  return copy;
}

void freeTaskText(char16_t* text) {
  if (!text) return;
  // Credentials do not linger in freed memory.
  for (char16_t* p = text; *p; ++p) *p = 0;
  std::free(text);
}

void answerProxyChallenge(ISiteServiceProvider* service, const QNetworkProxy& proxy,
                          QAuthenticator* authenticator, QSet<QString>& answered) {
  if (!service || !authenticator) return;
  void* found = nullptr;
  if (service->QueryService(InterfaceId::Authenticate, InterfaceId::Authenticate, &found) != S_OK_) return;
  auto* authenticate = static_cast<ISiteAuthenticate*>(found);
  void* window = nullptr;
  char16_t* user = nullptr;
  char16_t* password = nullptr;
  const long result = authenticate->Authenticate(&window, &user, &password);
  authenticate->Release();
  if (result != S_OK_) return;
  const QString userText = QString::fromUtf16(user);
  const QString passwordText = QString::fromUtf16(password);
  freeTaskText(user);
  freeTaskText(password);
  if (userText.isEmpty() && passwordText.isEmpty()) return;
  const QString key =
      QStringLiteral("%1:%2\n%3\n%4").arg(proxy.hostName()).arg(proxy.port()).arg(userText, passwordText);
  // The proxy refused these credentials once already: stop here.
  if (answered.contains(key)) return;
  answered.insert(key);
  authenticator->setUser(userText);
  authenticator->setPassword(passwordText);
}

ISiteServiceProvider* authenticationServiceToOffer() {
  if (proxyUserName().isEmpty() && proxyPassword().isEmpty()) return nullptr;
  return IEW::instance()->serviceProvider();
}

}  // namespace vesk::enrolwise
