/*
 * Defines the lcMainframe logging category under the name korvane.mainframe.
 */
#include "mainframe/log.h"
Q_LOGGING_CATEGORY(lcMainframe, "korvane.mainframe")
