/*
 * Defines the logging category that the panel code writes its diagnostics to.
 */
#include "panel/log.h"
Q_LOGGING_CATEGORY(lcPanel, "korvane.panel")
