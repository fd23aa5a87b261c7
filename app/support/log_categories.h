#pragma once

#include <QLoggingCategory>

// One category per subsystem, so QT_LOGGING_RULES can switch each on or off
// (for example "tarvex.audio.debug=true"). The session declares its own.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)       // tarvex.startup: window start-up
Q_DECLARE_LOGGING_CATEGORY(lcLink)          // tarvex.link: server link and sign-in
Q_DECLARE_LOGGING_CATEGORY(lcAudio)         // tarvex.audio: microphone and system audio
Q_DECLARE_LOGGING_CATEGORY(lcPreferences)   // tarvex.preferences: stores, speech output
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)       // tarvex.desktop: capture protection, text insertion
Q_DECLARE_LOGGING_CATEGORY(lcWindowing)     // tarvex.windowing: windows and their calls
Q_DECLARE_LOGGING_CATEGORY(lcLocalization)  // tarvex.localization
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)      // tarvex.platform: OS and Qt facilities
