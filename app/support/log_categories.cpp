#include "log_categories.h"

Q_LOGGING_CATEGORY(lcStartup, "tarvex.startup")
Q_LOGGING_CATEGORY(lcLink, "tarvex.link")
Q_LOGGING_CATEGORY(lcAudio, "tarvex.audio")
Q_LOGGING_CATEGORY(lcPreferences, "tarvex.preferences")
Q_LOGGING_CATEGORY(lcDesktop, "tarvex.desktop")
Q_LOGGING_CATEGORY(lcWindowing, "tarvex.windowing")
Q_LOGGING_CATEGORY(lcLocalization, "tarvex.localization")
Q_LOGGING_CATEGORY(lcPlatform, "tarvex.platform")
