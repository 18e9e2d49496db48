// Values the whole application shares: settings keys, account-record keys, pasteboard
// types, log titles, the stored date format, layout metrics and the text colour.
#pragma once

#include <QColor>
#include <string>

#include "lib/BundleIdentifier.h"

// Layout metrics, in points.
inline constexpr double DRAW_MARGIN = 4.0;
inline constexpr double WINDOW_MARGIN = 10.0;

// Keys of the user defaults.
inline constexpr const char* DEFAULTS_KEY_ACCOUNTS = "accounts";
inline constexpr const char* DEFAULTS_KEY_SHOWDOCKICON = "showdockicon";
inline constexpr const char* DEFAULTS_KEY_LANGUAGE = "language";
inline constexpr const char* DEFAULTS_KEY_WINDOWSTATE = "windowstate";
inline constexpr const char* DEFAULTS_KEY_FEEDBACKNAME = "feedbackname";
inline constexpr const char* DEFAULTS_KEY_FEEDBACKMESSAGE = "feedbackmessage";
inline constexpr const char* DEFAULTS_KEY_NEXTVERSIONCHECK = "nextversioncheck";
inline constexpr const char* DEFAULTS_KEY_LOGINITEMENABLED = "loginitemenabled";
inline constexpr const char* DEFAULTS_KEY_LOGLEVEL = "loglevel";
// The service's API base address; unset in a user's defaults, set by the tests.
inline constexpr const char* DEFAULTS_KEY_VELLUMCRATEAPIURL = "vellumcrateapiurl";
// The Zephra service's S3 endpoint in place of the built-in one; likewise for the tests.
inline constexpr const char* DEFAULTS_KEY_ZEPHRAENDPOINTURL = "zephraendpointurl";

// Keys of a stored account record.
inline constexpr const char* ACCOUNT_KEY_ID = "accountid";
inline constexpr const char* ACCOUNT_KEY_TYPE = "accounttype";
inline constexpr const char* ACCOUNT_KEY_NAME = "accountname";
inline constexpr const char* ACCOUNT_KEY_INITIALPATH = "initialpath";
inline constexpr const char* ACCOUNT_KEY_PASSCODE = "passcode";

// Pasteboard types of drag and drop.
inline constexpr const char* PBOARD_TYPE_FILENAMES = "NSFilenamesPboardType";
inline constexpr const char* PBOARD_TYPE_URL = "NSURLPboardType";
// Storage items dragged inside the application travel under this private type.
inline const std::string PBOARD_TYPE_DND_INTERNAL = std::string(applicationBundleIdentifier) + "-dnd_internal-clipboardtype";

// Log titles that source units copy into titles of their own.
inline constexpr const char* LOG_VELLUMCRATE_API = "vellumcrate-api";
inline constexpr const char* LOG_LOCALFILE = "localfile";
inline constexpr const char* LOG_VELLUMCRATE = "vellumcrate";
inline constexpr const char* LOG_AMAZONS3 = "AmazonS3";

// The pattern of dates stored or exchanged as text (QDateTime/QLocale format syntax).
inline constexpr const char* DATE_FORMAT = "yyyy/MM/dd HH:mm:ss";

// The text colour of the custom-drawn cells: a near-black grey (22/256).
inline const QColor TEXT_COLOR = QColor::fromRgbF(0.0859375f, 0.0859375f, 0.0859375f, 1.0f);

// Folders under the application data folder, appended to its path as they stand.
inline constexpr const char* LOG_FOLDER = "/log";
inline constexpr const char* HISTORY_FOLDER = "/history";
inline constexpr const char* THUMBNAILS_FOLDER = "/thumbnails";  // under HISTORY_FOLDER
inline constexpr const char* ACCOUNT_FOLDER = "/account";
