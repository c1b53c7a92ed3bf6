/*
 * Defines the settings logging category under the name korvane.settings.
 */
#include "settings/log.h"
Q_LOGGING_CATEGORY(lcSettings, "korvane.settings")
