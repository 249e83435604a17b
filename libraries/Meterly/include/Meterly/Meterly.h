#pragma once
// Meterly: usage tracking for the products of the family.
//
// A host records each of its runs as a transcript kept under the user's data
// folder; a background thread of the library uploads the transcripts once a
// day. Everything here is thread-safe unless a call says otherwise, and no
// call lets an exception escape into the host.
//
// Calling order (one host thread at a time):
//   CUTFacade::InitUTComponent();                  // 100
//   CUTFacade::RegisterCallbackFunction(cb);       // optional, any time
//   CUTFacade::InitProductInfo(product, user);     // who and what runs
//   CUTFacade::SetUserID(user);                    // optional: the user signed in
//   CUTFacade::LogUsageData();                     // 200: the run has started
//   CUTFacade::OnCrash();                          // optional, from crash handling
//   CUTFacade::CleanUp();                          // 500, before exit or unload
//
// Objects made with Create() belong to the library: release them with
// Dispose() once the call that used them has returned. The library keeps its
// own copies of every value handed in.
//
// Ending the process with a plain exit() (or returning from main) without
// CleanUp() is clean in every state: an upload still running stops within two
// seconds, and the transcript is written a last time.
//
// The upload's time limit is the machine file's CommunicationTimeOut in
// milliseconds, in whole seconds, rounded down; 0 or less is no limit. A limit
// below one second is one second, so that a short limit never becomes none.

#include <cstdint>

#include <Meterly/meterly_export.h>

/// A UTF-16 text crossing the library's boundary.
struct veskSTRING {
  const char16_t* text;  ///< the characters, not necessarily NUL-terminated; may be null
  int32_t length;        ///< number of characters; -1: the text ends at its first NUL
};

/// Results of the facade's entry points.
enum UTStatus : int32_t {
  UT_INITIALIZED = 100,                ///< InitUTComponent: initialised (also when it already was)
  UT_ERR_ACE_INIT = -103,              ///< InitUTComponent: the event library failed to start
  UT_ERR_FOLDER_ACCESS = -104,         ///< InitUTComponent: the user's data folder or file is not writable
  UT_USAGE_LOGGED = 200,               ///< LogUsageData: this run's transcript written
  UT_ERR_USAGE_NOT_LOGGED = -201,      ///< LogUsageData: the transcript could not be written
  UT_CRASH_LOGGED = 400,               ///< OnCrash: crash recorded in this run's transcript
  UT_ERR_CRASH_NOT_LOGGED = -400,      ///< OnCrash: the transcript could not be written
  UT_CLEANED_UP = 500,                 ///< CleanUp: done
  UT_USER_STORED = 600,                ///< SetUserID: sign-in name stored in the user's file
  UT_USER_KEPT = 601,                  ///< SetUserID: kept, not in the file yet (see SetUserID)
  UT_ERR_NO_USER = -600,               ///< SetUserID: no user information given
  UT_ERR_NOT_INITIALIZED = -1000,      ///< LogUsageData, OnCrash, CleanUp: not initialised
  UT_ERR_PRODUCT_INFO_NOT_SET = -1001  ///< LogUsageData, OnCrash: no product information yet
};

/// The host's callback: called with true just before the library shows a
/// modal window of its own and with false just after it is gone.
using UTHostCallback = void (*)(bool);

/// Base of every object the library hands to a host. Created by a static
/// Create() of a derived class, released only by Dispose().
class METERLY_EXPORT CUTObject {
 public:
  CUTObject(const CUTObject&) {}
  CUTObject& operator=(const CUTObject&) { return *this; }
  /// Deletes the object in the library's own heap (through the virtual
  /// destructor, so the library's code frees what the library allocated).
  virtual void Dispose() { delete this; }

 protected:
  CUTObject() {}
  virtual ~CUTObject() {}
};

/// What product is running. Every setter copies the record (see veskSTRING's
/// length rule); every getter answers the stored record, which stays valid
/// until its setter is called again or the object is disposed.
class METERLY_EXPORT CUTProductInfo : public CUTObject {
 public:
  /// A new, empty product record (each field null with length -1); null when
  /// memory is exhausted.
  static CUTProductInfo* Create();

