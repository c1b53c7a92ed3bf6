/*
 * Defines the korvane.companion logging category for the companion's warnings.
 */
#include "companion/log.h"
Q_LOGGING_CATEGORY(lcCompanion, "korvane.companion")
