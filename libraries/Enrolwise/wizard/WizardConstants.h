#pragma once
// The one table of the wizard library's named string constants: page file
// names, file names, settings keys and texts that pages, the window and the
// network services share. Append new constants in the group they belong to.

#include <QLatin1String>

namespace vesk::enrolwise::WizardConstants {

// Pseudo pages: never loaded, the window treats them as commands.
inline constexpr QLatin1String CancelPage{"EWcancel.html"};
inline constexpr QLatin1String CancelWithoutAskingPage{"EWcancelWithoutAsking.html"};
inline constexpr QLatin1String RunNowPage{"EWRunNow.html"};
inline constexpr QLatin1String QuitPage{"EWQuit.html"};
inline constexpr QLatin1String FailurePage{"EWFailure.html"};
inline constexpr QLatin1String PrintPage{"EWPrint.html"};
// A real page that carries the name of the page to show in its query.
inline constexpr QLatin1String PlaceHolderPage{"EWPlaceHolder.html"};

// URL markers.
inline constexpr QLatin1String BrowserErrorPageMarker{"shdoclc.dll"};
inline constexpr QLatin1String BrowserFramePageMarker{"ieframe.dll"};
inline constexpr QLatin1String HistoryStepMarker{"history.go"};
inline constexpr QLatin1String FakeFileScheme{"fakefile"};
inline constexpr QLatin1String PageNamePattern{"([a-zA-Z_]{6,50}.html)"};
inline constexpr QLatin1String FolderQuery{"?p="};
inline constexpr QLatin1String PageQuery{"?page="};
inline constexpr QLatin1String FileUrlPrefix{"file:///"};

// Folders and files.
inline constexpr QLatin1String PagesFolder{"Webdepot/"};
inline constexpr QLatin1String WindowIcon{"/QOR.png"};
inline constexpr QLatin1String WizardTranslation{"Enrolwise"};
inline constexpr QLatin1String QtTranslation{"qt"};
inline constexpr QLatin1String NetworkTranslation{"EnrolwiseNetwork"};
inline constexpr QLatin1String TranslationSuffix{".qm"};
inline constexpr QLatin1String WorkingFolderPrefix{"EW"};
inline constexpr QLatin1String PageDataScript{"eweregconfdata.js"};
inline constexpr QLatin1String DebugPage{"EWDebugEreg.html"};
inline constexpr QLatin1String BenchmarkLog{"EWEregBenchmark.txt"};
inline constexpr QLatin1String NetworkStatusLog{"EWNetworkStatus.txt"};
inline constexpr QLatin1String SharedResourceFolder{"Tarnwick Shared/Vesk"};
inline constexpr QLatin1String CommonDataSubfolder{"Tarnwick/Vesk"};
inline constexpr QLatin1String CustomEnvironmentFile{"VeskCustomEnv.xml"};
inline constexpr QLatin1String DataSubfolder{"Vesk"};

// The caption's translation context and key; its source text is a setting.
inline constexpr char CaptionContext[] = "CPortalWnd";
inline constexpr char CaptionKey[] = "IDS_CAPTION";

// Settings.
inline constexpr QLatin1String OrganisationName{"Tarnwick"};
inline constexpr QLatin1String ApplicationName{"Vesk"};
inline constexpr QLatin1String DefaultLocale{"en_US"};

// The customer environment file.
inline constexpr QLatin1String PlatformElement{"PLATFORM"};
inline constexpr QLatin1String OsAttribute{"OS"};
inline constexpr QLatin1String PlatformName{"Windows"};
inline constexpr QLatin1String KeyElement{"KEY"};
inline constexpr QLatin1String IdAttribute{"ID"};
inline constexpr QLatin1String LocalizedDataKey{"VESK_LOCALIZED_DATA_LOCATION"};

// Page data script.
inline constexpr QLatin1String ScriptVersion{"ew08"};
inline constexpr QLatin1String TextCodec{"UTF-16"};

// Machine description.
inline constexpr QLatin1String Undetermined{"Undetermined"};
inline constexpr QLatin1String EditionSuffix{" Edition"};

// Error reports of the window.
inline constexpr QLatin1String TimeoutErrorCode{"Timeout"};
inline constexpr QLatin1String NavigationErrorMessage{"Navigation Error"};

}  // namespace vesk::enrolwise::WizardConstants