  virtual void SetSerialNumber(const veskSTRING& value) = 0;
  virtual const veskSTRING& GetSerialNumber() const = 0;
  virtual void SetProductLineId(const veskSTRING& value) = 0;
  virtual const veskSTRING& GetProductLineId() const = 0;
  virtual void SetReleaseId(const veskSTRING& value) = 0;
  virtual const veskSTRING& GetReleaseId() const = 0;
  /// "F" or "f": a final release; any other given value makes the run a beta run.
  virtual void SetReleaseType(const veskSTRING& value) = 0;
  virtual const veskSTRING& GetReleaseType() const = 0;
  virtual void SetCountryCode(const veskSTRING& value) = 0;
  virtual const veskSTRING& GetCountryCode() const = 0;
  virtual void SetLanguage(const veskSTRING& value) = 0;
  virtual const veskSTRING& GetLanguage() const = 0;
  virtual void SetLicenseProductLineId(const veskSTRING& value) = 0;
  virtual const veskSTRING& GetLicenseProductLineId() const = 0;
  virtual void SetLicenseReleaseId(const veskSTRING& value) = 0;
  virtual const veskSTRING& GetLicenseReleaseId() const = 0;
  virtual void SetLicenseReleaseType(const veskSTRING& value) = 0;
  virtual const veskSTRING& GetLicenseReleaseType() const = 0;
  virtual void SetProgramType(const veskSTRING& value) = 0;
  virtual const veskSTRING& GetProgramType() const = 0;

 protected:
  CUTProductInfo() {}
  ~CUTProductInfo() override {}
};

/// Who is running the product: the user's sign-in name with the account service.
class METERLY_EXPORT CUTUserInfo : public CUTObject {
 public:
  /// A new user record (null name, length -1); null when memory is exhausted.
  static CUTUserInfo* Create();

  virtual const veskSTRING& GetSignInName() const = 0;
  virtual void SetSignInName(const veskSTRING& value) = 0;

 protected:
  CUTUserInfo() {}
  ~CUTUserInfo() override {}
};

/// The library's entry points. None throws; each may block on disk I/O and on
/// locks shared with other processes, never on the network. A lock that
/// another process keeps (one that is stopped, or another user's) costs at
/// most about two seconds a file; the read or save it guards is then skipped.
class METERLY_EXPORT CUTFacade {
 public:
  /// Starts usage tracking: reads the configuration files (creating them with
  /// their defaults), starts the background thread. 100, -103 or -104.
  static UTStatus InitUTComponent();

  /// Hands in the product and the user (either may be null). Call after
  /// InitUTComponent() and before LogUsageData(). The product's identity is
  /// taken by the first call giving a product line id and a release id that
  /// are not empty and hold no path separator; later calls refresh only the
  /// sign-in name, the program type and the serial number. Answers whether the
  /// product's configuration file is writable; false when not initialised.
  static bool InitProductInfo(const CUTProductInfo* product, const CUTUserInfo* user);

  /// Stamps the run's start time and writes its transcript: 200, -201, -1000, -1001.
  static UTStatus LogUsageData();

  /// Marks the run as crashed, stamps its end time and rewrites the
  /// transcript: 400, -400, -1000, -1001.
  static UTStatus OnCrash();

  /// Keeps `callback` (null removes it); a later call replaces it. Works before
  /// InitUTComponent() too. CleanUp() forgets it: register again after a new
  /// InitUTComponent().
  static void RegisterCallbackFunction(UTHostCallback callback);

  /// Stores the user's sign-in name for later runs (an empty name when the
  /// record holds none). Works without InitUTComponent(). Blocks for the
  /// save, at most about two seconds while another process holds the file.
  /// 600: the user's file holds the name; GetUserID() and later runs answer
  /// it. 601: the file could not take it now (another process of the user
  /// holds it, or the file cannot be written); the library keeps the name
  /// and saves it at the next chance: its next save of the file (each
  /// background check), CleanUp() at the latest, or, when not initialised,
  /// the next GetUserID() or InitUTComponent(). Until then GetUserID()
  /// answers what the file holds. -600: a null pointer, nothing kept.
  static UTStatus SetUserID(const CUTUserInfo* user);

  /// The stored sign-in name (NUL-terminated; empty text when none). Works
  /// without InitUTComponent(). The record stays valid until the next call
  /// of GetUserID() from any thread; copy what you need.
  static const veskSTRING& GetUserID();

  /// Stamps the end time, writes the transcript a last time and stops the
  /// background work: 500 or -1000. Returns within a bounded time even while
  /// an upload runs or another process holds the sending lock. Calls running
  /// on other threads are finished first; calls made meanwhile answer as
  /// before InitUTComponent() (SetUserID() still stores the name).
  static UTStatus CleanUp();
};
