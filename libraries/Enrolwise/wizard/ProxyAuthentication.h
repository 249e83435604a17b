#pragma once
// The browser's authentication service: four objects with one identity and
// one reference count that hand the kept proxy credentials to the browser
// when its proxy asks. UI thread only; counts are plain integers.

#include <QSet>
#include <QString>

class QAuthenticator;
class QNetworkProxy;

namespace vesk::enrolwise {

/// Results in the browser's convention: 0 success, negative failures.
enum SiteResult : long {
  S_OK_ = 0,
  E_NOTIMPL_ = static_cast<long>(0x80004001L - 0x100000000L),
  E_NOINTERFACE_ = static_cast<long>(0x80004002L - 0x100000000L),
  E_INVALIDARG_ = static_cast<long>(0x80070057L - 0x100000000L),
  E_OUTOFMEMORY_ = static_cast<long>(0x8007000EL - 0x100000000L),
};

enum class InterfaceId { Unknown, ClientSite, ServiceProvider, Authenticate, Other };

class ISiteUnknown {
 public:
  virtual long QueryInterface(InterfaceId riid, void** ppv) = 0;
  virtual unsigned long AddRef() = 0;
  virtual unsigned long Release() = 0;

 protected:
  ~ISiteUnknown() = default;
};

class ISiteClientSite : public ISiteUnknown {
 public:
  virtual long SaveObject() = 0;
  virtual long GetMoniker() = 0;
  virtual long GetContainer() = 0;
  virtual long ShowObject() = 0;
  virtual long OnShowWindow(bool show) = 0;
  virtual long RequestNewObjectLayout() = 0;

 protected:
  ~ISiteClientSite() = default;
};

class ISiteServiceProvider : public ISiteUnknown {
 public:
  /// `service` names the service asked for; any service answers for `riid`
  /// Authenticate.
  virtual long QueryService(InterfaceId service, InterfaceId riid, void** ppv) = 0;

 protected:
  ~ISiteServiceProvider() = default;
};

class ISiteAuthenticate : public ISiteUnknown {
 public:
  /// Hands out copies of the kept credentials, allocated with
  /// allocateTaskText; the caller frees them with freeTaskText.
  virtual long Authenticate(void** window, char16_t** userName, char16_t** password) = 0;

 protected:
  ~ISiteAuthenticate() = default;
};

class IEW;

class EWClientSite final : public ISiteClientSite {
 public:
  explicit EWClientSite(IEW* owner) : mpOwner(owner) {}
  long QueryInterface(InterfaceId riid, void** ppv) override;
  unsigned long AddRef() override;
  unsigned long Release() override;
  long SaveObject() override { return E_NOTIMPL_; }
  long GetMoniker() override { return E_NOTIMPL_; }
  long GetContainer() override { return E_NOTIMPL_; }
  long ShowObject() override { return S_OK_; }
  long OnShowWindow(bool) override { return E_NOTIMPL_; }
  long RequestNewObjectLayout() override { return E_NOTIMPL_; }

 private:
  IEW* mpOwner;
};

class EWServiceProvider final : public ISiteServiceProvider {
 public:
  explicit EWServiceProvider(IEW* owner) : mpOwner(owner) {}
  long QueryInterface(InterfaceId riid, void** ppv) override;
  unsigned long AddRef() override;
  unsigned long Release() override;
  long QueryService(InterfaceId service, InterfaceId riid, void** ppv) override;

 private:
  IEW* mpOwner;
};

class EWAuthenticate final : public ISiteAuthenticate {
 public:
  explicit EWAuthenticate(IEW* owner) : mpOwner(owner) {}
  long QueryInterface(InterfaceId riid, void** ppv) override;
  unsigned long AddRef() override;
  unsigned long Release() override;
  long Authenticate(void** window, char16_t** userName, char16_t** password) override;

 private:
  IEW* mpOwner;
};

class IEW final : public ISiteUnknown {
 public:
  IEW();
  ~IEW();
  IEW(const IEW&) = delete;
  IEW& operator=(const IEW&) = delete;
  long QueryInterface(InterfaceId riid, void** ppv) override;
  unsigned long AddRef() override;
  unsigned long Release() override;
  EWServiceProvider* serviceProvider() const { return mpServiceProvider; }
  int refCount() const { return mRefCount; }

  /// The one object of the process; it keeps its first reference for the
  /// life of the process.
  static IEW* instance();

 private:
  EWClientSite* mpClientSite = nullptr;
  EWServiceProvider* mpServiceProvider = nullptr;
  EWAuthenticate* mpAuthenticate = nullptr;
  int mRefCount = 1;
};

/// A zero-terminated copy of `text`; null when memory runs out.
char16_t* allocateTaskText(const QString& text);
void freeTaskText(char16_t* text);

/// Answers one proxy challenge of the browser through `service` (null: not
/// offered, nothing is answered). Credentials already refused by that proxy
/// are not offered again, so a refusal ends the load instead of looping.
/// `answered` remembers what was answered per proxy.
void answerProxyChallenge(ISiteServiceProvider* service, const QNetworkProxy& proxy,
                          QAuthenticator* authenticator, QSet<QString>& answered);

/// The service to offer at the browser's first navigation: the process
/// object's service provider when proxy credentials are kept, else null.
ISiteServiceProvider* authenticationServiceToOffer();

}  // namespace vesk::enrolwise
